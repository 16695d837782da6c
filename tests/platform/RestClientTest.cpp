// The REST client over real HTTP on loopback: the simulated web service
// records what arrived, the file server answers fixed bodies.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>

#include "WebServiceSim.h"
#include "platform/Exceptions.h"
#include "platform/RestClient.h"
#include "support/FileServer.h"

namespace {

using plat::RestClient;
using plat::RestParameterKind;
using plat::RestRequest;
using plat::RestRequestMethod;

// A loopback port nobody listens on.
int ClosedPort() {
    // Port 0 in the zeroed address makes the system choose a free port, which getsockname reads
    // back. The socket never listens and is closed before the number is returned, so a connection
    // to it is refused.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    close(fd);
    return ntohs(a.sin_port);
}

// Accepts one connection on a free loopback port, keeps the request's bytes
// up to the end of its headers and answers 200 with an empty body.
class RawListener {
public:
    // Binding and listening are done before the thread starts, so a client may connect as soon as
    // the constructor returns; the connection waits in the backlog until accept takes it.
    RawListener() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd_, 1);
        socklen_t n = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] {
            int c = accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            char buf[4096];
            // The blank line that ends the headers can be split between two reads, so the search
            // covers all the bytes gathered so far. A closed connection or a read error ends the
            // loop with what has arrived.
            while (received_.find("\r\n\r\n") == std::string::npos) {
                ssize_t got = read(c, buf, sizeof buf);
                if (got <= 0) break;
                received_.append(buf, static_cast<size_t>(got));
            }
            // A length of 0 tells the client that no body follows. The write leaves out the
            // literal's terminating null byte.
            const char answer[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            (void)!write(c, answer, sizeof answer - 1);
            close(c);
        });
    }
    ~RawListener() {
        // Shutting the socket down wakes an accept still waiting because no client came; it then
        // fails and the thread returns. The descriptor is closed after the join, so the thread
        // never works on a closed one.
        shutdown(fd_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        close(fd_);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    // Once the request was answered.
    const std::string& Received() {
        // Joining makes the thread's writes to received_ visible here without a lock. It waits for
        // a connection, so the request must be under way or done before this is called. A second
        // call skips the join.
        if (thread_.joinable()) thread_.join();
        return received_;
    }

private:
    int fd_ = -1;
    int port_ = 0;
    std::string received_;
    std::thread thread_;
};

// A rule value in double quotes.
std::string Quoted(const std::string& text) {
    // The text {"a":1} becomes "{\"a\":1}". Backslashes are escaped as well, so one that belongs
    // to the text is not read as the start of an escape.
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

class RestClientTest : public ::testing::Test {
protected:
    // Must stay before client_, whose initializer asks the running simulator for its address.
    wssim::WebServiceSim sim_{wssim::Options{}};
    RestClient client_{sim_.BaseUrl()};

    // Gives the one request the simulator has recorded. Any other count fails the test, and with
    // none an empty object is returned, so that back() is not called on an empty vector. Tests
    // that send several requests clear the record between them.
    nlohmann::json Only() {
        auto r = sim_.Requests();
        EXPECT_EQ(r.size(), 1u);
        return r.empty() ? nlohmann::json::object() : r.back();
    }
};

TEST(RestDefaults, AsTheWebServiceCodeExpectsThem) {
    RestClient client;
    EXPECT_TRUE(client.RaiseExceptionOn500());
    EXPECT_EQ(client.FallbackCharsetEncoding(), "UTF-8");
    EXPECT_FALSE(client.UseProxy());
    RestRequest req;
    EXPECT_EQ(req.Timeout(), 30000);
    EXPECT_EQ(req.Tag(), 0);
    EXPECT_EQ(req.Method(), RestRequestMethod::rmGET);
    EXPECT_EQ(req.AcceptEncoding(), "");
    EXPECT_EQ(req.Response(), nullptr);
    // The second body replaces the first along with its content type, so the request still holds a
    // single parameter.
    req.AddBody("{\"a\":1}");
    req.AddBody("[]", "text/plain");
    EXPECT_EQ(req.Params().Count(), 1u);
    EXPECT_EQ(req.Body(), "[]");
    EXPECT_EQ(req.Params().FirstOfKind(RestParameterKind::pkREQUESTBODY)->contentType, "text/plain");
    // The mixed spellings show that the name is compared without regard to case.
    for (const char* name : {"accept", "Content-Type", "HOST", "User-Agent", "Content-Length", "Accept-Encoding"})
        EXPECT_TRUE(plat::IsRestManagedHeader(name)) << name;
    EXPECT_FALSE(plat::IsRestManagedHeader("X-Vorantel-Resposta"));
}

TEST(RestUrl, BaseAndResourceJoinedByExactlyOneSlash) {
    struct Case {
        const char* base;
        const char* resource;
        const char* url;
    } cases[] = {
        {"http://h:1/", "a/b", "http://h:1/a/b"},     {"http://h:1", "a/b", "http://h:1/a/b"},
        {"http://h:1/", "/a/b", "http://h:1/a/b"},    {"http://h:1//", "//a", "http://h:1/a"},
        {"http://h:1/api/", "x", "http://h:1/api/x"}, {"http://h:1/api", "x/", "http://h:1/api/x/"},
        {"http://h:1/", "", "http://h:1/"},           {"http://h:1", "", "http://h:1"},
    };
    for (const auto& c : cases) EXPECT_EQ(plat::JoinUrl(c.base, c.resource), c.url) << c.base << " + " << c.resource;
}

TEST_F(RestClientTest, UrlSegmentsArePercentEncoded) {
    RestRequest req(&client_);
    req.SetMethod(RestRequestMethod::rmPOST);
    req.SetResource("{rotina}/{funcao}");
    req.AddParameter("rotina", "MOSKARI_PDV", RestParameterKind::pkURLSEGMENT);
    // Each of these would change the URL if sent as it is: the slash would add a segment, the
    // question mark would begin a query and the percent sign an escape. The é is two bytes in
    // UTF-8 and so becomes two escapes, %C3%A9.
    req.AddParameter("funcao", "a b/c?d%é", RestParameterKind::pkURLSEGMENT);
    req.AddBody("{}");
    req.Execute();
    auto r = Only();
    // The target is the path as it stood on the wire; the path below it is the simulator's decoded
    // view, which must give back the original values.
    EXPECT_EQ(r["target"], "/MOSKARI_PDV/a%20b%2Fc%3Fd%25%C3%A9");
    EXPECT_EQ(r["path"], "/MOSKARI_PDV/a b/c?d%é");
    EXPECT_EQ(req.Response()->FullRequestURI(), sim_.BaseUrl() + "MOSKARI_PDV/a%20b%2Fc%3Fd%25%C3%A9");
}

TEST_F(RestClientTest, UnknownSegmentIsRefusedBeforeSending) {
    RestRequest req(&client_);
    // No value is given for {rotina}. The empty record afterwards shows that the error came before
    // anything was sent.
    req.SetResource("{rotina}/x");
    EXPECT_THROW(req.Execute(), plat::ERESTException);
    EXPECT_TRUE(sim_.Requests().empty());
}

// GET and DELETE carry GET-or-POST values in the query; a POST without body
// sends them as a form; a POST with a body keeps the body and puts them in the query.
TEST_F(RestClientTest, GetOrPostParametersGoToQueryOrFormBody) {
    struct Case {
        RestRequestMethod method;
        bool body;
        const char* query;
        const char* sentBody;
        const char* contentType;
    } cases[] = {
        {RestRequestMethod::rmGET, false, "a=1&b=x%20y%26z", "", ""},
        {RestRequestMethod::rmDELETE, false, "a=1&b=x%20y%26z", "", ""},
        {RestRequestMethod::rmPOST, false, "", "a=1&b=x%20y%26z", "application/x-www-form-urlencoded"},
        {RestRequestMethod::rmPOST, true, "a=1&b=x%20y%26z", "{\"k\":1}", "application/json"},
    };
    for (const auto& c : cases) {
        // Only() expects exactly one request, so those of the earlier cases have to go first.
        sim_.ClearRequests();
        RestRequest req(&client_);
        req.SetMethod(c.method);
        req.SetResource("p");
        // No kind is given, which makes these GET-or-POST parameters. The value "x y&z" needs
        // escaping in both places, or its ampersand would begin another parameter.
        req.AddParameter("a", "1");
        req.AddParameter("b", "x y&z");
        if (c.body) req.AddBody("{\"k\":1}");
        req.Execute();
        auto r = Only();
        SCOPED_TRACE(plat::RestMethodName(c.method));
        EXPECT_EQ(r["method"], plat::RestMethodName(c.method));
        EXPECT_EQ(r["query"], c.query);
        EXPECT_EQ(r["body"], c.sentBody);
        // A request without the header reads as an empty string, which is what GET and DELETE
        // expect.
        EXPECT_EQ(r["headers"].value("Content-Type", ""), c.contentType);
    }
}

// The header lines exactly as sent (the server library decodes escapes in
// header values, so a raw listener reads them).
TEST(RestHeaders, AddedOrReplacedByNameAndEncodedUnlessAsked) {
    RawListener raw;
    RestClient client(raw.Url());
    RestRequest req(&client);
    req.SetResource("h");
    req.SetAccept("application/json");
    req.AddParameter("X-Um", "primeiro", RestParameterKind::pkHTTPHEADER);
    // Same name in another case: it takes the place of the first one, and the line goes out with
    // the new spelling.
    req.AddParameter("x-um", "segundo", RestParameterKind::pkHTTPHEADER);
    req.AddParameter("X-Cod", "a b", RestParameterKind::pkHTTPHEADER);
    // The last argument asks for the value to be sent unencoded. Without it the blanks would
    // become %20, as they do for X-Cod, and the credentials would no longer read as a scheme and a
    // token.
    req.AddAuthParameter("Authorization", "Bearer a.b c", RestParameterKind::pkHTTPHEADER, true);
    req.Execute();
    const std::string sent = raw.Received();
    // The leading line break ties the match to the start of a header line, and the trailing one to
    // its end.
    EXPECT_NE(sent.find("\r\nx-um: segundo\r\n"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("primeiro"), std::string::npos) << sent;
    EXPECT_NE(sent.find("\r\nX-Cod: a%20b\r\n"), std::string::npos) << sent;
    EXPECT_NE(sent.find("\r\nAuthorization: Bearer a.b c\r\n"), std::string::npos) << sent;
    EXPECT_NE(sent.find("\r\nAccept: application/json\r\n"), std::string::npos) << sent;
    // The replaced X-Um counts once, with X-Cod and Authorization beside it; the Accept value is
    // kept outside the parameters.
    EXPECT_EQ(req.Params().Count(), 3u);
}

TEST_F(RestClientTest, HeaderThatWouldSplitTheRequestIsRefused) {
    // A line break in the value would begin a second header. A blank, a colon or nothing at all in
    // the name would leave a header line that cannot be read back as name and value.
    for (auto [name, value] :
         {std::pair<std::string, std::string>{"X-A", "v\r\nX-B: injetado"}, {"X A", "v"}, {"X:A", "v"}, {"", "v"}}) {
        RestRequest req(&client_);
        // Sent unencoded on purpose: percent-encoding would turn the line break into harmless text
        // before the check could see it.
        req.AddParameter(name, value, RestParameterKind::pkHTTPHEADER, true);
        EXPECT_THROW(req.Execute(), plat::ERESTException) << name;
    }
    EXPECT_TRUE(sim_.Requests().empty());
}

TEST_F(RestClientTest, ResponseStaysWithTheRequestAfterTheClientIsFreed) {
    // Declared outside the block, so it outlives the client that serves it.
    RestRequest req;
    {
        auto client = std::make_unique<RestClient>(sim_.BaseUrl());
        sim_.AddRule(R"(path=/r status=201 body="{\"RET\":0}" header.X-Vorantel-Teste=1)");
        req.SetClient(client.get());
        req.SetResource("r");
        req.Execute();
    }
    // Destroying the client clears the request's pointer to it, while the response remains the
    // request's own. Running the request again then raises an error instead of using a dead
    // client.
    EXPECT_EQ(req.Client(), nullptr);
    ASSERT_NE(req.Response(), nullptr);
    EXPECT_EQ(req.Response()->StatusCode(), 201);
    EXPECT_EQ(req.Response()->Content(), "{\"RET\":0}");
    // Response headers are found without regard to case.
    EXPECT_EQ(req.Response()->Header("x-vorantel-teste"), "1");
    ASSERT_NE(req.Response()->JSONValue(), nullptr);
    EXPECT_EQ((*req.Response()->JSONValue())["RET"], 0);
    EXPECT_THROW(req.Execute(), plat::ERESTException);  // no client any more
}

TEST_F(RestClientTest, OnlyJsonContentHasAJsonValue) {
    struct Case {
        const char* body;
        bool json;
    } cases[] = {
        {"texto simples", false}, {"", false}, {"{\"a\":", false}, {"[1,{\"MEN\":\"x\"}]", true}, {"{\"a\":1}", true}};
    for (const auto& c : cases) {
        sim_.ClearRules();
        // All bodies are served as text/plain, so whether there is a JSON value depends on the
        // content and not on the declared type. A truncated object such as {"a": gives null and no
        // exception.
        sim_.AddRule(std::string("path=/j type=text/plain body=") + Quoted(c.body));
        RestRequest req(&client_);
        req.SetResource("j");
        req.Execute();
        EXPECT_EQ(req.Response()->Content(), c.body);
        EXPECT_EQ(req.Response()->JSONValue() != nullptr, c.json) << c.body;
    }
}

TEST_F(RestClientTest, StatusOf500RaisesOnlyWhenTheClientAsks) {
    sim_.AddRule("path=/e status=503 body=fora");
    RestRequest req(&client_);
    req.SetResource("e");
    // The response is stored before the exception leaves Execute, so a caller that catches it can
    // still read the status. Transport failures differ: there the response stays null. The 503
    // shows that the switch is not limited to status 500 itself.
    EXPECT_THROW(req.Execute(), plat::ERESTException);
    ASSERT_NE(req.Response(), nullptr);
    EXPECT_EQ(req.Response()->StatusCode(), 503);
    // The same request object is run again, and its answer replaces the earlier one.
    client_.SetRaiseExceptionOn500(false);
    EXPECT_NO_THROW(req.Execute());
    EXPECT_EQ(req.Response()->Content(), "fora");
}

// The time-out is long enough that only a fault keeps the request from going
// out before it: a busy machine still sends it in time. A small body leaves
// with the headers, a large one after them.
TEST_F(RestClientTest, TimeoutAfterSendIsTheReceiveError) {
    // The service takes the request and never answers, so the time-out falls in the receiving
    // phase.
    sim_.AddRule("path=/lento answer=hang");
    // The second body is 1 MiB of letters plus 8 characters of JSON around them.
    for (const std::string& body : {std::string("{\"x\":1}"), "{\"x\":\"" + std::string(1 << 20, 'a') + "\"}"}) {
        sim_.ClearRequests();
        RestRequest req(&client_);
        req.SetMethod(RestRequestMethod::rmPOST);
        req.SetResource("lento");
        req.AddBody(body);
        req.SetTimeout(5000);
        try {
            req.Execute();
            ADD_FAILURE() << "no error";
        } catch (const plat::ERESTException& e) {
            // The class name is compared exactly because the handler would also accept a derived
            // class.
            EXPECT_EQ(e.className(), "ERESTException");
            // Searching backwards from position 0 finds the text only at the very start, so this
            // is a prefix check.
            EXPECT_EQ(e.message().rfind("Error receiving data: (12002) ", 0), 0u) << e.message();
        }
        EXPECT_EQ(req.Response(), nullptr);
        // One recorded request shows both that it arrived and that the time-out did not cause a
        // second attempt.
        EXPECT_EQ(sim_.Requests().size(), 1u);
    }
}

// Every other transport failure is the HTTP client's error, never the
// receive time-out: a refused connection, a connection dropped before the
// answer, a time-out before the request went out (a listener that never
// completes the TLS handshake). Only that listener needs the time-out to
// strike; the others end on the simulator's act, however late it comes.
TEST(RestTransportErrors, OtherFailuresAreHttpClientErrors) {
    wssim::WebServiceSim sim{wssim::Options{}};
    sim.AddRule("path=/fecha answer=close");
    sim.AddRule("path=/reset answer=reset");
    // This socket listens but never accepts. The system completes the TCP connection from the
    // backlog, and the client then waits for a TLS answer that does not come. The request itself
    // has not gone out at that point, which is why the expected message speaks of sending.
    int silent = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(silent, 4), 0);
    socklen_t n = sizeof a;
    getsockname(silent, reinterpret_cast<sockaddr*>(&a), &n);
    const std::string silentUrl = "https://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/";

    struct Case {
        std::string base, resource, mentions;
        int timeoutMs;
    } cases[] = {
        {"http://127.0.0.1:" + std::to_string(ClosedPort()) + "/", "x", "Error sending data: ", 120000},
        {sim.BaseUrl(), "fecha", "Error receiving data: ", 120000},
        {sim.BaseUrl(), "reset", "Error receiving data: ", 120000},
        {silentUrl, "x", "Error sending data: ", 500},
    };
    // Each case gets its own client and request, so no response or connection state is carried
    // from one failure to the next.
    for (const auto& c : cases) {
        RestClient client(c.base);
        RestRequest req(&client);
        req.SetResource(c.resource);
        req.SetTimeout(c.timeoutMs);
        try {
            req.Execute();
            ADD_FAILURE() << c.base << c.resource << ": no error";
        } catch (const plat::ENetHTTPClientException& e) {
            EXPECT_EQ(e.className(), "ENetHTTPClientException");
            EXPECT_EQ(e.message().rfind(c.mentions, 0), 0u) << e.message();
            // The number belongs to the receive time-out of the test above; callers can tell the
            // two kinds of failure apart by the class and by this mark.
            EXPECT_EQ(e.message().find("(12002)"), std::string::npos) << e.message();
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.base << c.resource << ": " << plat::ClassNameOf(e) << " " << e.what();
        }
        EXPECT_EQ(req.Response(), nullptr);
    }
    // Closed after the loop, since closing it earlier would turn the last case into a refused
    // connection.
    close(silent);
}

TEST(RestAnswers, GzipAnswerIsDecompressed) {
    testsupport::FileServer files;
    // A long run of one letter compresses very well, so the bytes sent are far fewer than the text
    // that must come back.
    std::string json = "{\"dados\":\"" + std::string(100000, 'a') + "\"}";
    files.Put("/z", 200, json, "application/json");
    RestClient client(files.Url("/"));
    RestRequest req(&client);
    req.SetResource("z");
    req.SetAcceptEncoding("gzip");
    req.Execute();
    // The header value is still reported although the content has already been decompressed.
    EXPECT_EQ(req.Response()->ContentEncoding(), "gzip");
    EXPECT_EQ(req.Response()->Content(), json);
    ASSERT_NE(req.Response()->JSONValue(), nullptr);
}

// The limit counts decompressed bytes: a small gzip answer that unpacks to
// more than 16 MiB is refused as a transport error, as is a plain one.
TEST(RestAnswers, AnswerOver16MiBIsRefused) {
    testsupport::FileServer files;
    // The limit is inclusive: a body of exactly 16777216 bytes is accepted, and one byte more is
    // refused.
    files.Put("/limite", 200, std::string(plat::kRestMaxBodyBytes, 'a'), "text/plain");
    files.Put("/grande", 200, std::string(plat::kRestMaxBodyBytes + 1, 'a'), "text/plain");
    RestClient client(files.Url("/"));
    // Both forms go through the same two sizes, since the compressed answer is small on the wire
    // and passes the limit only while it is being unpacked.
    for (const char* encoding : {"gzip", ""}) {
        RestRequest ok(&client);
        ok.SetResource("limite");
        ok.SetAcceptEncoding(encoding);
        ok.Execute();
        EXPECT_EQ(ok.Response()->Content().size(), plat::kRestMaxBodyBytes);
        RestRequest big(&client);
        big.SetResource("grande");
        big.SetAcceptEncoding(encoding);
        try {
            big.Execute();
            ADD_FAILURE() << encoding << ": no error";
        } catch (const plat::EHttpTransportError& e) {
            // Refused while it was being received.
            EXPECT_EQ(e.message(), "Error receiving data: Resposta maior que o limite de 16777216 bytes") << encoding;
            EXPECT_TRUE(plat::IsUnrepeatableHttpFailure(e));
        }
        // No partial body is kept: the request has no response after the refusal.
        EXPECT_EQ(big.Response(), nullptr);
    }
}

TEST(RestAnswers, RedirectIsAnAnswerNotFollowed) {
    testsupport::FileServer files;
    files.Put("/destino", "conteudo");
    files.Redirect("/origem", "/destino");
    RestClient client(files.Url("/"));
    RestRequest req(&client);
    req.SetResource("origem");
    req.Execute();
    // The caller gets the 302 itself, and the zero hits on the target prove that no second request
    // was made.
    EXPECT_EQ(req.Response()->StatusCode(), 302);
    EXPECT_EQ(files.Hits("/destino"), 0);
}

TEST(RestAnswers, ContentIsDecodedByCharset) {
    testsupport::FileServer files;
    // In ISO-8859-1 the bytes E7 and E3 are ç and ã. Content gives them as UTF-8 text, while
    // RawBytes keeps them as they came.
    files.Put("/latin", 200, "a\xE7\xE3o", "text/plain; charset=ISO-8859-1");
    files.Put("/semcharset", 200, "a\xE7\xE3o", "text/plain");
    RestClient client(files.Url("/"));
    RestRequest req(&client);
    req.SetResource("latin");
    req.Execute();
    EXPECT_EQ(req.Response()->Content(), "ação");
    EXPECT_EQ(req.Response()->RawBytes(), "a\xE7\xE3o");
    req.SetResource("semcharset");
    // The second answer names no charset, so the client's fallback decides how it is read.
    // Windows-1252 has the same two letters at these bytes; an empty fallback leaves the bytes
    // undecoded.
    client.SetFallbackCharsetEncoding("windows-1252");
    req.Execute();
    EXPECT_EQ(req.Response()->Content(), "ação");
    client.SetFallbackCharsetEncoding("");
    req.Execute();
    EXPECT_EQ(req.Response()->Content(), "a\xE7\xE3o");
}

}  // namespace

// A request that never gets its answer: the thread's deadline abandons it and
// refuses the next one; a stop of the web transfers ends the one in progress.
// Neither is repeatable. Only a fault reaches the requests' own time-out.
TEST(RestGivingUp, DeadlineAndStopEndTheRequestInProgress) {
    wssim::WebServiceSim sim{wssim::Options{}};
    sim.AddRule("path=/pendura answer=hang");
    RestClient client(sim.BaseUrl());
    // Runs one request against the hanging path and returns its error message. A run without an
    // error returns a marker text, so the comparison in the caller fails and shows what happened.
    // The time-out of ten minutes is there so that the deadline or the stop ends the request
    // first.
    auto falha = [&] {
        RestRequest req(&client);
        req.SetResource("pendura");
        req.SetTimeout(600000);
        try {
            req.Execute();
        } catch (const plat::EHttpTransportError& e) {
            EXPECT_TRUE(e.Abandoned());
            EXPECT_TRUE(plat::IsUnrepeatableHttpFailure(e));
            return e.message();
        }
        return std::string("<no error>");
    };
    {
        // The deadline holds for this thread while the object lives. The first request uses it up,
        // so the next one is refused before it is sent; leaving the block lifts it, as the check
        // after it shows.
        plat::HttpDeadline prazo(std::chrono::milliseconds(300));
        // Sent or not yet, on a busy machine: given up at the deadline.
        const std::string primeira = falha();
        EXPECT_TRUE(primeira.ends_with(" data: Prazo da requisição esgotado")) << primeira;
        EXPECT_EQ(falha(), "Error sending data: Prazo da requisição esgotado");
        EXPECT_TRUE(plat::WebTransfersAbandoned());
    }
    EXPECT_FALSE(plat::WebTransfersAbandoned());
    // Either 0 or 1, depending on whether the first request got out before the deadline. Later
    // checks count from this number and so do not depend on it.
    const size_t antes = sim.Requests("/pendura").size();
    EXPECT_LE(antes, 1u);

    // Stopped once the service holds the request. The count is taken before
    // the thread starts: a thread that starts late would otherwise count the
    // request already held and wait for one that never comes.
    const size_t vistos = sim.Requests().size();
    std::thread parar([&sim, vistos] {
        if (sim.WaitForRequests(vistos + 1, 600000)) plat::StopWebTransfers();
    });
    // The message speaks of receiving because the stop comes after the service has recorded the
    // request.
    EXPECT_EQ(falha(), "Error receiving data: Transferência interrompida: o serviço está parando");
    parar.join();
    // The stop outlasts the transfer it ended: a new request is refused before sending, and the
    // count below grows by one, not two.
    EXPECT_EQ(falha(), "Error sending data: Transferência interrompida: o serviço está parando");
    EXPECT_EQ(sim.Requests("/pendura").size(), antes + 1);
    // The stop is shared state beyond this client, so without this call later requests in the same
    // process would be refused too.
    plat::ResumeWebTransfers();
}

// The HTTP client handed to the REST client carries the request as the REST
// request describes it, with the limits of a request to the web services, and
// its answer becomes the response.
TEST(RestClientSeam, TheHttpClientHandedInCarriesTheBuiltRequest) {
    // Stands in for the network: it keeps a copy of each request and gives back a fixed JSON
    // answer, so the test needs no server. The host in the URL ends in .invalid, a name reserved
    // for never resolving.
    struct Gravador : plat::HttpClient {
        std::vector<plat::HttpRequest> enviados;
        plat::HttpResponse Execute(const plat::HttpRequest& request) override {
            enviados.push_back(request);
            plat::HttpResponse resposta;
            resposta.status = 200;
            resposta.reason = "OK";
            resposta.headers = {{"Content-Type", "application/json"}};
            resposta.body = R"({"A":1})";
            return resposta;
        }
    } http;
    // The client is given a pointer to http, which is declared earlier and therefore outlives it.
    RestClient client("https://servico.invalid/api/", &http);
    RestRequest req(&client);
    req.SetMethod(RestRequestMethod::rmPOST);
    req.SetResource("{rotina}/registro");
    req.AddParameter("rotina", "MOSKARI PDV", RestParameterKind::pkURLSEGMENT);
    req.AddParameter("db", "1", RestParameterKind::pkHTTPHEADER);
    req.AddBody(R"({"B":2})", "application/json");
    req.SetTimeout(5000);
    req.Execute();

    // Must hold before the first element is used below.
    ASSERT_EQ(http.enviados.size(), 1u);
    const plat::HttpRequest& enviado = http.enviados[0];
    EXPECT_EQ(enviado.method, "POST");
    // The base path api/ is kept, and the blank in the segment value becomes %20.
    EXPECT_EQ(enviado.url, "https://servico.invalid/api/MOSKARI%20PDV/registro");
    EXPECT_EQ(enviado.body, R"({"B":2})");
    // The comparison takes in the whole set, so an extra header would fail it as well. The values
    // the client manages itself come first, followed by the request's own db header.
    EXPECT_EQ(enviado.headers, (plat::HttpHeaders{{"Accept", plat::kRestDefaultAccept},
                                                  {"User-Agent", "Pumptagio RESTClient/1.0"},
                                                  {"Content-Type", "application/json"},
                                                  {"db", "1"}}));
    EXPECT_EQ(enviado.timeoutMs, 5000);
    EXPECT_EQ(enviado.maxBodyBytes, plat::kRestMaxBodyBytes);
    // A redirect is to come back as an answer, and a stop of the web transfers must be able to end
    // this request; both have to be passed on explicitly to whichever HTTP client carries it.
    EXPECT_FALSE(enviado.followRedirects);
    EXPECT_FALSE(enviado.useProxy);
    EXPECT_TRUE(enviado.endsOnStop);
    ASSERT_NE(req.Response(), nullptr);
    EXPECT_EQ(req.Response()->StatusCode(), 200);
    ASSERT_NE(req.Response()->JSONValue(), nullptr);
    // Writing the parsed value out again shows that the fixed body was parsed as JSON and reached
    // the response whole.
    EXPECT_EQ(plat::WriteJson(*req.Response()->JSONValue()), R"({"A":1})");
}
