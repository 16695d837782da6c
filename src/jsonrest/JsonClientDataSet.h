#pragma once
// The in-memory dataset bound to a TJsonConnection. It loads its rows from
// the maker's services either as packets (routine and function, answered
// with the "OBJ", "CAM"/"DAD", "MES"/"DET" envelope) or RESTfully
// ("{rotina}" and "{rotina}/{id}"), and sends rows back the same ways. It
// converts field names between the services' camelCase and the database's
// snake_case and field values to JSON and back by field type, can disable a
// screen area while an asynchronous load runs, and carries Base64 file
// helpers.
//
// The member definitions are spread by concern:
//   JsonClientDataSet.cpp            construction, properties, names, guards
//   JsonClientDataSetCarga.cpp       loading packets and JSON into rows
//   JsonClientDataSetLinhas.cpp      new and edited rows, helpers
//   JsonClientDataSetEscrita.cpp     rows written as JSON
//   JsonClientDataSetCopia.cpp       copies between client datasets
//   JsonClientDataSetRequisicoes.cpp requests to the services
//   JsonClientDataSetTela.cpp        screen controls during asynchronous work
//
// Threads: the dataset belongs to the main thread. Only the requests of
// OpenAsync and RemoveAsync run on background threads; their completions run
// on the main thread (plat::GetMainThread()).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Json.h"
#include "platform/MemDataset.h"
#include "platform/RestClient.h"

namespace plat {
class Control;
}  // namespace plat

class TJsonConnection;
class TJsonDataSource;

// The messages the dataset raises (plat::Exception). Those ending in a blank
// get the component's Name appended.
namespace JcdsMensagens {
inline constexpr const char* SemRotina = "Não existe rotina configurada para o componente ";
inline constexpr const char* SemFuncao = "Não existe função configurada para o componente ";
inline constexpr const char* SemCampos = "Não existem campos definidos para o componente ";
inline constexpr const char* SemConexao = "Não existe JsonConnection configurada para o componente ";
inline constexpr const char* SemChavePrimaria = "Não existe chave primária configurada para o componente ";
inline constexpr const char* ApenasRestful = "Apenas RESTful suportado.";
inline constexpr const char* ApplySemRotina = "Não há rotina configurada";
inline constexpr const char* ApplySemConexao = "Não há JSONConnection configurado";
inline constexpr const char* PacoteInvalido = "O pacote JSON é inválido.";
inline constexpr const char* PacoteVazioLoad = "Pacote JSON vazio";
inline constexpr const char* PacoteVazioData = "Pacote JSON vazio.";
inline constexpr const char* PacoteVazioTag = "O pacote JSON vazio.";
inline constexpr const char* TagNaoInformada = "Tag a ser lida no pacote JSON não foi informada.";
inline constexpr const char* ChaveNaoInformada = "A Chave de pesquisa não foi informada.";
// "informaodo" is the word the services' users know; kept as it is.
inline constexpr const char* ValorChaveNaoInformado = "O valor da chave de pesquisa não foi informaodo.";
inline constexpr const char* JsonEdicaoNaoInformado =
    "JSONObject com os campos e informações a serem editadas não foi informado.";
// %s: the component's Name.
inline constexpr const char* LoopInfinito = "Loop infinito detectado em %s. Entre em contato com o suporte.";
}  // namespace JcdsMensagens

// The elements an asynchronous operation disabled, enabled again by
// HabilitarComponentes. The pointers belong to the window.
struct TComponentesDesabilitados {
    std::vector<plat::Control*> Componentes;
    std::vector<plat::Control*> ComponentesLayoutControl;  // layout items
};

// After a load; may change whether the cursor goes to the first row.
using TOnDadosCarregados = std::function<void(bool& First)>;
// Before a load.
using TOnAntesCarregarDados = std::function<void()>;
// A completion without arguments.
using TProc = std::function<void()>;

class TJsonClientDataSet : public plat::MemDataset {
public:
    // Params empty, InicializarCampos true, counters 0.
    TJsonClientDataSet();
    ~TJsonClientDataSet() override;
    TJsonClientDataSet(const TJsonClientDataSet&) = delete;
    TJsonClientDataSet& operator=(const TJsonClientDataSet&) = delete;

    // ---- Properties -------------------------------------------------------
    const std::string& Name() const { return Name_; }
    void SetName(const std::string& v) { Name_ = v; }

    // Request parameters: the base dataset's Params(), owned by it.
    // Routine: first URL segment, or the resource of the RESTful form.
    const std::string& Rotina() const { return Rotina_; }
    void SetRotina(const std::string& v) { Rotina_ = v; }
    // Function: second URL segment of the packet form.
    const std::string& Funcao() const { return Funcao_; }
    void SetFuncao(const std::string& v) { Funcao_ = v; }
    // Not owned.
    TJsonConnection* JsonConnection() const { return JsonConnection_; }
    void SetJsonConnection(TJsonConnection* v) { JsonConnection_ = v; }
    // A JSON object sent instead of Params when the caller asks for it.
    const std::string& Pacote() const { return Pacote_; }
    void SetPacote(const std::string& v) { Pacote_ = v; }
    // ApplyUpdates sends the row inside a JSON array.
    bool EnviarArray() const { return EnviarArray_; }
    void SetEnviarArray(bool v) { EnviarArray_ = v; }
    // Its data set is the detail dataset. Not owned.
    TJsonDataSource* DetailSource() const { return DetailSource_; }
    void SetDetailSource(TJsonDataSource* v) { DetailSource_ = v; }
    // The detail dataset of DetailSource, or null.
    TJsonClientDataSet* Detalhe() const;
    bool RESTful() const { return RESTful_; }
    void SetRESTful(bool v) { RESTful_ = v; }
    // The key field; when set, the RESTful form with an id is used. Kept by
    // name, so it survives the fields being rebuilt; null when none is set
    // or the dataset has no field of that name.
    plat::MemField* ChavePrimaria() const;
    void SetChavePrimaria(plat::MemField* v);
    void SetChavePrimaria(const std::string& nomeCampo) { ChavePrimaria_ = nomeCampo; }
    bool TemChavePrimaria() const { return !ChavePrimaria_.empty(); }
    const std::string& NomeChavePrimaria() const { return ChavePrimaria_; }
    // Null and zero-integer values go out as JSON null / 0 instead of being
    // left out.
    bool EnviarNull() const { return EnviarNull_; }
    void SetEnviarNull(bool v) { EnviarNull_ = v; }
    // Append and Insert initialise the new row's fields.
    bool InicializarCampos() const { return InicializarCampos_; }
    void SetInicializarCampos(bool v) { InicializarCampos_ = v; }
    // Milliseconds, for the OpenAsync requests without the key form; 0 keeps
    // the default.
    int Timeout() const { return Timeout_; }
    void SetTimeout(int v) { Timeout_ = v; }

    TOnDadosCarregados OnDadosCarregados;
    TOnAntesCarregarDados OnAntesCarregarDados;

    // Reading disables the controls, gives a bookmark of the current row and
    // moves to the first row; writing a non-empty valid bookmark goes back to
    // it, and always enables the controls.
    plat::Bookmark Loop();
    void SetLoop(const plat::Bookmark& v);

    // The answer text of the last request.
    const std::string& Retorno() const { return Retorno_; }

    // End of data, with a guard against loops that never move: every read
    // that is not at the end counts, one that is resets; past INT32_MAX
    // reads the next one resets and raises the loop message.
    bool Eof();
    // Test seam: the guard's counter.
    void SetContadorEofParaTestes(int64_t v) { ContadorEof_ = v; }
    int64_t ContadorEof() const { return ContadorEof_; }

    // Asynchronous loads under way.
    int RequisicoesEmAndamento() const { return RequisicoesEmAndamento_.load(); }

    // ---- Requests ---------------------------------------------------------
    // Loads the rows, synchronously.
    void Open(bool UsaPacote = false, plat::RestRequestMethod Metodo = plat::RestRequestMethod::rmGET);
    // Loads the rows on a background request (RESTful only); Componente's
    // controls stay disabled until the completion ran on the main thread.
    void OpenAsync(TProc AoCompletar, plat::Control* Componente,
                   plat::RestRequestMethod Metodo = plat::RestRequestMethod::rmGET);
    // Sends the current row (with the detail rows).
    bool ApplyUpdates(const std::string& pFuncao = "");
    // Sends all rows.
    bool ApplyUpdatesAll(const std::string& pFuncao = "");
    // Deletes the current row at the service.
    void Remove(bool Refresh = false);
    void RemoveAsync(bool Refresh, TProc AposExcluir, TProc AposConsultar, plat::Control* Componente);

    // Request parameters converted (names through NomeParametroJson). With
    // UsaPacote the members of Pacote take the place of Params.
    // GET: query parameters (name, text).
    std::vector<std::pair<std::string, std::string>> ParametrosConsulta(bool UsaPacote) const;
    // Other methods: the JSON body.
    plat::Json ParametrosCorpo(bool UsaPacote) const;
    // The packet form: names in UPPER CASE (a Memo under its
    // NomeParametroJson name), valueless parameters left out.
    plat::Json ParametrosPacote() const;

    // ---- New and edited rows ----------------------------------------------
    using plat::MemDataset::Edit;
    void Append() override;
    // A JSON array of objects: one new row per object, each member stored as
    // text into the field of that name. The rows are not posted.
    void Append(const std::string& JSON);
    void Insert() override;
    // The current row edited from a JSON object, then posted.
    void Edit(const std::string& JSON);
    // The row whose field Chave equals ChaveValor edited from JSONObject's
    // members (as text), then posted. The object stays the caller's;
    // FreeJSONOBject is kept for callers written for the owning form.
    void Edit(const std::string& Chave, const std::string& ChaveValor, const plat::Json* JSONObject,
              bool FreeJSONOBject = false);

    // ---- Loading ----------------------------------------------------------
    void LoadFromJson(const std::string& JSON, bool LimparJCDS);
    // JSON wrapped as the "OBJ" of a packet.
    void LoadFromDataJson(const std::string& JSON, bool LimparJCDS);
    // The object under Tag of the packet (absent: nothing happens).
    void LoadFromJSONByTag(const std::string& JSONPacote, const std::string& Tag, bool LimparJCDS);
    void PLoadFromJSONByTag(const std::string* JSONPacote, const std::string& Tag, bool LimparJCDS);

    // ---- Rows as JSON -----------------------------------------------------
    // Every row from the first as objects (getDataJSON); with a detail
    // dataset its own array is appended as a last element.
    plat::Json getJSON(bool Converter = false);
    void getJSON(std::string& Texto, bool Converter = false);
    // The current row as an object: names by NomeParametroJson when
    // Converter, else UPPER CASE.
    plat::Json getDataJSON(bool Converter = false);
    void getDataJSON(std::string& Texto, bool Converter = false);
    // {"CAM": names, "DAD": rows} of a copy filtered by Filtro; all fields
    // when Campos is empty; only the current row with getData.
    plat::Json getCAMDAD(const std::vector<std::string>& Campos = {}, bool getData = false,
                         const std::string& Filtro = "");
    // {"RET":0,"CAM":[...],"DAD":[[...],...]} of every row, compact text.
    std::string GetRetorno();

    // ---- Copies -----------------------------------------------------------
    void CopyRow(TJsonClientDataSet& Destino, bool Verificar = true);
    void CopyRows(TJsonClientDataSet& Destino, bool Verificar = true, bool Limpar = true);
    void TransferRow(TJsonClientDataSet& Destino, bool Verificar = true);
    void TransferRows(TJsonClientDataSet& Destino, bool Verificar = true, bool Limpar = true);
    // Same definitions and settings; with Dados the rows too.
    std::unique_ptr<TJsonClientDataSet> Clone(bool Dados = true);

    // ---- Guarded forms of the base operations -----------------------------
    // Creates the dataset only once.
    void CreateDataSet() override;
    // Nothing on an empty dataset.
    void Delete() override;
    // Empties only when there are rows, the filter off meanwhile.
    void EmptyDataSet() override;
    void First() override;
    // False on an empty dataset.
    bool Locate(const std::string& KeyFields, const std::vector<plat::FieldValue>& KeyValues,
                plat::LocateOptions Options = {}) override;

    // ---- Helpers ----------------------------------------------------------
    // The number of a JSON value: a number its value; any other value's
    // text without "." read with the process's number format; 0 otherwise.
    static double ConverteStrToNumero(const plat::Json& Valor);
    // The file's bytes in Base64, lines of 76 characters joined by CR LF.
    static std::string EncodeStreamToBase64(const std::string& Filename);
    // The decoded bytes written to the file at Caminho.
    static void Decode64StringToStream(const std::string& Input, const std::string& Caminho);
    // A copy of the member Key of the object in Retorno; none when absent or
    // when Retorno is not a JSON object.
    static std::optional<plat::Json> GetJsonValue(const std::string& Key, const std::string& Retorno);
    // No effect.
    static void Versao97() {}

    // ---- Internal steps, public for the tests that pin them ---------------
    // The text parsed as a JSON object, then CarregarPacoteJSON.
    void CarregarPacote(const std::string& Texto, bool First);
    // Loads "MES"/"DET", "CAM"/"DAD" and "OBJ" members, appending rows.
    // Null Objeto: "O pacote JSON é inválido.".
    void CarregarPacoteJSON(const plat::Json* Objeto, bool First);
    // Places a JSON value into a field by the field's type; nothing without
    // a field.
    void AtribuirValorCampo(plat::MemField* Campo, const plat::Json& Valor);
    // The field of that name in DataSet (this one when null), else the one
    // named CamelParaSnake(Nome) when Nome holds no '_'.
    plat::MemField* LocalizarCampo(const std::string& Nome, plat::MemDataset* DataSet = nullptr) const;
    // unn_cd_codigo and UNN_CD_CODIGO give unnCdCodigo; nome gives nome.
    static std::string NomeParametroJson(const std::string& Nome);
    // clienteId gives cliente_id.
    static std::string CamelParaSnake(const std::string& Nome);
    // The Integer parameter named as the key field.
    bool ObterIdChavePrimaria(int64_t& Id) const;
    TComponentesDesabilitados DesabilitarComponentes(plat::Control* Container);
    void HabilitarComponentes(TComponentesDesabilitados& Componentes);
    void PararIndicadorAtividade(plat::Control* Container);

protected:
    // Completions of asynchronous requests hold a weak reference to this and
    // do nothing once the dataset is gone.
    std::shared_ptr<int> Vivo_ = std::make_shared<int>(0);
    std::atomic<int> RequisicoesEmAndamento_{0};
    std::string Retorno_;

private:
    // The starting values of a new row's fields (when InicializarCampos):
    // ZerarReais puts 0 in the float kinds, else they stay null like the
    // other numbers.
    void InicializarCamposNovaLinha(bool ZerarReais);

    std::string Name_;
    std::string Rotina_;
    std::string Funcao_;
    TJsonConnection* JsonConnection_ = nullptr;
    std::string Pacote_;
    bool EnviarArray_ = false;
    TJsonDataSource* DetailSource_ = nullptr;
    bool RESTful_ = false;
    std::string ChavePrimaria_;
    bool EnviarNull_ = false;
    bool InicializarCampos_ = true;
    int Timeout_ = 0;
    bool Criado_ = false;
    int64_t ContadorEof_ = 0;
};
