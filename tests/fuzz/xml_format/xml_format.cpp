// The XML formatter on any text: it either refuses the text (EXmlError) or
// gives a document that parses again with the same root and the same
// element children and character data; only blanks are added. No document
// type declaration ever comes through.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "platform/Exceptions.h"
#include "platform/XmlDocument.h"

namespace {

std::string WithoutBlanks(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') out += c;
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string formatted;
    try {
        formatted = plat::XmlDocument::Format(text);
    } catch (const plat::EXmlError&) {
        return 0;
    }
    const plat::XmlDocument source = plat::XmlDocument::Parse(text);
    const plat::XmlElementInfo root = source.Root();
    const std::vector<plat::XmlElementInfo> children = source.ChildrenOf(root.localName);
    (void)source.Write(true);

    // The formatted text parses again, with room for the indentation it
    // added; since a parse refuses any document type declaration, none came
    // through. (The characters "<!DOCTYPE" may stand in a comment's or a
    // processing instruction's data, where they declare nothing.)
    std::optional<plat::XmlDocument> parsed;
    try {
        parsed.emplace(plat::XmlDocument::Parse(formatted, std::max(formatted.size(), plat::XmlDocument::kMaxBytes)));
    } catch (const plat::EXmlError& e) {
        std::fprintf(stderr, "formatted text refused: %s\n", e.what());
        FUZZ_CHECK(false);
    }
    const plat::XmlDocument& again = *parsed;
    const plat::XmlElementInfo root2 = again.Root();
    FUZZ_CHECK(root2.qualifiedName == root.qualifiedName);
    FUZZ_CHECK(root2.namespaceUri == root.namespaceUri);
    FUZZ_CHECK(WithoutBlanks(root2.text) == WithoutBlanks(root.text));
    const std::vector<plat::XmlElementInfo> children2 = again.ChildrenOf(root.localName);
    FUZZ_CHECK(children2.size() == children.size());
    for (size_t i = 0; i < children.size(); ++i) {
        FUZZ_CHECK(children2[i].qualifiedName == children[i].qualifiedName);
        FUZZ_CHECK(WithoutBlanks(children2[i].text) == WithoutBlanks(children[i].text));
    }
    return 0;
}
