/*
 * Reads the server's answer to a request and acts on it: reports its result or message through the
 * events, or puts its question to the user or the caller. A handler that gets an answer writes it
 * into the same request and calls Request again, so one answer can lead to a further question,
 * nested inside the first call. Declining, or having no event assigned for options or input, ends
 * the chain with false. Questions pass through the current dialogs, and where these only log, they
 * end as Cancel.
 */
#include <algorithm>
#include <cctype>

#include "framework/ucLog.h"
#include "framework/ucSegredos.h"
#include "jsonrest/JsonConnection.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/RestClient.h"

std::optional<std::string> TextoDaResposta(plat::DialogResult botao) {
    switch (botao) {
        case plat::DialogResult::OK:
            return "OK";
        case plat::DialogResult::Cancel:
            return std::nullopt;
        case plat::DialogResult::Abort:
            return "ABORT";
        case plat::DialogResult::Retry:
            return "RETRY";
        case plat::DialogResult::Ignore:
            return "IGNORE";
        case plat::DialogResult::Yes:
            return "S";
        case plat::DialogResult::No:
            return "N";
        case plat::DialogResult::Other:
            break;
    }
    // An empty text is still an answer and the request is repeated with it; only the missing value
    // of Cancel stops the repeat.
    return std::string();
}

std::string TextoDaPergunta(const plat::Dialogs& dialogs, const std::string& texto) {
    if (!dynamic_cast<const plat::LoggingDialogs*>(&dialogs)) return texto;
    std::string linha = LinhaLogMascarada("", texto);
    // A line break becomes a space, CR LF two, so a question cannot spread over several log lines.
    std::replace_if(
        linha.begin(), linha.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return linha;
}

namespace {

// The server's question put to the user; the answer text, none for Cancel.
// Nobody can answer a service's boxes: the question goes to the log and ends
// as Cancel, whatever its buttons.
std::optional<std::string> Perguntar(const std::string& texto, const std::string& caption, uint32_t flags) {
    // Holding the shared pointer keeps the dialogs object alive while the box is open.
    const std::shared_ptr<plat::Dialogs> dialogs = plat::CurrentDialogs();
    if (dynamic_cast<plat::LoggingDialogs*>(dialogs.get())) {
        dialogs->MessageBox(TextoDaPergunta(*dialogs, texto), caption, flags);
        return std::nullopt;
    }
    return TextoDaResposta(dialogs->MessageBox(texto, caption, flags));
}

// Accepts only the characters HTTP allows in a header name: "X-Resposta" passes, while an empty
// name or one with a space, colon or line break fails. Such a character would change how the
// header line is read.
bool EhTokenHttp(const std::string& nome) {
    static const std::string extras = "!#$%&'*+-.^_`|~";
    return !nome.empty() && std::all_of(nome.begin(), nome.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || extras.find(c) != std::string::npos;
    });
}

// Header names ignore case, so "DB" must match "db". The size test comes first because std::equal
// takes its length from a alone and would read past a shorter b.
bool MesmoNome(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A header the server may have answered into: not one the pipeline or the
// REST client sets (the answer would replace the bearer token, the server
// profile, the body's type...).
bool CabecalhoRespondivel(const std::string& nome) {
    if (!EhTokenHttp(nome) || plat::IsRestManagedHeader(nome)) return false;
    for (const char* proprio : {"Authorization", "servidorPerfil", "db"})
        if (MesmoNome(nome, proprio)) return false;
    return true;
}

// The name comes from the server: at most 64 bytes of it reach the log, and control characters
// such as line breaks turn into '?'.
std::string NomeParaLog(const std::string& nome) {
    std::string out;
    for (char c : nome.substr(0, 64)) out += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
    return out;
}

}  // namespace

// True means success. A request with Tag 1 or without a response gives false and no event.
bool TJsonConnection::TratarRetorno(plat::RestRequest& RestRequest) {
    if (RestRequest.Tag() == 1) return false;
    const plat::RestResponse* resposta = RestRequest.Response();
    if (!resposta) return false;
    const plat::Json* json = resposta->JSONValue();
    // A non-null RET decides the result alone, whatever the HTTP status.
    if (json && json->is_object() && json->contains("RET") && !(*json)["RET"].is_null()) {
        const int codigo = plat::StrToInt32(plat::JsonValueText((*json)["RET"]));
        // RET 1 takes its message from DET, 0 and 3 from MEN, other codes have none. So RET 0
        // without MEN gives true silently, RET 3 with MEN raises the event and gives false, and
        // RET 2 gives false silently.
        const char* membro = codigo == 1 ? "DET" : (codigo == 0 || codigo == 3) ? "MEN" : nullptr;
        if (!membro || !json->contains(membro) || (*json)[membro].is_null()) return codigo == 0;
        const plat::Json& valor = (*json)[membro];
        const std::string mensagem = valor.is_array() ? plat::WriteJson(valor) : plat::JsonValueText(valor);
        if (OnSetErro) OnSetErro(mensagem, codigo);
        return codigo == 0;
    }
    // Without RET the event receives the whole content and the HTTP status, also for a success;
    // 200 and 302 give true, 400 false.
    if (OnSetErro) OnSetErro(resposta->Content(), resposta->StatusCode());
    return resposta->StatusCode() < 400;
}

// The event may edit the packet through its reference and must set confirmado, which starts as
// false, to have the request repeated.
bool TJsonConnection::TratarOpcao(plat::RestRequest& RestRequest) {
    if (!OnSetOpcao) return false;
    std::string pacote = ObterCorpoRequisicao(RestRequest);
    bool confirmado = false;
    const std::string ultima = RestRequest.Response() ? RestRequest.Response()->Content() : std::string();
    OnSetOpcao(pacote, ultima, confirmado);
    RestRequest.AddBody(pacote, "application/json");
    return confirmado ? Request(RestRequest) : false;
}

// Unlike the options event, this one receives the request itself and changes it in place.
bool TJsonConnection::TratarInput(plat::RestRequest& RestRequest) {
    if (!OnSetInput) return false;
    bool confirmado = false;
    OnSetInput(RestRequest, confirmado);
    return confirmado ? Request(RestRequest) : false;
}

bool TJsonConnection::TratarPerguntaCabecalho(plat::RestRequest& RestRequest) {
    const plat::RestResponse* resposta = RestRequest.Response();
    if (!resposta) return false;
    int32_t flags = 0;
    // A missing or non-numeric header falls back to the default buttons. The value is parsed as
    // signed and cast afterwards, which keeps the bits of a negative number.
    if (!plat::TryStrToInt32(resposta->Header("X-Vorantel-Pergunta-Config"), flags))
        flags = static_cast<int32_t>(kFlagsPerguntaPadrao);
    const std::string cabecalho = resposta->Header("X-Vorantel-Pergunta-Tag");
    // The server picks the header that carries the answer. It is checked before the box opens, so
    // nobody is asked a question whose answer could not be sent.
    if (!CabecalhoRespondivel(cabecalho)) {
        GravarLog("TJsonConnection - pergunta nao respondida: cabecalho invalido '" + NomeParaLog(cabecalho) + "'",
                  true);
        return false;
    }
    const std::optional<std::string> resposta_texto =
        Perguntar(resposta->Content(), kCaptionPerguntaCabecalho, static_cast<uint32_t>(flags));
    if (!resposta_texto) return false;
    RestRequest.AddParameter(cabecalho, *resposta_texto, plat::RestParameterKind::pkHTTPHEADER);
    return Request(RestRequest);
}

namespace {
// Not an object, member absent and member null all raise the same error. The result refers into
// objeto, which must outlive it.
const plat::Json& MembroObrigatorio(const plat::Json& objeto, const char* nome) {
    if (!objeto.is_object() || !objeto.contains(nome) || objeto[nome].is_null())
        throw plat::Exception(std::string("Value '") + nome + "' not found");
    return objeto[nome];
}

std::string TextoDoMembro(const plat::Json& objeto, const char* nome) {
    const plat::Json& valor = MembroObrigatorio(objeto, nome);
    // No conversion here: a number in PER or TAG raises, whereas CONFIG is read through its text
    // and may be either.
    if (!valor.is_string()) throw plat::EInvalidCast(std::string("Value '") + nome + "' is not a string");
    return valor.get<std::string>();
}
}  // namespace

bool TJsonConnection::TratarPerguntaTag(plat::RestRequest& RestRequest, const plat::Json& Resposta) {
    uint32_t flags = kFlagsPerguntaPadrao;
    if (Resposta.is_object() && Resposta.contains("CONFIG") && !Resposta["CONFIG"].is_null())
        flags = static_cast<uint32_t>(plat::StrToInt32(plat::JsonValueText(Resposta["CONFIG"])));
    const std::string pergunta = TextoDoMembro(Resposta, "PER");
    const std::optional<std::string> resposta = Perguntar(pergunta, kCaptionPerguntaTag, flags);
    if (!resposta) return false;
    // Read only after an answer, so Cancel returns without needing TAG.
    const std::string tag = TextoDoMembro(Resposta, "TAG");

    std::string corpo;
    // The answer becomes a member of the body, replacing one of the same name: with TAG "CONF" and
    // the Yes button, {"ID":5} is sent again as {"ID":5,"CONF":"S"}.
    if (std::optional<plat::Json> json = plat::ParseJson(ObterCorpoRequisicao(RestRequest))) {
        if (json->is_object()) {
            (*json)[tag] = *resposta;
            corpo = plat::WriteJson(*json);
        } else if (json->is_array()) {
            // In an array only the first element receives the answer, so it has to exist and be an
            // object.
            if (json->empty() || !(*json)[0].is_object())
                throw plat::EInvalidCast("O primeiro elemento do pacote nao e um objeto");
            (*json)[0][tag] = *resposta;
            corpo = plat::WriteJson(*json);
        }
    }
    RestRequest.AddBody(corpo, "application/json");
    // A DELETE also carries the answer as a parameter, so it is sent even when there was no JSON
    // body to hold it.
    if (RestRequest.Method() == plat::RestRequestMethod::rmDELETE)
        RestRequest.AddParameter(tag, *resposta, plat::RestParameterKind::pkGETorPOST);
    return Request(RestRequest);
}
