// A web answer as the REST client takes it: the first line of the input is
// the Content-Type, the rest the (decompressed) body. Any answer is stored
// without fault: the content is the body decoded by its charset (converted
// text is valid UTF-8), and the JSON value exists exactly when the content
// is JSON.
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "platform/HttpClient.h"
#include "platform/Json.h"
#include "platform/RestClient.h"
#include "platform/TextCodec.h"

namespace {

// Answers every request with the fuzzed answer, without a network.
class FixedAnswer : public plat::HttpClient {
public:
    plat::HttpResponse answer;
    plat::HttpResponse Execute(const plat::HttpRequest&) override { return answer; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t nl = input.find('\n');
    const std::string contentType = nl == std::string::npos ? input : input.substr(0, nl);
    const std::string body = nl == std::string::npos ? "" : input.substr(nl + 1);

    FixedAnswer http;
    http.answer.status = 200;
    http.answer.reason = "OK";
    http.answer.headers = {{"Content-Type", contentType}, {"X-Vorantel-Teste", "1"}};
    http.answer.body = body;
    plat::RestClient client("http://127.0.0.1:1/");
    client.SetHttpClient(&http);
    plat::RestRequest request(&client);
    request.SetResource("x");
    try {
        request.Execute();
    } catch (const plat::Exception&) {
        FUZZ_CHECK(false);
    }
    const plat::RestResponse* r = request.Response();
    FUZZ_CHECK(r != nullptr);
    FUZZ_CHECK(r->RawBytes() == body);
    FUZZ_CHECK(r->ContentType() == contentType);
    FUZZ_CHECK(r->Header("x-vorantel-teste") == "1");
    const std::string lower = plat::LowerCase(contentType);
    // A body that was converted is valid UTF-8.
    if (r->Content() != body) FUZZ_CHECK(plat::IsValidUtf8(r->Content()));
    if (lower.find("charset") == std::string::npos) FUZZ_CHECK(r->Content() == body);
    FUZZ_CHECK((r->JSONValue() != nullptr) == plat::ParseJson(r->Content()).has_value());
    return 0;
}
