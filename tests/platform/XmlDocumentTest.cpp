#include <gtest/gtest.h>

#include "platform/Exceptions.h"
#include "platform/XmlDocument.h"

namespace {

TEST(XmlDocumentTest, FormatIndentsAndKeepsTextElementsOnOneLine) {
    const std::string in =
        "<s:Envelope xmlns:s=\"urn:s\" xmlns:a=\"urn:a\"><s:Body>  <a:codigoResposta>0</a:codigoResposta>"
        "<a:nsuSemParar>000987</a:nsuSemParar><a:x>a &amp; b &lt; c</a:x></s:Body></s:Envelope>";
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
    auto kids = doc.ChildrenOf("request");
    ASSERT_EQ(kids.size(), 2u);
    EXPECT_EQ(kids[0].qualifiedName, "int:a");
    EXPECT_EQ(kids[0].localName, "a");
    EXPECT_EQ(kids[0].namespaceUri, "urn:i");
    EXPECT_EQ(kids[0].text, "R&D A");
    EXPECT_EQ(kids[1].text, "");
    EXPECT_TRUE(doc.ChildrenOf("missing").empty());
}

TEST(XmlDocumentTest, RefusesWhatIsNotPlainWellFormedXml) {
    const std::string laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
        "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
        "<!ENTITY lol2 \"&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;\">"
        "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">]><lolz>&lol3;</lolz>";
    const std::string external =
        "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>";
    const std::string externalDtd = "<!DOCTYPE r SYSTEM \"http://127.0.0.1:1/evil.dtd\"><r/>";
    const std::string tooBig = "<r>" + std::string(plat::XmlDocument::kMaxBytes, 'x') + "</r>";
    const std::string cases[] = {laughs,    external,  externalDtd, "<r>&undeclared;</r>",
                                 tooBig,    "",        "nao e XML", "<html><body>erro</html>",
                                 "<a></b>", "<r/><s/>"};
    for (const auto& c : cases) {
        EXPECT_THROW(plat::XmlDocument::Parse(c), plat::EXmlError) << c.substr(0, 80);
    }
    // Exactly at the limit is accepted.
    std::string atLimit = "<r>" + std::string(plat::XmlDocument::kMaxBytes - 7, 'x') + "</r>";
    ASSERT_EQ(atLimit.size(), plat::XmlDocument::kMaxBytes);
    EXPECT_NO_THROW(plat::XmlDocument::Parse(atLimit));
}

}  // namespace

TEST(XmlDocumentTest, WritesTheBeginningOfALargeDocumentAndItsFullSize) {
    std::string xml = "<?xml version=\"1.0\"?><r>";
    for (int i = 0; i < 5000; ++i) xml += "<a:x>1</a:x>";
    xml += "<t>\xc3\xa1</t></r>";
    const auto doc = plat::XmlDocument::Parse(xml);
    for (bool declaration : {false, true}) {
        const std::string whole = doc.Write(declaration);
        for (size_t max : {size_t(0), size_t(10), size_t(4096), whole.size() - 1, whole.size(), std::string::npos}) {
            size_t full = 0;
            EXPECT_EQ(doc.Write(declaration, max, full), whole.substr(0, max)) << max;
            EXPECT_EQ(full, whole.size()) << max;
        }
    }
}

TEST(XmlDocumentTest, ElementsGiveTheirAttributesResolved) {
    auto doc = plat::XmlDocument::Parse("<r a=\"1\" b=\"x&amp;y&#13;&#10;&#9;\"><c d=\"\"/>texto<e/></r>");
    const plat::XmlElement root = doc.RootElement();
    EXPECT_EQ(root.LocalName(), "r");
    const auto attrs = root.Attributes();
    ASSERT_EQ(attrs.size(), 2u);
    EXPECT_EQ(attrs[0].name, "a");
    EXPECT_EQ(attrs[1].value, "x&y\r\n\t");
    EXPECT_EQ(doc.Root().attributes.size(), 2u);
    const auto kids = root.Children();
    ASSERT_EQ(kids.size(), 2u);
    EXPECT_EQ(kids[0].Attributes()[0].name, "d");
    EXPECT_TRUE(root.HasText());
    EXPECT_FALSE(kids[0].HasText());
}

TEST(XmlDocumentTest, TheSizeLimitIsTheCallersChoice) {
    const std::string big = "<r>" + std::string(plat::XmlDocument::kMaxBytes, 'x') + "</r>";
    EXPECT_THROW(plat::XmlDocument::Parse(big), plat::EXmlError);
    EXPECT_NO_THROW(plat::XmlDocument::Parse(big, 2 * plat::XmlDocument::kMaxBytes));
    EXPECT_THROW(plat::XmlDocument::Parse("<r>12345</r>", 8), plat::EXmlError);
}
