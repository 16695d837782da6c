/*
 * Pins the border between the small reader PlainXml and libxml2, reached through XmlDocument. One
 * test feeds both with texts the small reader must accept and compares their indented output and
 * element texts, so the library's result is the expected value. The other lists texts for which
 * Read must give an empty optional, which leaves the choice of what to do with them to the caller.
 */
#include <gtest/gtest.h>

#include "platform/PlainXml.h"
#include "platform/XmlDocument.h"

namespace {

// A SOAP answer with a default namespace declared below the root, prefixes declared in the middle
// of the tree, and elements marked nil that have an attribute but no text.
const std::string kResposta =
    "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
    "<statusPagamentoResponse xmlns=\"http://tempuri.org/\"><a:result "
    "xmlns:a=\"http://schemas.datacontract.org/2004/07/IntegracaoSTPService\" "
    "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\"><a:codigoEstabelecimento>77</a:codigoEstabelecimento>"
    "<a:codigoResposta>0</a:codigoResposta><a:nsuSemParar>000987</a:nsuSemParar>"
    "<a:nsuTerminal i:nil=\"true\"/><a:numCPFCNPJ i:nil=\"true\"/><a:volume>10</a:volume>"
    "</a:result></statusPagamentoResponse></s:Body></s:Envelope>";

// Every text the plain reader takes gives libxml2's indented form and the
// same element texts.
TEST(PlainXmlTest, WhatItTakesIsWrittenAndReadAsTheLibraryDoes) {
    // The root and n0 to n28 make 30 nested elements, the deepest text accepted here; the refusal
    // test below uses 31.
    std::string fundo = "<r>";
    for (int i = 0; i < 29; ++i) fundo += "<n" + std::to_string(i) + ">";
    fundo += "x";
    for (int i = 28; i >= 0; --i) fundo += "</n" + std::to_string(i) + ">";
    fundo += "</r>";
    const std::string cases[] = {
        kResposta,
        kResposta + " \r\n\t",
        "<r/>",
        "<r></r>",
        "<r>texto com espacos, aspas \" ' e ]] ; fim</r>",
        "<r>  texto com brancos nas pontas  </r>",
        "<r\n\tb = 'um dois' a=\"1\"  xmlns:p=\"urn:p\" xmlns=\"urn:d\" p:c=\"3\"\r\n><p:x p:y=\"\"/><x></x></r >",
        "<a:r xmlns:a=\"urn:a\"><a:codigoResposta><b>1</b><c>2</c><d/><e>3</e></a:codigoResposta>"
        "<a:codigoResposta>9</a:codigoResposta></a:r>",
        "<r xmlns:a=\"urn:a\"><x xmlns:a=\"urn:outro\"><a:codigoResposta>7</a:codigoResposta></x></r>",
        "<r><a.b-c_d>1</a.b-c_d><_x/><Z9/></r>",
        fundo,
    };
    for (const auto& c : cases) {
        const auto plain = plat::PlainXml::Read(c);
        // A refused text ends the test here, because the optional is dereferenced below.
        ASSERT_TRUE(plain.has_value()) << c;
        const auto doc = plat::XmlDocument::Parse(c);
        EXPECT_EQ(plain->Formatted(), doc.Write(false)) << c;
        // The list mixes prefixed names, plain ones and "nada", which no case contains. An absent
        // element and an empty one both read as an empty string, so FirstText alone cannot tell
        // them apart.
        for (const char* nome : {"a:codigoResposta", "a:nsuSemParar", "a:volume", "r", "x", "c", "nada"}) {
            const auto e = doc.FirstElement(nome);
            EXPECT_EQ(plain->FirstText(nome), e ? e->text : "") << c << " / " << nome;
        }
    }
}

// Anything outside the subset is left to libxml2, whatever it makes of it.
TEST(PlainXmlTest, LeavesEverythingElseToTheLibrary) {
    // One level more than the deepest accepted text: 31 open tags and 31 matching close tags,
    // otherwise well formed.
    std::string fundo;
    for (int i = 0; i < 31; ++i) fundo += "<n>";
    for (int i = 0; i < 31; ++i) fundo += "</n>";
    // Past the library's size limit, where the library refuses it.
    const std::string grande = "<r>" + std::string(plat::XmlDocument::kMaxBytes, 'x') + "</r>";
    // Some of these are good XML, such as a comment or an &amp;, and others are broken, such as
    // <r></s>. An empty result therefore says that the reader declines, not that the text is
    // invalid. The border can be narrow: a next to p:a is declined although their namespaces
    // differ, while a next to p:c is accepted above.
    const std::string cases[] = {
        "",
        "<?xml version=\"1.0\"?><r/>",
        "\xEF\xBB\xBF<r/>",
        " <r/>",
        "<!DOCTYPE r><r/>",
        "<r><!-- c --></r>",
        "<r><![CDATA[x]]></r>",
        "<r><?pi x?></r>",
        "<r>a &amp; b</r>",
        "<r>a > b</r>",
        "<r>ab]]>c</r>",
        "<r>linha\nquebrada</r>",
        "<r>tab\tx</r>",
        "<r>acentua\xC3\xA7\xC3\xA3o</r>",
        "<r>   </r>",
        "<r> <a/></r>",
        "<r><a/> </r>",
        "<r>texto<a/></r>",
        "<r><a/>texto</r>",
        "<r a=\"x&amp;y\"/>",
        "<r a=\"x\ty\"/>",
        "<r a=\"x<y\"/>",
        "<r a='x\"y'/>",
        "<r a=x/>",
        "<r a=\"1\"b=\"2\"/>",
        "<r a=\"1\" a=\"2\"/>",
        "<r xmlns:p=\"urn:p\" a=\"1\" p:a=\"2\"/>",
        "<r xmlns=\"urn:a\" xmlns=\"urn:b\"/>",
        "<r xmlns:p=\"urn:a\" xmlns:p=\"urn:b\"/>",
        "<p:r/>",
        "<r p:a=\"1\"/>",
        "<r xmlns:p=\"\"/>",
        "<r xmlns=\"\"/>",
        "<r xmlns:p=\"http://www.w3.org/XML/1998/namespace\"/>",
        "<r xml:lang=\"pt\"/>",
        "<xmlr/>",
        "<r xmlns:xmlp=\"urn:x\"/>",
        "<a:b:c xmlns:a=\"urn:a\"/>",
        "<1r/>",
        "<r\xC3\xA7/>",
        "<r></s>",
        "<r></r x>",
        "<r/><s/>",
        "<r/>x",
        "<r>",
        "<r",
        "<r/",
        fundo,
        grande,
    };
    for (const auto& c : cases) EXPECT_FALSE(plat::PlainXml::Read(c).has_value()) << c;
}

}  // namespace
