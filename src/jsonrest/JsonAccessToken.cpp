#include <chrono>

#include "framework/ucSegredos.h"
#include "jsonrest/JsonConnection.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/HttpClient.h"
#include "platform/RestClient.h"
#include "platform/TextCodec.h"

namespace {

// The access token of a 200 answer; none when the member is absent, null,
// empty or holds a control character (it would end up in a header).
std::optional<std::string> AccessTokenDaResposta(const plat::Json* json) {
    if (!json || !json->is_object() || !json->contains("access_token")) return std::nullopt;
    const plat::Json& valor = (*json)["access_token"];
    if (valor.is_null() || valor.is_object() || valor.is_array()) return std::nullopt;
    const std::string texto = plat::JsonValueText(valor);
    if (texto.empty()) return std::nullopt;
    for (unsigned char c : texto)
        if (c < 0x20 || c == 0x7F) return std::nullopt;
    return texto;
}

// "expires_in": 0 when absent or null; a number or a text of digits.
int ExpiresInDaResposta(const plat::Json& json) {
    if (!json.contains("expires_in") || json["expires_in"].is_null()) return 0;
    return plat::StrToInt32(plat::JsonValueText(json["expires_in"]));
}

}  // namespace

TAccessToken TJsonConnection::ObterAccessToken() {
    TAccessToken resultado;
    const std::shared_ptr<TJsonToken> token = Token();
    if (!token) throw plat::Exception("Token não definido.");

    const std::unique_ptr<plat::RestClient> client = CreateRestClient();
    plat::RestRequest request(client.get());
    request.SetMethod(plat::RestRequestMethod::rmPOST);
    request.SetAcceptEncoding("gzip");
    request.SetResource("access_token");
    request.AddAuthParameter("code", token->ToString(), plat::RestParameterKind::pkGETorPOST);
    AjustarTimeout(request);
    client->SetBaseURL(MontarUrlBase(request));
    client->SetUseProxy(Servico() == TServidor::servicoRemoto);

    const int tentativas = TentativaRequisicao();
    int i = 0;
    int semAccessToken = 0;
    for (;;) {
        try {
            request.Execute();
            const plat::RestResponse* resposta = request.Response();
            if (!resposta || resposta->StatusCode() != 200) {
                // An answer with nothing in it (a redirect, a bare refusal): its status is the reason.
                if (resposta && plat::TrimView(resposta->Content()).empty())
                    throw plat::Exception("HTTP " + std::to_string(resposta->StatusCode()));
                throw plat::Exception(MascararJson(resposta ? resposta->Content() : std::string()));
            }
            const std::optional<std::string> acesso = AccessTokenDaResposta(resposta->JSONValue());
            if (!acesso) {
                // Sent again at once, but not for ever.
                if (++semAccessToken > tentativas) throw plat::Exception("Resposta sem access_token.");
                continue;
            }
            resultado.SetAccessToken(*acesso);
            resultado.SetExpiresIn(ExpiresInDaResposta(*resposta->JSONValue()));
            return resultado;
        } catch (const plat::ERESTException& e) {
            if (i >= tentativas || plat::IsUnrepeatableHttpFailure(e)) throw;
        } catch (const plat::ENetHTTPClientException& e) {
            if (i >= tentativas || plat::IsUnrepeatableHttpFailure(e)) throw;
        }
        ++i;
        plat::SystemSleeper().Sleep(std::chrono::milliseconds(i * 1000));
    }
}
