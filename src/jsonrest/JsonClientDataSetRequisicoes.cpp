// The requests of the client dataset: loading rows (Open, OpenAsync),
// sending them back (ApplyUpdates, ApplyUpdatesAll) and deleting one
// (Remove, RemoveAsync), in the packet form ("{rotina}/{funcao}" with a JSON
// packet) or the RESTful form ("{rotina}", "{rotina}/{id}").
#include <memory>
#include <optional>

#include "jsonrest/JsonClientDataSet.h"
#include "jsonrest/JsonConnection.h"
#include "jsonrest/JsonDataSource.h"
#include "platform/DateTime.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/Iso8601.h"
#include "platform/TextCodec.h"

using plat::FieldType;
using plat::RestRequestMethod;

namespace {

constexpr const char* kJson = "application/json";

bool EhInteiro(FieldType t) { return t == FieldType::ftInteger || t == FieldType::ftLargeint; }
bool EhDecimal(FieldType t) {
    return t == FieldType::ftFloat || t == FieldType::ftCurrency || t == FieldType::ftExtended;
}

// A Memo parameter carries JSON text that goes into the packet as it is.
plat::Json JsonDoMemo(const plat::Param& p) {
    std::optional<plat::Json> json = plat::ParseJson(p.AsString());
    if (!json) throw plat::EConvertError("O parâmetro " + p.Name + " não contém um JSON válido.");
    return *json;
}

// The text of a parameter in a query string.
std::string TextoConsulta(const plat::Param& p) {
    const FieldType t = p.DataType;
    if (EhDecimal(t)) return plat::FloatToStr(p.AsFloat(), '.');
    if (t == FieldType::ftDate) return plat::DateToISODate(p.AsDateTime());
    if (t == FieldType::ftTime) return plat::TimeToISOTime(p.AsDateTime());
    if (t == FieldType::ftDateTime) return plat::DateToISO8601(p.AsDateTime());
    return p.AsString();
}

// The value of a parameter as a member of a JSON body.
plat::Json ValorCorpo(const plat::Param& p) {
    const FieldType t = p.DataType;
    if (EhInteiro(t)) return p.AsLargeInt();
    if (t == FieldType::ftBoolean) return p.AsBoolean();
    if (EhDecimal(t)) return p.AsFloat();
    if (t == FieldType::ftMemo) return JsonDoMemo(p);
    if (t == FieldType::ftDate || t == FieldType::ftTime || t == FieldType::ftDateTime) return TextoConsulta(p);
    return p.AsString();
}

plat::Json PacoteComoObjeto(const std::string& pacote) {
    std::optional<plat::Json> json = plat::ParseJson(pacote);
    if (!json || !json->is_object()) throw plat::Exception(JcdsMensagens::PacoteInvalido);
    return *json;
}

// The resource "{rotina}", or "{rotina}/{<segmento>}" with both segments.
std::unique_ptr<plat::RestRequest> NovaRequisicao(RestRequestMethod metodo, const std::string& rotina,
                                                  const std::string& segmento = {}, const std::string& valor = {}) {
    auto request = std::make_unique<plat::RestRequest>();
    request->SetAccept(kJson);
    request->SetMethod(metodo);
    request->SetResource(segmento.empty() ? "{rotina}" : "{rotina}/{" + segmento + "}");
    request->AddParameter("rotina", rotina, plat::RestParameterKind::pkURLSEGMENT);
    if (!segmento.empty()) request->AddParameter(segmento, valor, plat::RestParameterKind::pkURLSEGMENT);
    return request;
}

// The parameters: in the query for GET, as the JSON body otherwise.
void Parametrizar(plat::RestRequest& request, const TJsonClientDataSet& ds, bool usaPacote) {
    if (request.Method() == RestRequestMethod::rmGET) {
        for (const auto& [nome, texto] : ds.ParametrosConsulta(usaPacote))
            request.AddParameter(nome, texto, plat::RestParameterKind::pkGETorPOST);
    } else {
        request.AddBody(plat::WriteJson(ds.ParametrosCorpo(usaPacote)), kJson);
    }
}

std::string Conteudo(const plat::RestRequest& request) {
    return request.Response() ? request.Response()->Content() : std::string();
}

// The answer as the response parsed it, moved out: loaded from there, not
// parsed again. None without a response or when the answer is not JSON.
std::optional<plat::Json> JsonDaResposta(plat::RestRequest& request) {
    return request.Response() ? request.Response()->TakeJSONValue() : std::nullopt;
}

// CarregarPacoteJSON of a parsed answer ("O pacote JSON é inválido." when
// it is none, as for a text that does not parse).
void Carregar(TJsonClientDataSet& ds, const std::optional<plat::Json>& json, bool first) {
    ds.CarregarPacoteJSON(json ? &*json : nullptr, first);
}

bool Resposta2xx(const plat::RestRequest& request) {
    const int status = request.Response() ? request.Response()->StatusCode() : 0;
    return status >= 200 && status <= 299;
}

// The key's value counts as none (a new row) when it is null, empty or 0.
bool ChaveVazia(const plat::MemField& chave) {
    if (chave.IsNull()) return true;
    const std::string texto = chave.AsString();
    return texto.empty() || texto == "0";
}

}  // namespace

// ---- Parameters -------------------------------------------------------------

std::vector<std::pair<std::string, std::string>> TJsonClientDataSet::ParametrosConsulta(bool UsaPacote) const {
    std::vector<std::pair<std::string, std::string>> lista;
    if (UsaPacote) {
        const plat::Json pacote = PacoteComoObjeto(Pacote());
        for (const auto& [nome, valor] : pacote.items())
            lista.emplace_back(NomeParametroJson(nome), plat::JsonValueText(valor));
        return lista;
    }
    const plat::ParamList& params = Params();
    for (int i = 0; i < params.Count(); ++i) {
        const plat::Param& p = params[i];
        // A parameter without a value says nothing to the service.
        if (p.IsNull()) continue;
        lista.emplace_back(NomeParametroJson(p.Name), TextoConsulta(p));
    }
    return lista;
}

plat::Json TJsonClientDataSet::ParametrosCorpo(bool UsaPacote) const {
    if (UsaPacote) return PacoteComoObjeto(Pacote());
    plat::Json corpo = plat::Json::object();
    const plat::ParamList& params = Params();
    for (int i = 0; i < params.Count(); ++i) {
        const plat::Param& p = params[i];
        if (p.IsNull()) continue;
        corpo[NomeParametroJson(p.Name)] = ValorCorpo(p);
    }
    return corpo;
}

plat::Json TJsonClientDataSet::ParametrosPacote() const {
    plat::Json pacote = plat::Json::object();
    const plat::ParamList& params = Params();
    for (int i = 0; i < params.Count(); ++i) {
        const plat::Param& p = params[i];
        if (p.IsNull()) continue;
        const FieldType t = p.DataType;
        if (t == FieldType::ftMemo) {
            pacote[NomeParametroJson(p.Name)] = JsonDoMemo(p);
            continue;
        }
        plat::Json& membro = pacote[plat::UpperCase(p.Name)];
        if (EhInteiro(t))
            membro = p.AsLargeInt();
        else if (t == FieldType::ftBoolean)
            membro = p.AsBoolean();
        else if (EhDecimal(t))
            membro = p.AsFloat();
        else
            membro = p.AsString();
    }
    return pacote;
}

bool TJsonClientDataSet::ObterIdChavePrimaria(int64_t& Id) const {
    if (!TemChavePrimaria()) return false;
    const plat::MemField* chave = ChavePrimaria();
    const std::string nomeChave = plat::LowerCase(chave ? chave->FieldName() : NomeChavePrimaria());
    const plat::ParamList& params = Params();
    for (int i = 0; i < params.Count(); ++i) {
        const plat::Param& p = params[i];
        if (p.DataType != FieldType::ftInteger || p.IsNull() || plat::LowerCase(p.Name) != nomeChave) continue;
        Id = p.AsLargeInt();
        return true;
    }
    return false;
}

// ---- Loading ----------------------------------------------------------------

namespace {

void VerificarCarga(const TJsonClientDataSet& ds, bool comFuncao) {
    if (ds.Rotina().empty()) throw plat::Exception(JcdsMensagens::SemRotina + ds.Name());
    if (comFuncao && ds.Funcao().empty()) throw plat::Exception(JcdsMensagens::SemFuncao + ds.Name());
    if (ds.FieldDefs().Count() == 0 && ds.FieldCount() == 0)
        throw plat::Exception(JcdsMensagens::SemCampos + ds.Name());
    if (!ds.JsonConnection()) throw plat::Exception(JcdsMensagens::SemConexao + ds.Name());
}

}  // namespace

void TJsonClientDataSet::Open(bool UsaPacote, RestRequestMethod Metodo) {
    VerificarCarga(*this, true);
    CreateDataSet();
    EmptyDataSet();
    if (TJsonClientDataSet* detalhe = Detalhe(); detalhe && detalhe->Active()) detalhe->EmptyDataSet();

    TJsonConnection& conexao = *JsonConnection();
    if (RESTful() || TemChavePrimaria()) {
        std::unique_ptr<plat::RestRequest> request;
        int64_t id = 0;
        if (!TemChavePrimaria()) {
            request = NovaRequisicao(Metodo, Rotina(), "funcao", Funcao());
        } else if (Metodo != RestRequestMethod::rmPOST && ObterIdChavePrimaria(id)) {
            request = NovaRequisicao(Metodo, Rotina(), "id", std::to_string(id));
        } else {
            request = NovaRequisicao(Metodo, Rotina());
        }
        Parametrizar(*request, *this, UsaPacote);
        if (!conexao.Requisitar(*request)) return;
        Retorno_ = Conteudo(*request);
        if (!Retorno_.empty()) Carregar(*this, JsonDaResposta(*request), true);
        return;
    }

    const std::string pacote =
        UsaPacote ? plat::WriteJson(PacoteComoObjeto(Pacote())) : plat::WriteJson(ParametrosPacote());
    std::optional<plat::Json> json;
    if (conexao.Requisitar(pacote, Rotina(), Funcao(), Retorno_, json) && !Retorno_.empty())
        Carregar(*this, json, true);
}

void TJsonClientDataSet::OpenAsync(TProc AoCompletar, plat::Control* Componente, RestRequestMethod Metodo) {
    VerificarCarga(*this, false);
    if (!RESTful() && !TemChavePrimaria()) throw plat::Exception(JcdsMensagens::ApenasRestful);

    std::shared_ptr<plat::RestRequest> request;
    int64_t id = 0;
    if (TemChavePrimaria() && Metodo != RestRequestMethod::rmPOST) {
        if (ObterIdChavePrimaria(id)) {
            request = NovaRequisicao(Metodo, Rotina(), "id", std::to_string(id));
        } else {
            request = NovaRequisicao(Metodo, Rotina());
        }
    } else {
        if (Funcao().empty()) {
            request = NovaRequisicao(Metodo, Rotina());
        } else {
            request = NovaRequisicao(Metodo, Rotina(), "funcao", Funcao());
        }
        if (Timeout() != 0) request->SetTimeout(Timeout());
    }
    Parametrizar(*request, *this, false);

    auto desabilitados = std::make_shared<TComponentesDesabilitados>(DesabilitarComponentes(Componente));
    ++RequisicoesEmAndamento_;
    std::weak_ptr<int> vivo = Vivo_;
    auto completar = [this, vivo, request, desabilitados, AoCompletar = std::move(AoCompletar),
                      Componente](bool resultado) {
        if (vivo.expired()) return;
        --RequisicoesEmAndamento_;
        HabilitarComponentes(*desabilitados);
        Retorno_ = Conteudo(*request);
        try {
            if (Resposta2xx(*request) && !Retorno_.empty()) {
                EmptyDataSet();
                Carregar(*this, JsonDaResposta(*request), true);
            }
        } catch (...) {
            // An answer that does not load is a failure like any other.
            if (Componente) PararIndicadorAtividade(Componente);
            throw;
        }
        if (resultado) {
            if (AoCompletar) AoCompletar();
        } else if (Componente) {
            PararIndicadorAtividade(Componente);
        }
    };
    try {
        JsonConnection()->RequisitarAsync(*request, std::move(completar));
    } catch (...) {
        --RequisicoesEmAndamento_;
        HabilitarComponentes(*desabilitados);
        throw;
    }
}

// ---- Sending ----------------------------------------------------------------

namespace {

void VerificarEnvio(const TJsonClientDataSet& ds) {
    if (ds.Rotina().empty()) throw plat::Exception(JcdsMensagens::ApplySemRotina);
    if (!ds.JsonConnection()) throw plat::Exception(JcdsMensagens::ApplySemConexao);
}

// The key field of a keyed dataset; a key naming no field is an error of
// the program, reported before anything is sent.
plat::MemField& CampoChave(const TJsonClientDataSet& ds) { return ds.FieldByName(ds.NomeChavePrimaria()); }

// Sends the rows in `texto` and loads the answer back into them (not as a
// first load) when the request went through with some text; `retorno`
// keeps the answer's text. A keyed dataset sends its `request`, built with
// its body, by `enviar` (Requisitar cleans the body first, Request sends it
// as built); the others send the packet form to the routine and `funcao`.
bool EnviarLinhas(TJsonClientDataSet& ds, std::string& retorno, plat::RestRequest* request,
                  bool (TJsonConnection::*enviar)(plat::RestRequest&), const std::string& texto,
                  const std::string& funcao) {
    TJsonConnection& conexao = *ds.JsonConnection();
    bool resultado;
    std::optional<plat::Json> json;
    if (request) {
        resultado = (conexao.*enviar)(*request);
        retorno = Conteudo(*request);
        json = JsonDaResposta(*request);
    } else {
        resultado = conexao.Requisitar(texto, ds.Rotina(), funcao, retorno, json);
    }
    if (resultado && !retorno.empty()) Carregar(ds, json, false);
    return resultado;
}

}  // namespace

bool TJsonClientDataSet::ApplyUpdates(const std::string& pFuncao) {
    VerificarEnvio(*this);
    const bool comChave = TemChavePrimaria();
    plat::Json dados = getDataJSON(comChave);
    if (TJsonClientDataSet* detalhe = Detalhe()) {
        // The detail rows follow the master row (getJSON puts the detail's
        // cursor back where it was).
        plat::Json lista = plat::Json::array({std::move(dados)});
        for (plat::Json& linha : detalhe->getJSON(comChave)) lista.push_back(std::move(linha));
        dados = std::move(lista);
    } else if (EnviarArray()) {
        dados = plat::Json::array({std::move(dados)});
    }
    const std::string texto = plat::WriteJson(dados);

    std::unique_ptr<plat::RestRequest> request;
    if (comChave) {
        const plat::MemField& chave = CampoChave(*this);
        if (ChaveVazia(chave)) {
            request = NovaRequisicao(RestRequestMethod::rmPOST, Rotina());
        } else {
            request = NovaRequisicao(RestRequestMethod::rmPUT, Rotina(), "id", chave.AsString());
        }
        request->AddBody(texto, kJson);
    }
    return EnviarLinhas(*this, Retorno_, request.get(), &TJsonConnection::Requisitar, texto, pFuncao);
}

bool TJsonClientDataSet::ApplyUpdatesAll(const std::string& pFuncao) {
    VerificarEnvio(*this);
    std::string texto;
    getJSON(texto, false);

    std::unique_ptr<plat::RestRequest> request;
    if (TemChavePrimaria()) {
        request = NovaRequisicao(RestRequestMethod::rmPOST, Rotina());
        // Sent as built: no declared content type, no cleaning of empty texts.
        request->AddBody(texto, "");
    }
    return EnviarLinhas(*this, Retorno_, request.get(), &TJsonConnection::Request, texto, pFuncao);
}

// ---- Removing ---------------------------------------------------------------

void TJsonClientDataSet::Remove(bool Refresh) {
    VerificarEnvio(*this);
    TJsonConnection& conexao = *JsonConnection();
    bool resultado;
    if (TemChavePrimaria()) {
        const plat::MemField& chave = CampoChave(*this);
        std::unique_ptr<plat::RestRequest> request =
            NovaRequisicao(RestRequestMethod::rmDELETE, Rotina(), "id", chave.AsString());
        resultado = conexao.Requisitar(*request);
    } else {
        std::string linha;
        getDataJSON(linha, false);
        std::string retorno;  // Retorno keeps the answer of the last load
        resultado = conexao.Requisitar(linha, Rotina(), "EXCLUIR", retorno);
    }
    if (Refresh && resultado) Open(false, RestRequestMethod::rmGET);
}

void TJsonClientDataSet::RemoveAsync(bool Refresh, TProc AposExcluir, TProc AposConsultar, plat::Control* Componente) {
    if (!RESTful() && !TemChavePrimaria()) throw plat::Exception(JcdsMensagens::ApenasRestful);
    if (!TemChavePrimaria()) throw plat::Exception(JcdsMensagens::SemChavePrimaria + Name());
    VerificarEnvio(*this);
    const plat::MemField& chave = CampoChave(*this);

    std::shared_ptr<plat::RestRequest> request =
        NovaRequisicao(RestRequestMethod::rmDELETE, Rotina(), "id", chave.AsString());

    auto desabilitados = std::make_shared<TComponentesDesabilitados>(DesabilitarComponentes(Componente));
    std::weak_ptr<int> vivo = Vivo_;
    auto completar = [this, vivo, request, desabilitados, Refresh, AposExcluir = std::move(AposExcluir),
                      AposConsultar = std::move(AposConsultar), Componente](bool resultado) {
        if (vivo.expired()) return;
        HabilitarComponentes(*desabilitados);
        if (AposExcluir) AposExcluir();
        if (resultado && Resposta2xx(*request) && Refresh)
            OpenAsync(AposConsultar, Componente, RestRequestMethod::rmGET);
    };
    try {
        JsonConnection()->RequisitarAsync(*request, std::move(completar));
    } catch (...) {
        HabilitarComponentes(*desabilitados);
        throw;
    }
}
