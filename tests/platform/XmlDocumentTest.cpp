/*
 * Checks the XML wrapper over libxml2: reading, formatted and size-limited writing, and what it
 * refuses. The documents are built in memory and go through Parse or Format, and the results are
 * compared as exact text or as the names, attributes and text of elements. The refusals cover
 * broken XML, document type declarations, entities, size and nesting depth. Several of them
 * compare the message, because a document could otherwise be refused for a different reason than
 * the one under test.
 */
#include <gtest/gtest.h>

#include "platform/Exceptions.h"
#include "platform/XmlDocument.h"

namespace {

TEST(XmlDocumentTest, FormatIndentsAndKeepsTextElementsOnOneLine) {
    const std::string in =
        "<s:Envelope xmlns:s=\"urn:s\" xmlns:a=\"urn:a\"><s:Body>  <a:codigoResposta>0</a:codigoResposta>"
        "<a:nsuSemParar>000987</a:nsuSemParar><a:x>a &amp; b &lt; c</a:x></s:Body></s:Envelope>";
    // The blanks before the first child are only layout and vanish. Text is kept as it was: 000987
    // retains its zeros, and &amp;amp; and &amp;lt; are escaped again on output. No declaration is
    // added, because the input had none.
    EXPECT_EQ(plat::XmlDocument::Format(in),
              "<s:Envelope xmlns:s=\"urn:s\" xmlns:a=\"urn:a\">\n"
              "  <s:Body>\n"
              "    <a:codigoResposta>0</a:codigoResposta>\n"
              "    <a:nsuSemParar>000987</a:nsuSemParar>\n"
              "    <a:x>a &amp; b &lt; c</a:x>\n"
              "  </s:Body>\n"
              "</s:Envelope>");
    // Formatting is stable, and a declaration the text had is kept.
    EXPECT_EQ(plat::XmlDocument::Format(plat::XmlDocument::Format(in)), plat::XmlDocument::Format(in));
    EXPECT_EQ(plat::XmlDocument::Format("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><c>1</c></r>"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>\n  <c>1</c>\n</r>");
}

TEST(XmlDocumentTest, ChildrenGiveNamesNamespacesAndUnescapedText) {
    auto doc = plat::XmlDocument::Parse(
        "<e:Envelope xmlns:e=\"urn:e\" xmlns:int=\"urn:i\"><e:Body><request>"
        "<int:a>R&amp;D &#65;</int:a><int:b/></request></e:Body></e:Envelope>");
    EXPECT_EQ(doc.Root().localName, "Envelope");
    // The parent is found by its local name at some depth below the root, and only its direct
    // children are returned.
    auto kids = doc.ChildrenOf("request");
    ASSERT_EQ(kids.size(), 2u);
    EXPECT_EQ(kids[0].qualifiedName, "int:a");
    EXPECT_EQ(kids[0].localName, "a");
    EXPECT_EQ(kids[0].namespaceUri, "urn:i");
    // Named and numeric references are resolved: &amp;amp; becomes an ampersand and &amp;#65; the
    // letter A.
    EXPECT_EQ(kids[0].text, "R&D A");
    EXPECT_EQ(kids[1].text, "");
    // A parent that does not exist gives an empty list, just like one without children, and not an
    // exception.
    EXPECT_TRUE(doc.ChildrenOf("missing").empty());
}

TEST(XmlDocumentTest, RefusesWhatIsNotPlainWellFormedXml) {
    // Each level repeats the one below ten times, so &amp;lol3; would stand for 1000 copies of
    // "lol", or 3000 bytes. The refusal must come from the declaration, as the document itself is
    // tiny.
    const std::string laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
        "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
        "<!ENTITY lol2 \"&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;\">"
        "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">]><lolz>&lol3;</lolz>";
    const std::string external =
        "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>";
    const std::string externalDtd = "<!DOCTYPE r SYSTEM \"http://127.0.0.1:1/evil.dtd\"><r/>";
    // The tags add 7 bytes to a text that already fills the limit.
    const std::string tooBig = "<r>" + std::string(plat::XmlDocument::kMaxBytes, 'x') + "</r>";
    const std::string cases[] = {laughs,    external,  externalDtd, "<r>&undeclared;</r>",
                                 tooBig,    "",        "nao e XML", "<html><body>erro</html>",
                                 "<a></b>", "<r/><s/>"};
    for (const auto& c : cases) {
        EXPECT_THROW(plat::XmlDocument::Parse(c), plat::EXmlError) << c.substr(0, 80);
    }
    // Exactly at the limit is accepted.
    std::string atLimit = "<r>" + std::string(plat::XmlDocument::kMaxBytes - 7, 'x') + "</r>";
    // The 7 subtracted above are the 3 bytes of the opening tag and the 4 of the closing one. This
    // guards the test itself against being off by one.
    ASSERT_EQ(atLimit.size(), plat::XmlDocument::kMaxBytes);
    EXPECT_NO_THROW(plat::XmlDocument::Parse(atLimit));
}

}  // namespace

// The body has 5000 elements of 12 bytes, so about 60000 bytes are available to cut. The prefix a
// is not declared anywhere, and Parse accepts that. The accented letter takes two bytes in UTF-8,
// so sizes have to be counted in bytes.
TEST(XmlDocumentTest, WritesTheBeginningOfALargeDocumentAndItsFullSize) {
    std::string xml = "<?xml version=\"1.0\"?><r>";
    for (int i = 0; i < 5000; ++i) xml += "<a:x>1</a:x>";
    xml += "<t>\xc3\xa1</t></r>";
    const auto doc = plat::XmlDocument::Parse(xml);
    for (bool declaration : {false, true}) {
        const std::string whole = doc.Write(declaration);
        // Covers nothing at all, a cut near the start, a larger piece, one byte short, an exact
        // fit and no limit. In each case the full size is reported, however little was returned.
        for (size_t max : {size_t(0), size_t(10), size_t(4096), whole.size() - 1, whole.size(), std::string::npos}) {
            size_t full = 0;
            EXPECT_EQ(doc.Write(declaration, max, full), whole.substr(0, max)) << max;
            EXPECT_EQ(full, whole.size()) << max;
        }
    }
}

TEST(XmlDocumentTest, ElementsGiveTheirAttributesResolved) {
    // The line break and tab are written as character references on purpose: raw ones in an
    // attribute would be turned into blanks by the parser.
    auto doc = plat::XmlDocument::Parse("<r a=\"1\" b=\"x&amp;y&#13;&#10;&#9;\"><c d=\"\"/>texto<e/></r>");
    const plat::XmlElement root = doc.RootElement();
    EXPECT_EQ(root.LocalName(), "r");
    const auto attrs = root.Attributes();
    ASSERT_EQ(attrs.size(), 2u);
    EXPECT_EQ(attrs[0].name, "a");
    EXPECT_EQ(attrs[1].value, "x&y\r\n\t");
    EXPECT_EQ(doc.Root().attributes.size(), 2u);
    const auto kids = root.Children();
    // Only elements count as children, so "texto" between them is skipped here and shows up
    // through HasText instead.
    ASSERT_EQ(kids.size(), 2u);
    EXPECT_EQ(kids[0].Attributes()[0].name, "d");
    EXPECT_TRUE(root.HasText());
    EXPECT_FALSE(kids[0].HasText());
}

TEST(XmlDocumentTest, TheSizeLimitIsTheCallersChoice) {
    const std::string big = "<r>" + std::string(plat::XmlDocument::kMaxBytes, 'x') + "</r>";
    EXPECT_THROW(plat::XmlDocument::Parse(big), plat::EXmlError);
    EXPECT_NO_THROW(plat::XmlDocument::Parse(big, 2 * plat::XmlDocument::kMaxBytes));
    // The caller may also go below the default: this document has 12 bytes against a limit of 8.
    EXPECT_THROW(plat::XmlDocument::Parse("<r>12345</r>", 8), plat::EXmlError);
}

namespace {

// Gives one chain of elements, each inside the one before. A level costs 7 bytes, 3 to open and 4
// to close, which is what the reserve counts.
std::string Nested(int levels) {
    std::string s;
    s.reserve(7 * static_cast<size_t>(levels));
    for (int i = 0; i < levels; ++i) s += "<a>";
    for (int i = 0; i < levels; ++i) s += "</a>";
    return s;
}

}  // namespace

// 256 levels, libxml2's own limit, in both modes (the larger size limit
// turns on the parser's huge mode, which by itself has no depth limit).
TEST(XmlDocumentTest, RefusesNestingDeeperThan256LevelsWhateverTheSizeLimit) {
    const size_t grande = 64 * plat::XmlDocument::kMaxBytes;
    struct Case {
        int levels;
        size_t limit;
        bool accepted;
    } cases[] = {
        {256, plat::XmlDocument::kMaxBytes, true},
        {257, plat::XmlDocument::kMaxBytes, false},
        {256, grande, true},
        {257, grande, false},
        {1000000, grande, false},
    };
    for (const Case& c : cases) {
        const std::string text = Nested(c.levels);
        if (c.accepted) {
            EXPECT_NO_THROW(plat::XmlDocument::Parse(text, c.limit)) << c.levels;
            continue;
        }
        try {
            plat::XmlDocument::Parse(text, c.limit);
            ADD_FAILURE() << c.levels;
        } catch (const plat::EXmlError& e) {
            // The message proves that the depth was the reason and not the size.
            EXPECT_EQ(e.message(), "XML com elementos aninhados em mais de 256 niveis") << c.levels;
        }
    }
    // The search walks the whole depth it was given.
    const auto doc = plat::XmlDocument::Parse("<r>" + Nested(254).insert(254 * 3, "<fundo x=\"1\"/>") + "</r>");
    // The root is level 1, the 254 nested elements reach level 255, and the insertion point after
    // their opening tags puts fundo at 256, the deepest level allowed.
    ASSERT_TRUE(doc.FirstElement("fundo"));
    EXPECT_EQ(doc.FirstElement("fundo")->attributes.size(), 1u);
}

// A declared entity is never expanded: the declaration stops the parse,
// with the larger size limit as well. After an error in the XML declaration
// libxml2 takes the entities in without a word; the first reference to one
// stops the parse then.
TEST(XmlDocumentTest, RefusesADoctypeBeforeItsEntitiesInEitherMode) {
    // The first entity has 10 characters and each further one repeats its predecessor ten times,
    // so e9 would expand to 10000000000 characters. Any expansion would show as a huge use of time
    // or memory.
    std::string dtd = "<!DOCTYPE r [<!ENTITY e0 \"xxxxxxxxxx\">";
    for (int i = 1; i <= 9; ++i) {
        dtd += "<!ENTITY e" + std::to_string(i) + " \"";
        for (int r = 0; r < 10; ++r) dtd += "&e" + std::to_string(i - 1) + ";";
        dtd += "\">";
    }
    dtd += "]><r a=\"&e9;\">&e9;</r>";
    // The second text lacks the version in its XML declaration, which is the error meant above, so
    // its message names an entity and not the DTD. The third has no declaration at all and is
    // stopped at the unknown reference.
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"<?xml version=\"1.0\"?>" + dtd, "Declaracao de tipo de documento (DTD) nao permitida"},
        {"<?xml encoding=\"UTF-8\"?>" + dtd, "Entidade 'e0' nao permitida"},
        {"<r>&e9;</r>", "Entidade 'e9' nao permitida"},
    };
    for (const auto& c : cases) {
        // Each text is tried with the default limit and with 256 MiB, and both must give the same
        // message.
        for (size_t limit : {plat::XmlDocument::kMaxBytes, size_t{256} * 1024 * 1024}) {
            try {
                plat::XmlDocument::Parse(c.text, limit);
                ADD_FAILURE() << c.text.substr(0, 30) << " " << limit;
            } catch (const plat::EXmlError& e) {
                EXPECT_EQ(e.message(), c.error) << c.text.substr(0, 30) << " " << limit;
            }
        }
    }
}
