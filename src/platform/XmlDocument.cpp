#include "platform/XmlDocument.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

#include <algorithm>
#include <limits>
#include <mutex>

#include "platform/Exceptions.h"
#include "platform/TextCodec.h"

namespace plat {

std::string EscapeXmlText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

namespace {

std::string Str(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : ""; }

// The first element, depth first in document order, of the tree under
// `root` (root included) that `match` takes; nullptr when none. A walk
// without recursion: the depth of a text costs no stack.
template <class Match>
xmlNode* FirstElementWhere(xmlNode* root, Match match) {
    xmlNode* n = root;
    while (n) {
        if (n->type == XML_ELEMENT_NODE) {
            if (match(n)) return n;
            if (n->children) {
                n = n->children;
                continue;
            }
        }
        while (n != root && !n->next) n = n->parent;
        if (n == root) return nullptr;
        n = n->next;
    }
    return nullptr;
}

// libxml2 writes a namespace name as it stands: a '<' in one (never valid in
// a URI) would come out as text that is not XML.
bool HasUnwritableNamespace(xmlNode* root) {
    return FirstElementWhere(root, [](xmlNode* node) {
               for (xmlNs* ns = node->nsDef; ns; ns = ns->next)
                   if (ns->href && xmlStrchr(ns->href, '<')) return true;
               return false;
           }) != nullptr;
}

// Deepest nesting of elements taken: libxml2's own limit, which its huge
// mode (needed for large packet values) lifts.
constexpr int kMaxDepth = 256;

// What a parse met that it refuses at once, before it builds or expands
// anything more; kept in the parser context's user slot during the parse.
struct ParseGuard {
    int depth = 0;
    bool tooDeep = false;
    bool doctype = false;
    std::string entity;  // the first entity referred to, other than the five predefined ones
    const XmlDocument::ElementClosed* closed = nullptr;
};

ParseGuard& GuardOf(void* ctx) { return *static_cast<ParseGuard*>(static_cast<xmlParserCtxt*>(ctx)->_private); }

// Called where a document type declaration names its root, before its
// internal subset: no entity gets declared, so none can be expanded.
void StopAtDoctype(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    GuardOf(ctx).doctype = true;
    xmlStopParser(static_cast<xmlParserCtxt*>(ctx));
}

// No entity but the five predefined ones (which never come here) is ever
// looked up. This holds also where the parser met an error before the
// declaration and took the entities in without telling the callback above.
xmlEntity* RefuseEntity(void* ctx, const xmlChar* name) {
    auto* ctxt = static_cast<xmlParserCtxt*>(ctx);
    ParseGuard& guard = GuardOf(ctx);
    if (guard.entity.empty()) guard.entity = Str(name);
    // Not well-formed: the parser looks for no declared entity on its own.
    ctxt->wellFormed = 0;
    xmlStopParser(ctxt);
    return nullptr;
}

void StartElementCounted(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                         int nbNamespaces, const xmlChar** namespaces, int nbAttributes, int nbDefaulted,
                         const xmlChar** attributes) {
    ParseGuard& guard = GuardOf(ctx);
    if (++guard.depth > kMaxDepth) {
        guard.tooDeep = true;
        xmlStopParser(static_cast<xmlParserCtxt*>(ctx));
        return;
    }
    xmlSAX2StartElementNs(ctx, localname, prefix, uri, nbNamespaces, namespaces, nbAttributes, nbDefaulted,
                          attributes);
}

void EndElementCounted(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri) {
    ParseGuard& guard = GuardOf(ctx);
    const int depth = guard.depth--;
    xmlNode* node = static_cast<xmlParserCtxt*>(ctx)->node;  // the element closing
    xmlSAX2EndElementNs(ctx, localname, prefix, uri);
    // An element that would fail the checks made on the whole tree stays in it.
    if (guard.closed && !guard.tooDeep && node && node->type == XML_ELEMENT_NODE && node->parent &&
        node->parent->type == XML_ELEMENT_NODE && !HasUnwritableNamespace(node) &&
        (*guard.closed)(XmlElement(node), depth)) {
        xmlUnlinkNode(node);
        xmlFreeNode(node);
        // The parser's note of the last text's length may now name a text
        // before the dropped element: 0 makes it join the next text anew.
        auto* ctxt = static_cast<xmlParserCtxt*>(ctx);
        ctxt->nodemem = 0;
        ctxt->nodelen = 0;
    }
}

void InitOnce() {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

// The name as written: with an undeclared prefix libxml2 keeps the whole
// "prefix:name" as the local name and sets no namespace.
std::string QualifiedName(const xmlNode* node) {
    if (node->ns && node->ns->prefix) return Str(node->ns->prefix) + ":" + Str(node->name);
    return Str(node->name);
}

std::vector<XmlAttribute> AttributesOf(xmlNode* node) {
    std::vector<XmlAttribute> out;
    for (xmlAttr* a = node->properties; a; a = a->next) {
        XmlAttribute attr;
        attr.name = a->ns && a->ns->prefix ? Str(a->ns->prefix) + ":" + Str(a->name) : Str(a->name);
        // An attribute's children are its text and entity references;
        // the value joins them resolved.
        xmlChar* value = xmlNodeListGetString(node->doc, a->children, 1);
        attr.value = Str(value);
        xmlFree(value);
        out.push_back(std::move(attr));
    }
    return out;
}

XmlElementInfo Info(xmlNode* node) {
    XmlElementInfo info;
    info.attributes = AttributesOf(node);
    info.localName = Str(node->name);
    info.qualifiedName = QualifiedName(node);
    if (node->ns) info.namespaceUri = Str(node->ns->href);
    xmlChar* content = xmlNodeGetContent(node);
    info.text = Str(content);
    xmlFree(content);
    return info;
}

xmlNode* FindElement(xmlNode* root, const std::string& localName) {
    return FirstElementWhere(root, [&](xmlNode* node) { return Str(node->name) == localName; });
}

xmlNode* FindQualified(xmlNode* root, const std::string& qualifiedName) {
    return FirstElementWhere(root, [&](xmlNode* node) { return QualifiedName(node) == qualifiedName; });
}

}  // namespace

struct XmlDocument::Impl {
    std::unique_ptr<xmlDoc, void (*)(xmlDoc*)> doc{nullptr, xmlFreeDoc};
};

XmlDocument::XmlDocument(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
XmlDocument::XmlDocument(XmlDocument&&) noexcept = default;
XmlDocument& XmlDocument::operator=(XmlDocument&&) noexcept = default;
XmlDocument::~XmlDocument() = default;

std::string XmlElement::LocalName() const { return Str(node_->name); }
std::vector<XmlAttribute> XmlElement::Attributes() const { return AttributesOf(node_); }

std::vector<XmlElement> XmlElement::Children() const {
    std::vector<XmlElement> out;
    for (xmlNode* n = node_->children; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE) out.emplace_back(n);
    return out;
}

XmlElement XmlElement::Parent() const {
    return XmlElement(node_->parent && node_->parent->type == XML_ELEMENT_NODE ? node_->parent : node_);
}

std::vector<XmlElement> XmlElement::PreviousSiblings() const {
    std::vector<XmlElement> out;
    for (xmlNode* n = node_->prev; n; n = n->prev)
        if (n->type == XML_ELEMENT_NODE) out.emplace_back(n);
    return out;
}

bool XmlElement::HasText() const {
    for (xmlNode* n = node_->children; n; n = n->next) {
        if (n->type == XML_CDATA_SECTION_NODE || n->type == XML_ENTITY_REF_NODE) return true;
        if (n->type == XML_TEXT_NODE && !xmlIsBlankNode(n)) return true;
    }
    return false;
}

XmlDocument XmlDocument::Parse(const std::string& text) { return Parse(text, kMaxBytes); }

XmlDocument XmlDocument::Parse(const std::string& text, size_t maxBytes) { return Parse(text, maxBytes, nullptr); }

XmlDocument XmlDocument::Parse(const std::string& text, size_t maxBytes, const ElementClosed& closed) {
    InitOnce();
    if (text.size() > maxBytes) throw EXmlError("XML maior que o limite de " + std::to_string(maxBytes) + " bytes");
    if (text.size() > static_cast<size_t>(std::numeric_limits<int>::max())) throw EXmlError("XML grande demais");
    if (text.empty()) throw EXmlError("XML vazio");
    std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxt*)> ctxt(xmlNewParserCtxt(), xmlFreeParserCtxt);
    if (!ctxt) throw EXmlError("Nao foi possivel criar o leitor de XML");
    // No NOENT (entities stay unexpanded), no DTDLOAD, no network; errors
    // are reported through the exception only. Blank text between elements
    // is dropped so that writing re-indents.
    int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOBLANKS;
    // Beyond the terminal's limit, values (a Base64 blob) may pass the
    // parser's 10 MB default for one text.
    if (maxBytes > kMaxBytes) options |= XML_PARSE_HUGE;
    // Nesting is counted, and a document type declaration or a reference to
    // a declared entity stops the parse, as they are met and in both modes:
    // none waits for the whole tree.
    ParseGuard guard;
    if (closed) guard.closed = &closed;
    ctxt->_private = &guard;
    ctxt->sax->internalSubset = StopAtDoctype;
    ctxt->sax->getEntity = RefuseEntity;
    ctxt->sax->getParameterEntity = RefuseEntity;
    ctxt->sax->startElementNs = StartElementCounted;
    ctxt->sax->endElementNs = EndElementCounted;
    xmlDoc* raw = xmlCtxtReadMemory(ctxt.get(), text.data(), static_cast<int>(text.size()), nullptr, nullptr, options);
    ctxt->_private = nullptr;
    auto impl = std::make_unique<Impl>();
    impl->doc.reset(raw);
    if (guard.doctype) throw EXmlError("Declaracao de tipo de documento (DTD) nao permitida");
    if (!guard.entity.empty()) throw EXmlError("Entidade '" + guard.entity + "' nao permitida");
    if (guard.tooDeep)
        throw EXmlError("XML com elementos aninhados em mais de " + std::to_string(kMaxDepth) + " niveis");
    if (!raw || !ctxt->wellFormed) {
        const xmlError* err = xmlCtxtGetLastError(ctxt.get());
        std::string msg = err && err->message ? Trim(err->message) : "XML mal formado";
        if (err) msg += " (linha " + std::to_string(err->line) + ")";
        throw EXmlError(msg);
    }
    if (raw->intSubset || raw->extSubset) throw EXmlError("Declaracao de tipo de documento (DTD) nao permitida");
    if (!xmlDocGetRootElement(raw)) throw EXmlError("XML sem elemento raiz");
    if (HasUnwritableNamespace(xmlDocGetRootElement(raw))) throw EXmlError("Namespace com '<' nao permitido");
    return XmlDocument(std::move(impl));
}

bool XmlDocument::HasDeclaration(const std::string& text) {
    size_t i = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    return text.compare(i, 5, "<?xml") == 0;
}

std::string XmlDocument::Format(const std::string& text) { return Parse(text).Write(HasDeclaration(text)); }

std::string XmlDocument::Write(bool withDeclaration) const {
    size_t fullBytes = 0;
    return Write(withDeclaration, std::string::npos, fullBytes);
}

std::string XmlDocument::Write(bool withDeclaration, size_t maxBytes, size_t& fullBytes) const {
    // Written through a callback into the string, which grows by doubling:
    // libxml2's own buffer may grow by exact reallocations, quadratic on a
    // document of many small elements.
    struct Sink {
        std::string out;
        size_t max = 0, total = 0, trailingNewlines = 0;
    } sink;
    sink.max = maxBytes;
    auto append = [](void* context, const char* data, int len) {
        auto* s = static_cast<Sink*>(context);
        const size_t n = static_cast<size_t>(len);
        if (s->out.size() < s->max) s->out.append(data, std::min(n, s->max - s->out.size()));
        s->total += n;
        size_t nl = 0;
        while (nl < n && data[n - 1 - nl] == '\n') ++nl;
        s->trailingNewlines = nl == n ? s->trailingNewlines + nl : nl;
        return len;
    };
    int options = XML_SAVE_FORMAT | (withDeclaration ? 0 : XML_SAVE_NO_DECL);
    xmlSaveCtxt* save = xmlSaveToIO(append, nullptr, &sink, "UTF-8", options);
    if (!save) throw EXmlError("Nao foi possivel escrever o XML");
    long rc = xmlSaveDoc(save, impl_->doc.get());
    if (xmlSaveClose(save) < 0) rc = -1;
    if (rc < 0) throw EXmlError("Nao foi possivel escrever o XML");
    // Without the line break that ends the text.
    fullBytes = sink.total - sink.trailingNewlines;
    if (sink.out.size() > fullBytes) sink.out.resize(fullBytes);
    return std::move(sink.out);
}

XmlElementInfo XmlDocument::Root() const { return Info(xmlDocGetRootElement(impl_->doc.get())); }
XmlElement XmlDocument::RootElement() const { return XmlElement(xmlDocGetRootElement(impl_->doc.get())); }

std::vector<XmlElementInfo> XmlDocument::ChildrenOf(const std::string& localName) const {
    std::vector<XmlElementInfo> out;
    xmlNode* parent = FindElement(xmlDocGetRootElement(impl_->doc.get()), localName);
    if (!parent) return out;
    for (xmlNode* n = parent->children; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE) out.push_back(Info(n));
    return out;
}

std::optional<XmlElementInfo> XmlDocument::FirstElement(const std::string& qualifiedName) const {
    xmlNode* node = FindQualified(xmlDocGetRootElement(impl_->doc.get()), qualifiedName);
    if (!node) return std::nullopt;
    return Info(node);
}

}  // namespace plat
