// CdsToJson writes its text directly; these tests hold it byte for byte to
// the document path it replaced (rows built as plat::Json, written by
// plat::WriteJson) over datasets of every field type and awkward values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "framework/ucUtilsXE.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/Json.h"
#include "platform/MemDataset.h"
#include "support/LogCapture.h"

using plat::FieldType;

namespace {

// Each test runs UtilsXE::CdsToJson and a reference conversion built here over the same dataset,
// then expects equal text and equal error lines. Preencher fills a dataset from the field list and
// the awkward values, and Comparar runs both conversions once for each envelope. The reference
// never logs: it returns its text and its error lines in this struct. The real function's errors
// come from the captured log, which the fixture shares between calls, so only the lines added by
// the current call are compared.
struct Referencia {
    std::string texto;
    std::vector<std::string> erros;  // log lines, "ERRO->" included
};

// Null fields too by their type: 0, false or "".
plat::Json ValorReferencia(const plat::MemField& f) {
    // Only ftInteger becomes a JSON number among the integer types. ftLargeint, ftSmallint, ftWord
    // and ftAutoInc reach the default and are written as text, so a large integer 9 gives "9" in
    // quotes. ftCurrency, ftSingle and ftExtended go the same way.
    switch (f.DataType()) {
        case FieldType::ftInteger:
            return f.AsInteger();
        case FieldType::ftFloat:
        case FieldType::ftFMTBcd:
        case FieldType::ftBCD: {
            const double d = f.AsFloat();
            // JSON has no form for NaN or infinity, so such a value fails like any other
            // conversion and ends the reading in the caller's catch.
            if (!std::isfinite(d)) throw plat::EConvertError("'" + f.AsString() + "' não é um número finito");
            return d;
        }
        case FieldType::ftBoolean:
            return f.AsBoolean();
        default:
            return f.AsString();
    }
}

// The former path: a document of rows, then the platform writer.
Referencia CdsToJsonReferencia(plat::MemDataset& ds, const std::string& propriedade, bool padrao) {
    Referencia r;
    plat::Json linhas = plat::Json::array();
    // Declared outside the try so that the catch can name the field being read.
    std::string campo;
    try {
        if (ds.Active()) {
            for (ds.First(); !ds.Eof(); ds.Next()) {
                plat::Json linha = plat::Json::object();
                for (int i = 0; i < ds.FieldCount(); ++i) {
                    // Set before the value is read: if the conversion throws, the message must
                    // name this field and not the previous one.
                    campo = ds.Fields(i).FieldName();
                    linha[ds.Fields(i).FieldName()] = ValorReferencia(ds.Fields(i));
                }
                // Reached only when the whole row converted, so a row that throws halfway never
                // enters the array.
                linhas.push_back(std::move(linha));
            }
        }
    } catch (const std::exception& e) {
        r.erros.push_back("ERRO->CdsToJson " + campo + ": " + e.what());
    }
    // Must be written before the last branch moves the rows away.
    const std::string arrayTexto = plat::WriteJson(linhas);
    if (padrao) {
        // The standard form takes precedence and uses "OBJ" whatever propriedade holds. It carries
        // the array as a JSON string, not as a nested array.
        r.texto = UtilsXE::RetornaObjeto(arrayTexto, "OBJ");
    } else if (propriedade.empty()) {
        r.texto = arrayTexto;
    } else {
        plat::Json o = plat::Json::object();
        // The name goes through the writer as a key, so it is escaped like any other text.
        o[propriedade] = std::move(linhas);
        r.texto = plat::WriteJson(o);
    }
    return r;
}

std::vector<std::string> ErrosCdsToJson(const std::vector<std::string>& linhas) {
    std::vector<std::string> out;
    // With start position 0, rfind can match only at the beginning, which makes it a prefix test.
    for (const auto& l : linhas)
        if (l.rfind("ERRO->CdsToJson", 0) == 0) out.push_back(l);
    return out;
}

// Texts that escaping must get right: quotes, backslash, every control
// character, DEL, two-, three- and four-byte UTF-8, bytes that are not UTF-8.
std::vector<std::string> TextosDificeis() {
    // The "solto" entry holds four different faults: a lead byte without its continuation, a byte
    // that never occurs in UTF-8, an encoded surrogate, and a sequence above U+10FFFF.
    std::vector<std::string> t = {"",
                                  "simples",
                                  "aspas \" e barra \\ e / barra",
                                  "a\xC3\xA7\xC3\xA3o \xE2\x82\xAC \xF0\x9F\x98\x80",
                                  "del \x7F fim",
                                  "solto \xC3 e \xFF e \xED\xA0\x80 e \xF4\x90\x80\x80",
                                  "linha\r\nnova\ttab\b\f"};
    std::string controles;
    // Starts at 1 because the zero byte has its own entry below.
    for (int c = 1; c < 0x20; ++c) controles += static_cast<char>(c);
    t.push_back(controles);
    // The explicit length, 3 + 1 + 4 = 8, keeps the text after the zero byte; without it the
    // string would end at "nul".
    t.push_back(std::string("nul\0meio", 8));
    return t;
}

std::vector<double> RealDificeis() {
    // Several entries need all their digits to come back equal: 0.29 * 100 is 28.999999999999996
    // and 0.1 + 0.2 is 0.30000000000000004 in a double.
    return {0.0,
            -0.0,
            0.29 * 100,
            0.1 + 0.2,
            1e15,
            1e15 - 1,
            123456789012345678.0,
            -1e300,
            std::numeric_limits<double>::max(),
            std::numeric_limits<double>::min(),
            std::numeric_limits<double>::denorm_min(),
            0.00001,
            0.0000099999,
            -4321.75,
            1.0 / 3};
}

// Every accepted field type, with a name that needs escaping among them.
const std::vector<std::pair<std::string, FieldType>>& Campos() {
    static const std::vector<std::pair<std::string, FieldType>> campos = {
        {"S", FieldType::ftString},     {"MEMO", FieldType::ftMemo},
        {"I", FieldType::ftInteger},    {"SM", FieldType::ftSmallint},
        {"L", FieldType::ftLargeint},   {"B", FieldType::ftBCD},
        {"F", FieldType::ftFloat},      {"C", FieldType::ftCurrency},
        {"O", FieldType::ftBoolean},    {"D", FieldType::ftDate},
        {"H", FieldType::ftTime},       {"DT", FieldType::ftDateTime},
        {"TS", FieldType::ftTimeStamp}, {"FC", FieldType::ftFixedChar},
        {"W", FieldType::ftWideString}, {"WM", FieldType::ftWideMemo},
        {"WO", FieldType::ftWord},      {"AI", FieldType::ftAutoInc},
        {"FB", FieldType::ftFMTBcd},    {"EX", FieldType::ftExtended},
        {"SG", FieldType::ftSingle},    {"n\"o\\m\xC3\xA9\x01", FieldType::ftString}};
    return campos;
}

// Rows that run through every awkward value; every fifth field null.
void Preencher(plat::MemDataset& ds, int linhas) {
    // Text fields get room for 200, more than the longest awkward text; the others take no size.
    for (const auto& [nome, tipo] : Campos())
        ds.FieldDefs().Add(nome, tipo, plat::IsTextFieldType(tipo) && tipo != FieldType::ftGuid ? 200 : 0);
    ds.CreateDataSet();
    const auto textos = TextosDificeis();
    const auto reais = RealDificeis();
    for (int r = 0; r < linhas; ++r) {
        ds.Append();
        for (int i = 0; i < ds.FieldCount(); ++i) {
            plat::MemField& f = ds.Fields(i);
            // Row plus column shifts the values by one from row to row, so a column does not
            // repeat one value. In row 0 the fields 4, 9, 14 and 19 stay null, in row 1 the fields
            // 3, 8, 13 and 18.
            const int k = r + i;
            if (k % 5 == 4) continue;
            // The narrow types are tested before the general predicates. ftSmallint and ftWord get
            // 0 or 32767, which fit both, while the general integer branch gives the 32-bit
            // extremes or -k. Likewise 1234.5 and -0.125 are exact in a single and within four
            // decimals. Dates alternate between midnight and a time after noon.
            const FieldType t = f.DataType();
            if (plat::IsTextFieldType(t))
                f.SetAsString(textos[static_cast<size_t>(k) % textos.size()]);
            else if (t == FieldType::ftBoolean)
                f.SetAsBoolean(k % 2 == 0);
            else if (t == FieldType::ftSmallint || t == FieldType::ftWord)
                f.SetAsInteger(k % 2 ? 0 : 32767);
            else if (plat::IsIntegerFieldType(t))
                f.SetAsInteger(k % 3 == 0 ? std::numeric_limits<int32_t>::min()
                                          : (k % 3 == 1 ? std::numeric_limits<int32_t>::max() : -k));
            else if (t == FieldType::ftSingle || t == FieldType::ftCurrency)
                f.SetAsFloat(k % 2 ? 1234.5 : -0.125);
            else if (plat::IsFloatFieldType(t))
                f.SetAsFloat(reais[static_cast<size_t>(k) % reais.size()]);
            else if (plat::IsDateTimeFieldType(t))
                f.SetAsDateTime(k % 2 ? 45000.0 : 45000.5 + k / 1000.0);
        }
        ds.Post();
    }
}

class UtilsXECdsToJsonTest : public ::testing::Test {
protected:
    // With a decimal comma, a JSON number written by the local format would show up at once, since
    // it must still have a point.
    void SetUp() override { plat::FormatSettings().DecimalSeparator = ','; }

    // Every envelope of CdsToJson against the former path, text and log.
    void Comparar(plat::MemDataset& ds) {
        // The last name has a quote, an accent, a line break and an invalid byte, so the
        // envelope's key is tested for escaping as well as the values.
        struct Forma {
            std::string propriedade;
            bool padrao;
        } formas[] = {{"OBJ", false}, {"OBJ", true}, {"", false}, {"p\"r\xC3\xB3p\n\xFF", false}};
        for (const auto& forma : formas) {
            SCOPED_TRACE("propriedade " + forma.propriedade + (forma.padrao ? " padrao" : ""));
            const size_t antes = ErrosCdsToJson(log.Messages()).size();
            // The cursor is not at the first row here: filling leaves it on the last one and the
            // reference runs it to the end. The texts match only if CdsToJson rewinds by itself.
            const std::string texto = UtilsXE::CdsToJson(ds, forma.propriedade, forma.padrao);
            auto erros = ErrosCdsToJson(log.Messages());
            // The log keeps the lines of earlier forms and datasets, so those counted before the
            // call are dropped.
            erros.erase(erros.begin(), erros.begin() + static_cast<std::ptrdiff_t>(antes));
            const Referencia ref = CdsToJsonReferencia(ds, forma.propriedade, forma.padrao);
            EXPECT_EQ(texto, ref.texto);
            EXPECT_EQ(erros, ref.erros);
            // Controls must be enabled again after the call, also when a field failed.
            EXPECT_FALSE(ds.ControlsDisabled());
        }
    }

    testsupport::TempRoot root;
    testsupport::LogCapture log;
};

}  // namespace

TEST_F(UtilsXECdsToJsonTest, DirectWriterMatchesTheDocumentPathOnEveryFieldType) {
    plat::MemDataset ds;
    // Each column sees 40 consecutive values of k, so each of the nine texts comes up at least
    // four times in a text column, and at most one in five is null.
    Preencher(ds, 40);
    Comparar(ds);
}

TEST_F(UtilsXECdsToJsonTest, DirectWriterMatchesTheDocumentPathOnEmptyAndClosedDatasets) {
    plat::MemDataset vazio;
    Preencher(vazio, 0);
    Comparar(vazio);
    // Never created, so it is not active and the reference skips its loop; the result is still an
    // empty array in each envelope.
    plat::MemDataset fechado;
    Comparar(fechado);
}

// A field that fails leaves its whole row out, and the rows after it; the
// failure is logged once. Dates out of range fail.
TEST_F(UtilsXECdsToJsonTest, DirectWriterMatchesTheDocumentPathWhenAFieldFails) {
    // The bad rows cover the first (0), the middle (3 and 5) and the last (8) of nine. With 3, the
    // rows 0 to 2 are expected in the text.
    struct Caso {
        const char* nome;
        FieldType tipo;
        int linhaRuim;
        double valor;
    } casos[] = {
        {"DIA", FieldType::ftDate, 0, 1e9},
        {"MOMENTO", FieldType::ftTimeStamp, 3, -1e9},
        {"n\"ome", FieldType::ftDateTime, 8, 1e9},
        {"DATA", FieldType::ftDateTime, 5, 1e9},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        plat::MemDataset ds;
        ds.FieldDefs().Add("CODIGO", FieldType::ftInteger);
        ds.FieldDefs().Add(c.nome, c.tipo);
        ds.FieldDefs().Add("DEPOIS", FieldType::ftString, 10);
        ds.CreateDataSet();
        for (int r = 0; r < 9; ++r) {
            ds.Append();
            ds.Fields(0).SetAsInteger(r);
            // SetAsFloat stores the raw number, so an impossible date gets into the row and fails
            // only when it is read as text.
            ds.Fields(1).SetAsFloat(r == c.linhaRuim ? c.valor : 40000.25 + r);
            ds.Fields(2).SetAsString("d");
            ds.Post();
        }
        // Makes sure the case really fails; otherwise Comparar could pass with two empty error
        // lists.
        EXPECT_EQ(CdsToJsonReferencia(ds, "OBJ", false).erros.size(), 1u);
        Comparar(ds);
    }
}
