/*
 * Sends REST requests to a local or remote server and reduces the answer to a true or false
 * result, leaving the text in the request's response or in the caller's variables. The packet
 * overloads build their own POST, the others take a ready request; both kinds end in Request,
 * which sends through ExecutarRequisicao (token, address, retries) and then picks a handler for
 * the answer. RequestAsync runs that same Request on its own thread and reports back on the main
 * thread. Settings, the remembered DNS answer and the count of running asynchronous requests are
 * guarded by mutex_. Both server addresses must be set before a request is made.
 */
#include "jsonrest/JsonConnection.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <thread>

#include "framework/ucConfiguracao.h"
#include "framework/ucLog.h"
#include "framework/ucSegredos.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/HttpClient.h"
#include "platform/MainThread.h"
#include "platform/RestClient.h"
#include "platform/ScopeGuard.h"

namespace {
// A function-local static is built on first use, so the hook can be set or called while other
// globals are still being initialised.
std::mutex& CursorMutex() {
    static std::mutex m;
    return m;
}
std::function<void(TCursor)>& CursorHook() {
    static std::function<void(TCursor)> hook;
    return hook;
}
}  // namespace

void SetCursorTela(std::function<void(TCursor)> hook) {
    std::lock_guard lock(CursorMutex());
    CursorHook() = std::move(hook);
}

void DefinirCursorTela(TCursor cursor) {
    // The hook is copied under the lock and called after it is released: std::mutex is not
    // recursive, so a hook that itself called SetCursorTela would otherwise deadlock.
    std::function<void(TCursor)> hook;
    {
        std::lock_guard lock(CursorMutex());
        hook = CursorHook();
    }
    if (hook) hook(cursor);
}

TJsonConnection::TJsonConnection() {
    // Starts with an empty token instead of a null one, so ExecutarRequisicao fails with "Token
    // não definido." only after someone sets a null token.
    Token_ = std::make_shared<TJsonToken>();
    Token_->SetName("Token");
    Token_->Setservidor_perfil(0);
    Token_->Setaccess_token(TAccessToken{});
    Token_->Setrefresh_token("");
}

TJsonConnection::~TJsonConnection() {
    std::unique_lock lock(mutex_);
    // Blocks until each background thread has called FinalizarAssincrono, because those threads
    // use this object through a raw pointer. A slow request therefore delays the destruction.
    assincronosFim_.wait(lock, [this] { return assincronos_ == 0; });
    Token_.reset();
}

// Defines a getter and a setter over the field with the trailing underscore: PROPRIEDADE(int,
// ReadTimeout, int) gives ReadTimeout() and SetReadTimeout(int) on ReadTimeout_. Getters return a
// copy taken under mutex_, so code that already holds the lock reads the fields directly, as
// MontarUrlBase does.
#define PROPRIEDADE(Tipo, Nome, Arg)         \
    Tipo TJsonConnection::Nome() const {     \
        std::lock_guard lock(mutex_);        \
        return Nome##_;                      \
    }                                        \
    void TJsonConnection::Set##Nome(Arg v) { \
        std::lock_guard lock(mutex_);        \
        Nome##_ = v;                         \
    }
PROPRIEDADE(std::string, Name, const std::string&)
PROPRIEDADE(std::string, Servidor, const std::string&)
PROPRIEDADE(std::string, ServidorCloudFront, const std::string&)
PROPRIEDADE(std::string, Local, const std::string&)
PROPRIEDADE(std::shared_ptr<TJsonToken>, Token, std::shared_ptr<TJsonToken>)
PROPRIEDADE(TServidor, Servico, TServidor)
PROPRIEDADE(bool, TentarNovamente, bool)
PROPRIEDADE(int, ReadTimeout, int)
PROPRIEDADE(int, TentativaRequisicao, int)
#undef PROPRIEDADE

void TJsonConnection::ValidarEnderecos() const {
    // Both addresses are required whichever one Servico_ selects; a connection that only uses the
    // local service still needs a remote address.
    std::lock_guard lock(mutex_);
    if (Local_.empty()) throw plat::Exception("Endereço para serviço local não informado.");
    if (Servidor_.empty()) throw plat::Exception("Endereço para serviço remoto não informado.");
}

void TJsonConnection::IniciarAssincrono() {
    // Called on the requesting thread before the worker starts, so the destructor cannot see a
    // zero count while a thread is about to run.
    std::lock_guard lock(mutex_);
    ++assincronos_;
}

void TJsonConnection::FinalizarAssincrono() {
    // Notified under the lock: once it is released the destructor may run.
    std::lock_guard lock(mutex_);
    --assincronos_;
    assincronosFim_.notify_all();
}

std::unique_ptr<plat::RestClient> TJsonConnection::CreateRestClient() const {
    auto client = std::make_unique<plat::RestClient>();
    // A 500 answer must come back as a response, not an exception: ExecutarRequisicao reads its
    // status to decide on a retry, and Request passes it to TratarRetorno.
    client->SetRaiseExceptionOn500(false);
    client->SetFallbackCharsetEncoding("");
    return client;
}

void TJsonConnection::AjustarTimeout(plat::RestRequest& RestRequest) const {
    // A timeout chosen by the caller stays. One that equals the platform default cannot be told
    // from an unset one and is replaced by ReadTimeout.
    if (RestRequest.Timeout() != plat::kRestDefaultTimeoutMs) return;
    // Seconds to milliseconds in 64 bits, then clamped: 60 gives 60000, while 3000000 would give
    // 3000000000, beyond int, and becomes 2147483647.
    const int64_t ms = static_cast<int64_t>(ReadTimeout()) * 1000;
    RestRequest.SetTimeout(static_cast<int>(std::clamp<int64_t>(ms, INT32_MIN, INT32_MAX)));
}

std::string TJsonConnection::MontarUrlBase(const plat::RestRequest& RestRequest) {
    std::string servidor, cloudFront;
    {
        std::lock_guard lock(mutex_);
        // The local service needs no DNS lookup and ignores the request's timeout.
        if (Servico_ == TServidor::servicoLocal) return Local_;
        servidor = Servidor_;
        cloudFront = ServidorCloudFront_;
        if (VerificadoDnsRemoto) {
            if (!DnsRemotoResolvivel) return ServidorContingencia();
            // The timeout picks the address: with ServidorCloudFront filled in, a request of 60000
            // ms goes there and one of 180000 ms goes to Servidor. An empty ServidorCloudFront
            // leaves Servidor for both.
            return RestRequest.Timeout() <= 179000 && !cloudFront.empty() ? cloudFront : servidor;
        }
    }
    // Looked up outside the lock (it may take a while); the first answer
    // stays. A lookup given up (stop, deadline) throws and records nothing.
    const bool resolvivel = DnsResolvivel(servidor);
    bool valeResolvivel;
    {
        std::lock_guard lock(mutex_);
        if (!VerificadoDnsRemoto) {
            DnsRemotoResolvivel = resolvivel;
            VerificadoDnsRemoto = true;
        }
        // Two threads may look up at the same time; the later one drops its own result and uses
        // the stored one, so both choose by the same answer.
        valeResolvivel = DnsRemotoResolvivel;
    }
    if (!valeResolvivel) return ServidorContingencia();
    return RestRequest.Timeout() <= 179000 && !cloudFront.empty() ? cloudFront : servidor;
}

std::string TJsonConnection::ObterCorpoRequisicao(const plat::RestRequest& RestRequest) {
    const plat::RestParameter* corpo = RestRequest.Params().FirstOfKind(plat::RestParameterKind::pkREQUESTBODY);
    return corpo ? corpo->value : std::string();
}

namespace {

void DefinirAutorizacao(plat::RestRequest& request, const std::string& accessToken) {
    request.AddAuthParameter("Authorization", "Bearer " + accessToken, plat::RestParameterKind::pkHTTPHEADER, true);
}

// Tells whether a failed send may be repeated. The platform's veto is tested first and overrules
// the exception's type; REST errors repeat unless their text holds the receive error below, and
// exceptions of other types do not repeat.
bool RepeteFalhaDeRede(const std::exception& e) {
    if (plat::IsUnrepeatableHttpFailure(e)) return false;
    if (dynamic_cast<const plat::ENetHTTPClientException*>(&e)) return true;
    if (dynamic_cast<const plat::ERESTException*>(&e))
        return std::string(e.what()).find("Error receiving data: (12002)") == std::string::npos;
    return false;
}

}  // namespace

// Sends the request, renewing the token and retrying as needed, and leaves the last response in
// RestRequest. Statuses are not judged here beyond 401 and 5xx: any other one returns normally for
// Request to interpret.
void TJsonConnection::ExecutarRequisicao(plat::RestRequest& RestRequest) {
    const std::shared_ptr<TJsonToken> token = Token();
    if (!token) throw plat::Exception("Token não definido.");
    if (token->timezone_offset().empty()) token->Settimezone_offset(ObterTimezoneOffset());

    const std::unique_ptr<plat::RestClient> client = CreateRestClient();
    RestRequest.SetClient(client.get());
    // The client lives only in this call, so the request must let go of it on each way out.
    // Declared after the client, the guard runs before the client is destroyed.
    const plat::ScopeGuard desanexar([&RestRequest] { RestRequest.SetClient(nullptr); });

    RestRequest.SetAcceptEncoding("gzip");
    RestRequest.AddParameter("servidorPerfil", std::to_string(token->servidor_perfil()),
                             plat::RestParameterKind::pkHTTPHEADER);
    // Must come before MontarUrlBase, which chooses the address by the request's final timeout.
    AjustarTimeout(RestRequest);
    client->SetBaseURL(MontarUrlBase(RestRequest));
    client->SetUseProxy(Servico() == TServidor::servicoRemoto);
    if (token->db() != 0)
        RestRequest.AddParameter("db", std::to_string(token->db()), plat::RestParameterKind::pkHTTPHEADER);

    TAccessToken acesso = token->access_token();
    // Renews ahead of sending only when there is a refresh token. Without one, an expired access
    // token is still sent and an empty one leaves the header out; a 401 then leads to the renewal
    // in the loop.
    if ((acesso.Vazio() || plat::Now() > acesso.FValidoAte) && !token->refresh_token().empty()) {
        acesso = ObterAccessToken();
        token->Setaccess_token(acesso);
    }
    if (!acesso.Vazio()) DefinirAutorizacao(RestRequest, acesso.FAccessToken);

    // Runs once per call, after the headers, address and authorization are in place; the repeats
    // below do not call it again.
    if (OnBeforeRequest) OnBeforeRequest(RestRequest);

    const int tentativas = TentativaRequisicao();
    // i counts repeats after 5xx answers and network failures together, j counts renewals after a
    // 401. With TentativaRequisicao at 3 the waits are 1, 2 and 3 seconds, so at most four sends
    // when no 401 comes in between.
    int i = 0, j = 0;
    for (;;) {
        try {
            RestRequest.Execute();
            // Ends a chain of 401 answers: four of them bring j to 4, and the fifth send stops
            // here. The exception is not a network failure, so the catch below passes it on.
            if (j > 3) throw plat::Exception("Requisições em loop. Talvez falte @RestController e @RequestMapping.");
            const plat::RestResponse* resposta = RestRequest.Response();
            const int status = resposta ? resposta->StatusCode() : 0;
            if (status == 401) {
                // Renewed without a wait and without spending one of the i attempts. A network
                // failure inside ObterAccessToken is caught below and may repeat the loop like a
                // failed send.
                acesso = ObterAccessToken();
                token->Setaccess_token(acesso);
                DefinirAutorizacao(RestRequest, acesso.FAccessToken);
                ++j;
                continue;
            }
            // resposta is not null here, since a missing response gives status 0. When the
            // attempts run out, the 5xx answer is returned as it is, not thrown.
            if (status >= 500 && i < tentativas && !resposta->HasHeader("X-Vorantel-Erro-Codigo") &&
                !plat::WebTransfersAbandoned()) {
                ++i;
                plat::SystemSleeper().Sleep(std::chrono::milliseconds(i * 1000));
                continue;
            }
            return;
        } catch (const std::exception& e) {
            // A bare throw keeps the original exception and its type for the caller.
            if (!TentarNovamente() || !RepeteFalhaDeRede(e) || i >= tentativas) throw;
            ++i;
            plat::SystemSleeper().Sleep(std::chrono::milliseconds(i * 1000));
        }
    }
}

namespace {
// The members of an answer that choose its handler, read by the platform's
// rules; none when the answer is not JSON or cannot hold any of them. Only
// these are read here: the handlers read the answer's document, and an
// answer that needs no handler is left to its caller's own reader.
std::optional<plat::Json> MembrosDeEscolha(const std::string& texto) {
    static const std::vector<std::string> kEscolhas = {"LIS", "TAG", "DET", "MEN"};
    // A cheap look at the text first, so a large answer with none of these names is not parsed at
    // all.
    if (std::none_of(kEscolhas.begin(), kEscolhas.end(),
                     [&texto](const std::string& n) { return plat::JsonMayHaveMember(texto, n); }))
        return std::nullopt;
    return plat::ParseJsonMembers(texto, kEscolhas);
}
}  // namespace

// Returns false without a response or outside 2xx; within 2xx the handler decides, and an answer
// that needs none counts as true. Exceptions from the sending pass through to the caller.
bool TJsonConnection::Request(plat::RestRequest& RestRequest) {
    ValidarEnderecos();
    // Only the main thread touches the screen; the default cursor comes back
    // however the request ends.
    const bool naTela = plat::GetMainThread().isMainThread();
    const plat::ScopeGuard cursor([naTela] {
        if (naTela) DefinirCursorTela(TCursor::crDefault);
    });
    if (naTela) DefinirCursorTela(TCursor::crHourGlass);

    ExecutarRequisicao(RestRequest);
    const plat::RestResponse* resposta = RestRequest.Response();
    if (!resposta) return false;

    bool resultado;
    const int status = resposta->StatusCode();
    if (status >= 200 && status <= 299) {
        // Headers are tested before the body, so the content is read only when neither header is
        // filled in.
        if (!resposta->Header("X-Vorantel-Input-Type").empty()) {
            resultado = TratarInput(RestRequest);
        } else if (!resposta->Header("X-Vorantel-Pergunta-Tag").empty()) {
            resultado = TratarPerguntaCabecalho(RestRequest);
        } else {
            const std::optional<plat::Json> json = MembrosDeEscolha(resposta->Content());
            auto tem = [&json](const char* chave) {
                // A member present but null counts as missing: {"LIS": null, "MEN": "x"} goes to
                // TratarRetorno, not to TratarOpcao.
                return json && json->contains(chave) && !(*json)[chave].is_null();
            };
            if (tem("LIS")) {
                resultado = TratarOpcao(RestRequest);
            } else if (tem("TAG")) {
                // The handler sends again, which replaces the response: a copy.
                const plat::Json objeto = *resposta->JSONValue();
                resultado = TratarPerguntaTag(RestRequest, objeto);
            } else if (tem("DET") || tem("MEN")) {
                resultado = TratarRetorno(RestRequest);
            } else {
                resultado = true;  // also an answer that is not JSON
            }
        }
    } else {
        // The handler's own result is ignored: a status outside 2xx is a failure whatever it
        // returns.
        TratarRetorno(RestRequest);
        resultado = false;
    }
    // Reached after the handlers, but not when there was no response or something threw.
    if (OnSetAfterRequest) OnSetAfterRequest();
    return resultado;
}

namespace {
std::unique_ptr<plat::RestRequest> RequisicaoPacote(const std::string& Pacote, const std::string& Rotina,
                                                    const std::string& Funcao) {
    auto request = std::make_unique<plat::RestRequest>();
    request->SetResource("{rotina}/{funcao}");
    request->AddParameter("rotina", Rotina, plat::RestParameterKind::pkURLSEGMENT);
    request->AddParameter("funcao", Funcao, plat::RestParameterKind::pkURLSEGMENT);
    request->AddBody(TJsonConnection::TratarPacote(Pacote), "application/json");
    request->SetAccept("application/json");
    request->SetMethod(plat::RestRequestMethod::rmPOST);
    return request;
}

void TratarPrimeiroCorpo(plat::RestRequest& request) {
    // The body is changed in place inside the request's parameters; a request without a body is
    // left alone.
    if (plat::RestParameter* corpo = request.Params().FirstOfKind(plat::RestParameterKind::pkREQUESTBODY))
        corpo->value = TJsonConnection::TratarPacote(corpo->value);
}
}  // namespace

namespace {
// The packet sent; its answer's text handed to the caller and, when asked
// for, its JSON value (read from the text before the text is handed over)
// and its status.
bool RequisitarPacote(TJsonConnection& conexao, const std::string& Pacote, const std::string& Rotina,
                      const std::string& Funcao, std::string& Retorno, std::optional<plat::Json>* RetornoJson,
                      int* Status = nullptr) {
    // The request is local, so its response can be emptied into the caller's variables without a
    // copy. If Request throws, those variables keep their earlier values.
    const std::unique_ptr<plat::RestRequest> request = RequisicaoPacote(Pacote, Rotina, Funcao);
    const bool resultado = conexao.Request(*request);
    plat::RestResponse* resposta = request->Response();
    if (RetornoJson) *RetornoJson = resposta ? resposta->TakeJSONValue() : std::nullopt;
    if (Status) *Status = resposta ? resposta->StatusCode() : 0;
    Retorno = resposta ? resposta->TakeContent() : std::string();
    return resultado;
}
}  // namespace

bool TJsonConnection::Requisitar(const std::string& Pacote, const std::string& Rotina, const std::string& Funcao,
                                 std::string& Retorno) {
    return RequisitarPacote(*this, Pacote, Rotina, Funcao, Retorno, nullptr);
}

bool TJsonConnection::Requisitar(const std::string& Pacote, const std::string& Rotina, const std::string& Funcao,
                                 std::string& Retorno, std::optional<plat::Json>& RetornoJson) {
    return RequisitarPacote(*this, Pacote, Rotina, Funcao, Retorno, &RetornoJson);
}

bool TJsonConnection::Requisitar(const std::string& Pacote, const std::string& Rotina, const std::string& Funcao,
                                 std::string& Retorno, int& Status) {
    return RequisitarPacote(*this, Pacote, Rotina, Funcao, Retorno, nullptr, &Status);
}

bool TJsonConnection::Requisitar(plat::RestRequest& RestRequest) {
    TratarPrimeiroCorpo(RestRequest);
    return Request(RestRequest);
}

// The request is held by plain address, so the caller must keep it alive until AoCompletar has
// run; capturing a shared pointer to it in AoCompletar does that.
void TJsonConnection::RequestAsync(plat::RestRequest& RestRequest, std::function<void(bool)> AoCompletar) {
    // Checked on the calling thread, where the exception reaches the caller; on the worker it
    // would be reduced to a false result.
    ValidarEnderecos();
    IniciarAssincrono();
    try {
        std::thread([this, request = &RestRequest, AoCompletar = std::move(AoCompletar)]() mutable {
            bool resultado = false;
            try {
                resultado = Request(*request);
            } catch (...) {
                // The caller hears only the result.
            }
            // Must come before runSync. A main thread waiting in the destructor could not run the
            // completion, and each would wait for the other. From here on the connection may
            // already be gone.
            FinalizarAssincrono();
            try {
                plat::GetMainThread().runSync([&] {
                    if (AoCompletar) AoCompletar(resultado);
                });
            } catch (const std::exception& e) {
                GravarLog(
                    LinhaLogMascarada("TJsonConnection - RequestAsync - " + plat::ClassNameOf(e) + ": ", e.what()),
                    true);
            }
            AoCompletar = nullptr;  // released here, on this thread, before it ends
        }).detach();
    } catch (...) {
        // The thread could not be started, so nobody else will lower the count and the destructor
        // would wait forever.
        FinalizarAssincrono();
        throw;
    }
}

void TJsonConnection::RequisitarAsync(const std::string& Pacote, const std::string& Rotina, const std::string& Funcao,
                                      std::function<void(bool, const std::string&)> FnRetorno) {
    std::shared_ptr<plat::RestRequest> request = RequisicaoPacote(Pacote, Rotina, Funcao);
    // Taken before the call because the order in which arguments are evaluated is not fixed: the
    // move into the lambda could empty the pointer first. The lambda then owns the request until
    // the completion is released.
    plat::RestRequest& r = *request;
    RequestAsync(r, [request = std::move(request), FnRetorno = std::move(FnRetorno)](bool resultado) {
        const std::string retorno = request->Response() ? request->Response()->Content() : std::string();
        if (FnRetorno) FnRetorno(resultado, retorno);
    });
}

void TJsonConnection::RequisitarAsync(plat::RestRequest& RestRequest, std::function<void(bool)> AoCompletar) {
    // The body is cleaned on the calling thread, before the worker starts to read the request.
    TratarPrimeiroCorpo(RestRequest);
    RequestAsync(RestRequest, std::move(AoCompletar));
}
