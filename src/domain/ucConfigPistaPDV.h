#pragma once
// The configuration of one point of sale (PDV): one value per configuration
// key of table configpista, plus typed values derived from some of the keys
// at the moment they are written. A value object: no table mapping, never
// written back. Its fields are the rows of CamposConfigPista(), each read and
// written by name (letter case ignored) through the entity mapping, so the
// JSON packet of TConfigPistaPDVDao fills it like any entity.
//
//   auto cfg = TConfigPistaPDV::create(pacote);      // defaults, then the packet
//   cfg->SetPropValue("PDV_UTILIZA_TEF", "SIM");     // the write rules run
//   bool tef = cfg->Logico("UsaTef");
//
// The packet holds passwords and tokens: neither it nor the object is logged.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "domain/ucConfigPistaPDVCampos.h"
#include "framework/ucEntity.h"

class TConfigPistaPDV : public TEntidade<TConfigPistaPDV> {
public:
    // Every text empty, every number 0, every flag false.
    TConfigPistaPDV();

    // The defaults (card and cash sales allowed, special-price discount and
    // surcharge shown, partial payment "SIM"), then the packet loaded over
    // them: an empty text loads nothing. Load errors propagate.
    static std::unique_ptr<TConfigPistaPDV> create(const std::string& pJson);
    using TEntidade<TConfigPistaPDV>::create;  // the plain one

    static TMapaEntidade Mapeamento();

    // By name, letter case ignored; throw for an unknown name or one of another type.
    const std::string& Texto(std::string_view nome) const;
    int Inteiro(std::string_view nome) const;
    double Real(std::string_view nome) const;
    bool Logico(std::string_view nome) const;

    // True when Value, trimmed, is "SIM".
    static bool ChaveHabilitada(const std::string& Value);
    // Whether a special price differing from the product's price is shown as
    // a discount (lower) or a surcharge (higher); never for equal values.
    bool DestacarDescontoAcrescimo(double pdValorProduto, double dPrecoEspecial) const;

    // One field by its number in CamposConfigPista(). Gravar applies the
    // field's write rule and then its feeding rule; a rule that raises leaves
    // the field and its derived values unchanged.
    TValor Ler(std::size_t campo) const;
    void Gravar(std::size_t campo, const TValor& valor);
    // The field number of a name (letter case ignored); throws when unknown.
    static std::size_t Campo(std::string_view nome);

private:
    std::string& TextoDe(std::size_t campo);
    int& InteiroDe(std::size_t campo);
    double& RealDe(std::size_t campo);
    char& LogicoDe(std::size_t campo);
    void GravarTexto(std::size_t campo, const std::string& valor);
    void GravarInteiro(std::size_t campo, int valor);
    void Alimentar(std::size_t campo, const std::string& escrito);

    std::vector<std::string> FTextos;
    std::vector<int> FInteiros;
    std::vector<double> FReais;
    std::vector<char> FLogicos;
};
