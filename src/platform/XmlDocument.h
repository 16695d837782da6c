#pragma once
// XML on libxml2 for the terminal exchange and the dataset packets.
// Promises:
// - Parse refuses (EXmlError) a body over its size limit (kMaxBytes unless
//   the caller gives another), text that is not
//   well-formed, and any document type declaration: no DTD is loaded, no
//   entity is declared or expanded (only the five predefined ones and
//   character references), nothing is fetched from the network. Elements
//   nested deeper than 256 levels are refused too, whatever the size limit,
//   and so is a reference to any entity but the five predefined ones; each
//   is refused as the parser meets it, before the rest is read.
// - Walking a document (search, namespaces) uses no recursion.
// - Write gives the document indented by two blanks per level; an element
//   holding only text stays on one line with its text unchanged. The XML
//   declaration is written only when asked.
// - Format(text) = Parse + Write, keeping a declaration the text had.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct _xmlNode;

namespace plat {

// Text escaped for an XML element or attribute value written by hand: '&',
// '<', '>' and '"' become their predefined entities.
std::string EscapeXmlText(const std::string& text);

struct XmlAttribute {
    std::string name;   // as written, e.g. "attrname"
    std::string value;  // entities and character references resolved
};

struct XmlElementInfo {
    std::string qualifiedName;  // as written, e.g. "int:validador"
    std::string localName;
    std::string namespaceUri;
    std::string text;                      // text content, entities and character references resolved
    std::vector<XmlAttribute> attributes;  // in document order
};

// One element of a parsed document, for walking it; valid while the
// document lives.
class XmlElement {
public:
    explicit XmlElement(_xmlNode* node) : node_(node) {}
    std::string LocalName() const;
    std::vector<XmlAttribute> Attributes() const;
    // Element children in document order.
    std::vector<XmlElement> Children() const;
    // The parent element; an element with none (the root) answers itself.
    XmlElement Parent() const;
    // Element siblings before this one, nearest first.
    std::vector<XmlElement> PreviousSiblings() const;
    // Whether the element directly holds text or CDATA other than blanks.
    bool HasText() const;

private:
    _xmlNode* node_;
};

class XmlDocument {
public:
    static constexpr size_t kMaxBytes = 1024 * 1024;

    static XmlDocument Parse(const std::string& text);
    // The same with the caller's size limit (data packets are larger than
    // anything a terminal may send).
    static XmlDocument Parse(const std::string& text, size_t maxBytes);
    // Called as each element closes, with its depth (the root is 1): an
    // element it answers true for has been taken in by the caller and is
    // dropped from the tree at once, so that a document of many such
    // elements (a large packet's rows) is never held whole. It must not throw.
    using ElementClosed = std::function<bool(const XmlElement& element, int depth)>;
    static XmlDocument Parse(const std::string& text, size_t maxBytes, const ElementClosed& closed);
    static std::string Format(const std::string& text);
    // Whether `text` begins with an XML declaration (after a byte-order mark).
    static bool HasDeclaration(const std::string& text);

    XmlDocument(XmlDocument&&) noexcept;
    XmlDocument& operator=(XmlDocument&&) noexcept;
    ~XmlDocument();

    std::string Write(bool withDeclaration = false) const;
    // The same text, of which only the first `maxBytes` bytes are kept (to
    // log a large document without holding all of it); `fullBytes` receives
    // the size of the whole text.
    std::string Write(bool withDeclaration, size_t maxBytes, size_t& fullBytes) const;
    XmlElementInfo Root() const;
    XmlElement RootElement() const;
    // Element children, in document order, of the first element (depth
    // first, document order) whose local name is `localName`; empty when
    // there is no such element.
    std::vector<XmlElementInfo> ChildrenOf(const std::string& localName) const;
    // The first element (depth first, document order) whose qualified name
    // is exactly `qualifiedName` as written ("a:codigoResposta"); its text is
    // the content of its text and CDATA descendants, comments and processing
    // instructions left out.
    std::optional<XmlElementInfo> FirstElement(const std::string& qualifiedName) const;

private:
    struct Impl;
    explicit XmlDocument(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace plat
