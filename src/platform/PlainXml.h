#pragma once
// A small document in a plain subset of XML, read without libxml2: a
// terminal's answer is read on every fueling, and building, writing and
// freeing a libxml2 tree for it costs several times the HTTP exchange.
// Promises:
// - Read takes only documents whose indented form and element texts are
//   known without the library: one root element and trailing blanks; ASCII
//   names with at most one prefix, each prefix declared in scope and none
//   beginning with "xml"; attribute values and texts of printable ASCII
//   without '<', '>', '&' and (values) quotes; each element either empty,
//   or holding one text that is not all blanks, or holding elements only;
//   no declaration, comment, CDATA, processing instruction, reference,
//   duplicate attribute name or reserved/empty namespace name; at most 30
//   levels; at most XmlDocument::kMaxBytes. Any other text gives nullopt: the caller takes XmlDocument,
//   whose errors and output stay the reference.
// - For a text taken, `formatted` is what XmlDocument::Parse(text).Write()
//   gives, and FirstText what FirstElement(name)->text gives ("" when none).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class PlainXml {
public:
    // The views below point into `text`, which must outlive the result.
    static std::optional<PlainXml> Read(std::string_view text);

    const std::string& Formatted() const { return formatted_; }
    // The text content of the first element, in document order, whose name
    // is exactly `qualifiedName` as written; "" when there is none.
    std::string FirstText(std::string_view qualifiedName) const;

    struct Element {
        std::string_view name;  // as written, "a:codigoResposta"
        int level = 0;          // the root is 0
        std::string_view text;  // empty unless the element holds text
    };

private:
    std::string formatted_;
    std::vector<Element> elements_;  // in document order
};

}  // namespace plat
