#pragma once
// The transport of the maker's JSON web services. A caller hands it a packet
// (JSON text, routine and function) or a request it built; the connection
// picks the service address, adds the headers the services require
// (compression, server profile, database, bearer access token), sends with
// the REST client, renews the access token and repeats the send when the
// answer or the network calls for it, and then reads the answer for the
// server's own requests to the caller (input, questions, options, messages,
// errors).
//
// Threads: Request may run on any thread, also several at once on one
// connection (the asynchronous forms); the addresses, the lookup flags and
// the token reference sit behind the connection's lock, the token's fields
// behind the token's. Only the main thread touches the screen cursor, and the
// question boxes open on the thread that runs the request. Pauses between
// repeats go through plat::SystemSleeper().
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "jsonrest/JsonToken.h"
#include "platform/Dialogs.h"
#include "platform/Json.h"

namespace plat {
class RestClient;
class RestRequest;
}  // namespace plat

enum class TServidor { servicoLocal, servicoRemoto };

struct TMetrica {
    int64_t TempoGastoTransporte = 0;
    int64_t TempoGastoProcessamento = 0;
};

using TSetErro = std::function<void(const std::string& Mensagem, int Retorno)>;
using TSetOpcao = std::function<void(std::string& Pacote, const std::string& LastRequest, bool& Confirmado)>;
using TOnBeforeRequest = std::function<void(plat::RestRequest& RestRequest)>;
using TSetOnAfterRequest = std::function<void()>;
using TSetMetrica = std::function<void(const TMetrica& Metrica)>;
using TSetInput = std::function<void(plat::RestRequest& RestRequest, bool& Confirmado)>;

// The screen cursor of a desktop program; the service has none, so the hook
// does nothing unless a window installs one.
enum class TCursor { crDefault, crHourGlass };
void SetCursorTela(std::function<void(TCursor)> hook);
// Sets the cursor through the installed hook (nothing without one).
void DefinirCursorTela(TCursor cursor);

// The caption of the question boxes (the header question's with its accents,
// the tag question's without).
inline constexpr const char* kCaptionPerguntaCabecalho = "Moskari Automação";
inline constexpr const char* kCaptionPerguntaTag = "Moskari Automacao";
// Yes/No/Cancel, question icon, top-most.
inline constexpr uint32_t kFlagsPerguntaPadrao = 262179;

// The answer a question box's button gives the server: OK "OK", Abort
// "ABORT", Retry "RETRY", Ignore "IGNORE", Yes "S", No "N", any other button
// the empty text; Cancel none (the question ends without a repeat).
std::optional<std::string> TextoDaResposta(plat::DialogResult botao);
// What a box shows of a server's question: the text as it came on a screen;
// in the log, where nobody answers, one line with its secret members masked
// and a long text cut as the answers' lines are.
std::string TextoDaPergunta(const plat::Dialogs& dialogs, const std::string& texto);

class TJsonConnection {
public:
    TJsonConnection();
    // Waits for the pipeline part of asynchronous requests still running on
    // this connection (their completions no longer need it).
    ~TJsonConnection();
    TJsonConnection(const TJsonConnection&) = delete;
    TJsonConnection& operator=(const TJsonConnection&) = delete;

    std::string Name() const;
    void SetName(const std::string& v);
    std::string Servidor() const;
    void SetServidor(const std::string& v);
    std::string ServidorCloudFront() const;
    void SetServidorCloudFront(const std::string& v);
    std::string Local() const;
    void SetLocal(const std::string& v);
    // The session token; the writer only stores the reference. Never null
    // after construction unless a caller stores null.
    std::shared_ptr<TJsonToken> Token() const;
    void SetToken(std::shared_ptr<TJsonToken> v);
    TServidor Servico() const;
    void SetServico(TServidor v);
    bool TentarNovamente() const;
    void SetTentarNovamente(bool v);
    int ReadTimeout() const;  // seconds
    void SetReadTimeout(int v);
    int TentativaRequisicao() const;
    void SetTentativaRequisicao(int v);

    // Events: assign before the first request.
    TSetErro OnSetErro;
    TSetOpcao OnSetOpcao;
    TOnBeforeRequest OnBeforeRequest;
    TSetOnAfterRequest OnSetAfterRequest;
    TSetMetrica OnSetMetrica;
    TSetInput OnSetInput;

    // Sends a prepared request through the whole pipeline; true when the
    // answer counts as a success. The request stays the caller's and keeps
    // its response.
    bool Request(plat::RestRequest& RestRequest);
    // Packet form: POST of the cleaned packet to "{rotina}/{funcao}";
    // Retorno receives the answer text (empty without a response; unchanged
    // when the send raises).
    bool Requisitar(const std::string& Pacote, const std::string& Rotina, const std::string& Funcao,
                    std::string& Retorno);
    // The same, with the answer as the response parsed it (none when it is
    // not JSON, or without a response): a caller that reads the answer's
    // JSON does not parse its text again.
    bool Requisitar(const std::string& Pacote, const std::string& Rotina, const std::string& Funcao,
                    std::string& Retorno, std::optional<plat::Json>& RetornoJson);
    // The same, with the answer's HTTP status (unchanged when the send
    // raises, 0 without a response), for a caller that reads the text with
    // a reader of its own.
    bool Requisitar(const std::string& Pacote, const std::string& Rotina, const std::string& Funcao,
                    std::string& Retorno, int& Status);
    // Request form: cleans the first body parameter, then Request.
    bool Requisitar(plat::RestRequest& RestRequest);

    // The same on a background thread; the completion runs on the main
    // thread (plat::GetMainThread().runSync) with the result. Missing
    // addresses raise here, before anything starts; everything the pipeline
    // raises on the background thread is swallowed (the result is false).
    // The request of the request forms must live until AoCompletar ran.
    void RequestAsync(plat::RestRequest& RestRequest, std::function<void(bool)> AoCompletar);
    void RequisitarAsync(const std::string& Pacote, const std::string& Rotina, const std::string& Funcao,
                         std::function<void(bool, const std::string&)> FnRetorno);
    void RequisitarAsync(plat::RestRequest& RestRequest, std::function<void(bool)> AoCompletar);

    // The packet without pairs whose value is an empty string, at any depth;
    // "{}", "[]", text that is not JSON and scalars come back unchanged.
    static std::string TratarPacote(const std::string& Pacote);
    static void TratarPacoteJSONObject(plat::Json& JSON);
    static void TratarPacoteJSONArray(plat::Json& JSON);

    // A new REST client for one send: answers of 500 and above come back as
    // answers, no fallback charset.
    std::unique_ptr<plat::RestClient> CreateRestClient() const;

    // A new access token for the connection's token (form member "code" =
    // the token JSON). Raises plat::Exception: "Token não definido.", a
    // non-200 with the answer's content (secret members masked), "Resposta
    // sem access_token." when 200 answers lacked it (or held a control
    // character in it) 1 + TentativaRequisicao times in a row.
    TAccessToken ObterAccessToken();
    // The local offset from UTC now, in minutes (negative west of Greenwich).
    static int ObterBiasFusoHorario();
    // That offset as sign and four digits, "-0300", "+0000", "+0530".
    static std::string ObterTimezoneOffset();

    // The answer handling and the question handlers. Each takes the request
    // whose answer it handles; the handlers give the result of the repeated
    // Request, or false when they do not repeat it.
    bool TratarRetorno(plat::RestRequest& RestRequest);
    bool TratarOpcao(plat::RestRequest& RestRequest);
    bool TratarInput(plat::RestRequest& RestRequest);
    bool TratarPerguntaCabecalho(plat::RestRequest& RestRequest);
    bool TratarPerguntaTag(plat::RestRequest& RestRequest, const plat::Json& Resposta);

    // Pipeline steps, public for the tests that pin them.
    void AjustarTimeout(plat::RestRequest& RestRequest) const;
    std::string MontarUrlBase(const plat::RestRequest& RestRequest);
    // Whether the host text of the URL resolves to an address that is not
    // the null one. The host text is the URL with its schemes removed, then
    // everything from its last ':' on, then one final '/': a path with no
    // port before it stays, so such a URL never resolves (and the connection
    // turns to the contingency address). An empty host gives false. The
    // lookup is bounded (plat::LookupHost): a resolver that does not answer
    // in time gives false; a stop or the calling thread's deadline throws,
    // and MontarUrlBase then records nothing.
    static bool DnsResolvivel(const std::string& Url);
    void ExecutarRequisicao(plat::RestRequest& RestRequest);
    static std::string ObterCorpoRequisicao(const plat::RestRequest& RestRequest);

private:
    void ValidarEnderecos() const;
    void IniciarAssincrono();
    void FinalizarAssincrono();

    mutable std::mutex mutex_;
    std::string Name_;
    std::string Servidor_;
    std::string ServidorCloudFront_;
    std::string Local_;
    std::shared_ptr<TJsonToken> Token_;
    TServidor Servico_ = TServidor::servicoLocal;
    bool TentarNovamente_ = true;
    int ReadTimeout_ = 179;
    int TentativaRequisicao_ = 3;
    bool VerificadoDnsRemoto = false;
    bool DnsRemotoResolvivel = false;

    std::condition_variable assincronosFim_;
    int assincronos_ = 0;
};
