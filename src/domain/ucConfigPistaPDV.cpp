/*
 * Holds the configuration values in four vectors, one per type, and finds each through an index
 * built once from CamposConfigPista(). A name becomes a field number, and the field number a
 * position in the vector of its type. Writes by number pass through Gravar, which for texts and
 * whole numbers applies the row's write rule, stores the result and then updates the derived
 * values the row names. Derived values are thus computed when a key is written, not when they are
 * read, so a key changed behind Gravar's back leaves them stale.
 */
#include "domain/ucConfigPistaPDV.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <unordered_map>

#include "framework/ucGlobal.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/TextCodec.h"

namespace {

using T = TTipoCampoConfig;
using E = TRegraEscritaConfig;
using D = TRegraDerivadoConfig;

// Marks the absence of a target field. It must never be used as an index; the writers use a target
// only under a rule that feeds one.
constexpr std::size_t kSem = std::numeric_limits<std::size_t>::max();

// Changes ASCII letters only and leaves other bytes as they are. The index and the lookups must
// both use it, or names would stop matching.
std::string Minusculas(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

// Where each field lives, found once from the table.
struct TIndiceCampos {
    std::vector<std::size_t> Posicao;  // within the storage of its type
    std::vector<std::size_t> Alvo, Alvo2;
    std::unordered_map<std::string, std::size_t> PorNome;  // lower-case name
    // While the index is built, each counter is the next free position of its type; afterwards it
    // is the size that type's vector needs.
    std::size_t Quantidade[4] = {};
    std::size_t FidelidadesPreco = kSem;
};

// Needs two passes: a key may name a derived value declared further down the table, so every name
// is registered before any target is resolved.
TIndiceCampos Montar() {
    const auto campos = CamposConfigPista();
    TIndiceCampos ind;
    for (std::size_t i = 0; i < campos.size(); ++i) {
        // Positions count separately per type: for a text, a whole number and another text they
        // are 0, 0 and 1.
        ind.Posicao.push_back(ind.Quantidade[static_cast<int>(campos[i].Tipo)]++);
        // Names differing only in letter case collide here too, because lookups could not tell
        // them apart.
        if (!ind.PorNome.emplace(Minusculas(campos[i].Nome), i).second)
            throw std::logic_error(std::string("configuration field declared twice: ") + campos[i].Nome);
    }
    auto alvo = [&](const char* nome) {
        if (!*nome) return kSem;
        auto it = ind.PorNome.find(Minusculas(nome));
        if (it == ind.PorNome.end()) throw std::logic_error(std::string("derived value not declared: ") + nome);
        return it->second;
    };
    for (const auto& c : campos) {
        ind.Alvo.push_back(alvo(c.Derivado));
        ind.Alvo2.push_back(alvo(c.Derivado2));
    }
    ind.FidelidadesPreco = alvo("PERMITE_FIDELIDADES_PRECO_ESPECIAL");
    return ind;
}

// Built on the first call and shared by all objects; initialisation of a local static is
// thread-safe, and if Montar throws, the next call tries again.
const TIndiceCampos& Indice() {
    static const TIndiceCampos ind = Montar();
    return ind;
}

const TCampoConfigPista& Definicao(std::size_t campo) { return CamposConfigPista()[campo]; }

bool Branco(const std::string& s) { return plat::Trim(s).empty(); }

// Read at each write, so codes already stored keep the width in force when they were written.
// Without an application object the width is 5.
int LarguraCodigoCliente() { return Aplicacao() && Aplicacao()->UsaCodigoClienteNovo ? 6 : 5; }

// The pattern "0000000000": at least ten digits, the sign in front.
std::string FormatarPremmia(std::int32_t n) {
    // Widened to 64 bits because the smallest 32-bit number has no positive counterpart in 32
    // bits. For example, -42 gives "-0000000042".
    const std::int64_t v = n;
    std::string digitos = std::to_string(v < 0 ? -v : v);
    if (digitos.size() < 10) digitos.insert(0, 10 - digitos.size(), '0');
    return v < 0 ? "-" + digitos : digitos;
}

int InteiroOu(const std::string& s, int padrao) {
    std::int32_t v;
    return plat::TryStrToInt32(s, v) ? v : padrao;
}

// Infinity and NaN also give 0, so neither reaches a stored value or the range test of
// ParteInteira.
double DecimalOuZero(const std::string& s) {
    double v;
    if (!plat::TryStrToFloat(s, v, plat::FormatSettings().DecimalSeparator.load()) || !std::isfinite(v)) return 0;
    return v;
}

}  // namespace

// The sizes come from the table, so every position in the index is valid, and resize fills the new
// elements with empty texts and zeros.
TConfigPistaPDV::TConfigPistaPDV() {
    const auto& ind = Indice();
    FTextos.resize(ind.Quantidade[static_cast<int>(T::Texto)]);
    FInteiros.resize(ind.Quantidade[static_cast<int>(T::Inteiro)]);
    FReais.resize(ind.Quantidade[static_cast<int>(T::Real)]);
    FLogicos.resize(ind.Quantidade[static_cast<int>(T::Logico)]);
}

std::unique_ptr<TConfigPistaPDV> TConfigPistaPDV::create(const std::string& pJson) {
    auto cfg = std::make_unique<TConfigPistaPDV>();
    // These flags are set directly, without any rule running. The packet is loaded last so that
    // its values replace the defaults.
    for (const char* nome : {"PermiteVenderCartao", "PermiteVenderDinheiro", "DestacaAcrescimoPrecoEspecial",
                             "DestacaDescontoPrecoEspecial"})
        cfg->LogicoDe(Campo(nome)) = true;
    // Goes through Gravar so that any value fed by this key agrees with the default.
    cfg->Gravar(Campo("PAY_PERMITE_PAGAMENTO_PARCIAL"), TValor("SIM"));
    cfg->CarregarPacote(pJson);
    return cfg;
}

TMapaEntidade TConfigPistaPDV::Mapeamento() {
    // Indexed by TTipoCampoConfig, so its order must follow that enum: Texto, Inteiro, Real,
    // Logico.
    static constexpr TTipoPropriedade kTipo[] = {TTipoPropriedade::String, TTipoPropriedade::Integer,
                                                 TTipoPropriedade::Float, TTipoPropriedade::Boolean};
    TMapaEntidade m;
    m.NomeClasse = "TConfigPistaPDV";
    m.NomeQualificado = "ucConfigPistaPDV.TConfigPistaPDV";
    m.Criar = [] { return std::unique_ptr<TGenericEntity>(std::make_unique<TConfigPistaPDV>()); };
    const auto campos = CamposConfigPista();
    m.Propriedades.reserve(campos.size());
    for (std::size_t i = 0; i < campos.size(); ++i) {
        TPropriedade p{campos[i].Nome, kTipo[static_cast<int>(campos[i].Tipo)], {}, {}, {}};
        // Captures the field number by value, since the loop variable is gone when the accessor
        // runs. The cast is unchecked: the entity must be a TConfigPistaPDV.
        p.Ler = [i](const TGenericEntity& e) { return static_cast<const TConfigPistaPDV&>(e).Ler(i); };
        p.Gravar = [i](TGenericEntity& e, const TValor& v) { static_cast<TConfigPistaPDV&>(e).Gravar(i, v); };
        m.Propriedades.push_back(std::move(p));
    }
    m.Finalizar();
    return m;
}

std::size_t TConfigPistaPDV::Campo(std::string_view nome) {
    const auto& ind = Indice();
    auto it = ind.PorNome.find(Minusculas(nome));
    if (it == ind.PorNome.end())
        throw plat::Exception("Property " + std::string(nome) + " not found in TConfigPistaPDV");
    return it->second;
}

// ---- Reading -----------------------------------------------------------------

namespace {
// A position means something only in the vector of its own type, so without this check a
// wrong-typed name could silently read another field.
std::size_t CampoDoTipo(std::string_view nome, T tipo) {
    const std::size_t c = TConfigPistaPDV::Campo(nome);
    if (Definicao(c).Tipo != tipo) throw plat::EInvalidCast("Invalid class typecast");
    return c;
}
}  // namespace

const std::string& TConfigPistaPDV::Texto(std::string_view nome) const {
    return FTextos[Indice().Posicao[CampoDoTipo(nome, T::Texto)]];
}
int TConfigPistaPDV::Inteiro(std::string_view nome) const {
    return FInteiros[Indice().Posicao[CampoDoTipo(nome, T::Inteiro)]];
}
double TConfigPistaPDV::Real(std::string_view nome) const {
    return FReais[Indice().Posicao[CampoDoTipo(nome, T::Real)]];
}
bool TConfigPistaPDV::Logico(std::string_view nome) const {
    return FLogicos[Indice().Posicao[CampoDoTipo(nome, T::Logico)]] != 0;
}

TValor TConfigPistaPDV::Ler(std::size_t campo) const {
    const std::size_t pos = Indice().Posicao[campo];
    switch (Definicao(campo).Tipo) {
        case T::Texto:
            return TValor(FTextos[pos]);
        case T::Inteiro:
            return TValor(FInteiros[pos]);
        case T::Real:
            return TValor(FReais[pos]);
        case T::Logico:
            return TValor(FLogicos[pos] != 0);
    }
    return TValor();
}

// These four accessors check no type: the caller must pass a field of the matching type, and a
// table row must name a derived value of the type its rule writes.
std::string& TConfigPistaPDV::TextoDe(std::size_t campo) { return FTextos[Indice().Posicao[campo]]; }
int& TConfigPistaPDV::InteiroDe(std::size_t campo) { return FInteiros[Indice().Posicao[campo]]; }
double& TConfigPistaPDV::RealDe(std::size_t campo) { return FReais[Indice().Posicao[campo]]; }
// Flags are kept as char because a vector<bool> could not hand out a plain reference to an
// element.
char& TConfigPistaPDV::LogicoDe(std::size_t campo) { return FLogicos[Indice().Posicao[campo]]; }

// ---- Writing -----------------------------------------------------------------

void TConfigPistaPDV::Gravar(std::size_t campo, const TValor& valor) {
    // Real and logical fields are stored as they come, with no write or feeding rule. Setting a
    // derived value directly lasts until the key that feeds it is written again.
    switch (Definicao(campo).Tipo) {
        case T::Texto:
            GravarTexto(campo, valor.AsString());
            break;
        case T::Inteiro:
            GravarInteiro(campo, valor.AsInteger());
            break;
        case T::Real:
            RealDe(campo) = valor.AsFloat();
            break;
        case T::Logico:
            LogicoDe(campo) = valor.AsBoolean();
            break;
    }
}

// Prepares the text to store before changing anything, so a conversion that raises leaves the old
// values in place. Most feeding rules then look at the text as received, not at the stored form.
void TConfigPistaPDV::GravarTexto(std::size_t campo, const std::string& valor) {
    const TCampoConfigPista& c = Definicao(campo);
    std::string guardado;
    switch (c.Escrita) {
        case E::CodigoCliente:
            // The default customer's key keeps the zero-filled blank; its
            // derived value takes code 1 instead.
            guardado = PreencherZerosEsquerda(Branco(valor) && c.Derivacao != D::ClientePadrao ? "1" : valor,
                                              LarguraCodigoCliente());
            break;
        case E::Maiusculas:
            guardado = plat::UpperCase(valor);
            break;
        case E::CodigoPremmia:
            guardado = FormatarPremmia(plat::StrToInt32(valor));  // raises before anything changes
            break;
        case E::Direta:
        // The factor of 60000 applies only to whole-number fields, in GravarInteiro; a text under
        // this rule is stored unchanged.
        case E::MinutosEmMs:
            guardado = valor;
            break;
    }
    TextoDe(campo) = std::move(guardado);
    const std::size_t alvo = Indice().Alvo[campo];
    switch (c.Derivacao) {
        case D::Nenhuma:
            break;
        case D::Sim:
            LogicoDe(alvo) = plat::Trim(valor) == "SIM";
            break;
        case D::SimSemAparar:
            LogicoDe(alvo) = valor == "SIM";
            break;
        case D::Inteiro:
        case D::InteiroNaoNegativo: {
            // "abc" gives 0 under both rules, while "-5" gives -5 under Inteiro and 0 under
            // InteiroNaoNegativo.
            const int n = InteiroOu(valor, 0);
            InteiroDe(alvo) = c.Derivacao == D::InteiroNaoNegativo && n < 0 ? 0 : n;
            break;
        }
        case D::Copia:
            TextoDe(alvo) = valor;
            break;
        case D::Decimal:
            RealDe(alvo) = DecimalOuZero(valor);
            break;
        case D::ParteInteira: {
            // The range is tested before the cast because converting a double that does not fit an
            // int is undefined. A value of -2.9 gives -2, and 3000000000 gives 0.
            const double v = std::trunc(DecimalOuZero(valor));
            const bool cabe =
                v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
            InteiroDe(alvo) = cabe ? static_cast<int>(v) : 0;
            break;
        }
        case D::CasasDecimais: {
            // "0" and "2" give 2, "5" gives 3, and a text that is no number gives 3 through the
            // default.
            const int n = InteiroOu(valor, 3);
            InteiroDe(alvo) = n <= 2 ? 2 : 3;
            break;
        }
        case D::EfeitoAbertura: {
            const std::string t = plat::Trim(valor);
            LogicoDe(alvo) = t == "SIM" || t.empty();
            break;
        }
        case D::Premmia:
            LogicoDe(alvo) = !valor.empty();
            break;
        case D::FormasPgto:
            // Both flags are assigned on each write, so a form missing from the new text is
            // switched off. "DINHEIRO" alone gives true and false; the search is case-sensitive.
            LogicoDe(alvo) = valor.find("DINHEIRO") != std::string::npos;
            LogicoDe(Indice().Alvo2[campo]) = valor.find("CARTAO") != std::string::npos ||
                                              valor.find("CARTÃO") != std::string::npos ||
                                              valor.find("TEF") != std::string::npos;
            break;
        case D::ClientePadrao:
            // At width 5 a blank leaves "00001" here while the key itself holds zeros. Otherwise
            // the padded text stored above is copied, so key and derived value match.
            TextoDe(alvo) = Branco(valor) ? PreencherZerosEsquerda("1", LarguraCodigoCliente()) : TextoDe(campo);
            break;
        case D::Fidelidades: {
            // Reads the special-price key as it is stored now instead of valor, so that key must
            // be written first for its value to count. While it is still blank the flag is false.
            const std::string t = plat::Trim(TextoDe(Indice().FidelidadesPreco));
            LogicoDe(alvo) = !(t == "SIM" || t.empty());
            break;
        }
        case D::AbastCupom:
            throw std::logic_error(std::string("feeding rule of a whole-number key on a text: ") + c.Nome);
    }
}

void TConfigPistaPDV::GravarInteiro(std::size_t campo, int valor) {
    const TCampoConfigPista& c = Definicao(campo);
    int guardado = valor;
    if (c.Escrita == E::MinutosEmMs) {
        // Multiplied in 64 bits so that the range test sees the true product: 35791 minutes gives
        // 2147460000 and fits, 35792 gives 2147520000 and raises before anything is stored.
        const std::int64_t ms = static_cast<std::int64_t>(valor) * 60000;
        if (ms < std::numeric_limits<std::int32_t>::min() || ms > std::numeric_limits<std::int32_t>::max())
            throw plat::EConvertError(std::string(c.Nome) + ": " + std::to_string(valor) +
                                      " x 60000 is out of the 32-bit range");
        guardado = static_cast<int>(ms);
    }
    InteiroDe(campo) = guardado;
    const std::size_t alvo = Indice().Alvo[campo];
    // The derived value takes the number as received, not the scaled one: 5 under MinutosEmMs
    // stores 300000 and copies 5. Only these two rules feed from a whole number.
    if (c.Derivacao == D::Copia)
        InteiroDe(alvo) = valor;
    else if (c.Derivacao == D::AbastCupom)
        InteiroDe(alvo) = valor == 0 ? 9999 : valor;
}

// ---- Queries -----------------------------------------------------------------

bool TConfigPistaPDV::ChaveHabilitada(const std::string& Value) { return plat::Trim(Value) == "SIM"; }

// Each flag governs one direction: with a product at 5.00 and a special price of 4.80 only the
// discount flag counts. Both comparisons are strict.
bool TConfigPistaPDV::DestacarDescontoAcrescimo(double pdValorProduto, double dPrecoEspecial) const {
    return (Logico("DestacaDescontoPrecoEspecial") && pdValorProduto > dPrecoEspecial) ||
           (Logico("DestacaAcrescimoPrecoEspecial") && pdValorProduto < dPrecoEspecial);
}
