#pragma once
// The simulated terminal's script: an ordered list of rules, one per line
// (blank lines and lines starting with '#' skipped), each a list of
// key=value words; a value may be double-quoted ("\"" and "\\" inside).
//
//   when.<element>=<text>   the request element (local name) holds exactly <text>
//   answer=approve|code|nocode|notxml|hang|close|reset
//                           close: the connection is closed without an answer;
//                           reset: it is reset (TCP RST) once the request is read
//   code=<text>             codigoResposta for answer=code (default "1")
//   nsu=<text>|none         nsuSemParar; none leaves the element out
//                           (approve without nsu= gets a fresh 6-digit NSU)
//   status=<n>              HTTP status (default 200)
//   body=<text>             the whole answer body instead of the SOAP one
//   size=<n>                the SOAP answer padded to exactly n bytes (a body
//                           of more than 1 MiB is allowed here), by
//   fill=text|elements      one long text element (default) or many small
//                           elements of 12 bytes each, after the read fields
//   delay=<ms>              wait before answering
//   times=<n>               the rule serves only its first n matching requests
//
// The first rule whose conditions all hold (and whose times are not used up)
// answers; with none, the request is approved with a fresh NSU.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sim {

enum class AnswerKind { Approve, Code, NoCode, NotXml, Hang, Close, Reset };
enum class Fill { Text, Elements };

struct Rule {
    std::string text;  // the line as written, for the request log
    std::vector<std::pair<std::string, std::string>> when;
    AnswerKind kind = AnswerKind::Approve;
    std::string code = "1";
    std::optional<std::string> nsu;  // unset: default for the kind
    bool omitNsu = false;
    int status = 200;
    std::optional<std::string> body;
    int delayMs = 0;
    int times = -1;   // -1: unlimited
    size_t size = 0;  // 0: the answer as it comes
    Fill fill = Fill::Text;
};

// Throws std::runtime_error naming the bad word.
Rule ParseRule(const std::string& line);
std::vector<Rule> ParseScript(const std::string& text);
const char* KindName(AnswerKind kind);

}  // namespace sim
