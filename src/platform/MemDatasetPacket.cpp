// The XML data packet of MemDataset: written with libxml2's writer (which
// escapes '&', '<', '"' and CR, LF, TAB in attribute values), read through
// XmlDocument. Layout:
//   <?xml version="1.0" encoding="UTF-8" standalone="yes"?>
//   <DATAPACKET Version="2.0"><METADATA><FIELDS>
//   <FIELD attrname="CODIGO" fieldtype="i4"/>...</FIELDS><PARAMS/></METADATA>
//   <ROWDATA><ROW CODIGO="1" .../>...</ROWDATA></DATAPACKET>
// A null value has no attribute. Reading refuses, leaving the dataset as it
// was, whatever it could not carry back whole: a change log, a nested
// dataset, an unknown type token or element, a name that is no XML name.
#include <libxml/tree.h>
#include <libxml/xmlwriter.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>

#include "platform/Base64.h"
#include "platform/DecimalText.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/MemDataset.h"
#include "platform/TextCodec.h"
#include "platform/XmlDocument.h"

namespace plat {

namespace {

struct TypeToken {
    FieldType type;
    const char* token;
    const char* subtype;  // "" for none
};

// How each field type is written. Types that share a packet class come back
// as the first type of their class (ftFixedChar is read as ftString).
const TypeToken kWritten[] = {
    {FieldType::ftSmallint, "i2", ""},
    {FieldType::ftWord, "ui2", ""},
    {FieldType::ftInteger, "i4", ""},
    {FieldType::ftAutoInc, "i4", "Autoinc"},
    {FieldType::ftLargeint, "i8", ""},
    {FieldType::ftFloat, "r8", ""},
    {FieldType::ftExtended, "r8", ""},
    {FieldType::ftSingle, "r8", ""},
    {FieldType::ftCurrency, "r8", "Money"},
    {FieldType::ftBCD, "fixed", ""},
    {FieldType::ftFMTBcd, "fixed", ""},
    {FieldType::ftBoolean, "boolean", ""},
    {FieldType::ftString, "string", ""},
    {FieldType::ftWideString, "string", ""},
    {FieldType::ftFixedChar, "string", ""},
    {FieldType::ftGuid, "string", ""},
    {FieldType::ftDate, "date", ""},
    {FieldType::ftTime, "time", ""},
    {FieldType::ftDateTime, "dateTime", ""},
    {FieldType::ftTimeStamp, "SQLdateTime", ""},
    {FieldType::ftMemo, "bin.hex", "Text"},
    {FieldType::ftWideMemo, "bin.hex", "WideText"},
    {FieldType::ftBlob, "bin.hex", "Binary"},
    {FieldType::ftBytes, "bin.hex", "Binary"},
    {FieldType::ftVarBytes, "bin.hex", "Binary"},
    {FieldType::ftGraphic, "bin.hex", "Binary"},
};

// What reading takes besides the written forms.
const TypeToken kReadOnly[] = {
    {FieldType::ftWideString, "string.uni", ""},
    {FieldType::ftFMTBcd, "fixedFMT", ""},
};

const TypeToken* WrittenToken(FieldType t) {
    for (const TypeToken& tt : kWritten)
        if (tt.type == t) return &tt;
    return nullptr;
}

// A name that can stand as an attribute of ROW: an XML name without a
// namespace prefix, and not a namespace declaration.
bool IsXmlName(const std::string& name) {
    return !name.empty() && xmlValidateNCName(reinterpret_cast<const xmlChar*>(name.c_str()), 0) == 0 &&
           name.rfind("xmlns", 0) != 0;
}

// Text an XML 1.0 attribute can carry: valid UTF-8 without the control
// characters XML forbids (TAB, LF and CR are allowed and escaped).
bool XmlCarries(const std::string& s) {
    if (!IsValidUtf8(s)) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
        // U+FFFE and U+FFFF (EF BF BE/BF) are not XML characters either.
        if (c == 0xEF && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xBF &&
            static_cast<unsigned char>(s[i + 2]) >= 0xBE)
            return false;
    }
    return true;
}

std::string DateForm(const DateTimeParts& p) { return ZeroPad(p.year, 4) + ZeroPad(p.month, 2) + ZeroPad(p.day, 2); }
std::string TimeForm(const DateTimeParts& p) {
    return ZeroPad(p.hour, 2) + ":" + ZeroPad(p.minute, 2) + ":" + ZeroPad(p.second, 2) + ZeroPad(p.millisecond, 3);
}

// The shortest text that reads back as the same double: the packet keeps
// every bit of a float value.
std::string NumberForm(double v) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

// A number field's value kept as decimal text is written as that text.
std::string ValueForm(FieldType t, const FieldValue& v) {
    if (auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
    if (auto* b = std::get_if<bool>(&v)) return *b ? "TRUE" : "FALSE";
    if (auto* s = std::get_if<std::string>(&v)) {
        if (IsBytesFieldType(t) || t == FieldType::ftMemo || t == FieldType::ftWideMemo)
            return EncodeBase64(std::vector<std::uint8_t>(s->begin(), s->end()));
        return *s;
    }
    const double d = std::get<double>(v);
    if (!IsDateTimeFieldType(t)) return NumberForm(d);
    const DateTimeParts p = DecodeDateTime(d);
    if (t == FieldType::ftDate) return DateForm(p);
    if (t == FieldType::ftTime) return TimeForm(p);
    return DateForm(p) + "T" + TimeForm(p);
}

struct WriterDeleter {
    void operator()(xmlTextWriter* w) const { xmlFreeTextWriter(w); }
};
struct BufferDeleter {
    void operator()(xmlBuffer* b) const { xmlBufferFree(b); }
};

class PacketWriter {
public:
    PacketWriter() : buffer_(xmlBufferCreate()) {
        if (!buffer_) throw EXmlError("Nao foi possivel escrever o XML");
        writer_.reset(xmlNewTextWriterMemory(buffer_.get(), 0));
        if (!writer_) throw EXmlError("Nao foi possivel escrever o XML");
    }
    void StartDocument() { Check(xmlTextWriterStartDocument(writer_.get(), "1.0", "UTF-8", "yes")); }
    void Start(const char* name) { Check(xmlTextWriterStartElement(writer_.get(), X(name))); }
    void End() { Check(xmlTextWriterEndElement(writer_.get())); }
    void Attribute(const std::string& name, const std::string& value) {
        Check(xmlTextWriterWriteAttribute(writer_.get(), X(name.c_str()), X(value.c_str())));
    }
    std::string Finish() {
        Check(xmlTextWriterEndDocument(writer_.get()));
        writer_.reset();  // flushes into the buffer
        return std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer_.get())),
                           static_cast<size_t>(xmlBufferLength(buffer_.get())));
    }

private:
    static const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }
    static void Check(int rc) {
        if (rc < 0) throw EXmlError("Nao foi possivel escrever o XML");
    }
    std::unique_ptr<xmlBuffer, BufferDeleter> buffer_;
    std::unique_ptr<xmlTextWriter, WriterDeleter> writer_;
};

// ---- reading ------------------------------------------------------------------

[[noreturn]] void Refuse(const std::string& why) { throw EXmlError("Pacote XML invalido: " + why); }

FieldType TypeOfToken(const std::string& name, const std::string& token, const std::string& subtype) {
    for (const TypeToken& tt : kWritten)
        if (token == tt.token && subtype == tt.subtype) return tt.type;
    for (const TypeToken& tt : kReadOnly)
        if (token == tt.token && subtype == tt.subtype) return tt.type;
    Refuse("campo \"" + name + "\" de tipo desconhecido \"" + token +
           (subtype.empty() ? "" : "\" SUBTYPE \"" + subtype) + "\"");
}

int Digits(const std::string& s, size_t at, size_t count, bool& ok) {
    int v = 0;
    if (at + count > s.size()) {
        ok = false;
        return 0;
    }
    for (size_t i = at; i < at + count; ++i) {
        if (s[i] < '0' || s[i] > '9') ok = false;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

bool ReadDate(const std::string& s, size_t at, DateTimeParts& p) {
    bool ok = true;
    p.year = Digits(s, at, 4, ok);
    p.month = Digits(s, at + 4, 2, ok);
    p.day = Digits(s, at + 6, 2, ok);
    return ok && IsValidDate(p.year, p.month, p.day);
}

// "hh:nn:ss" with the milliseconds "zzz" optional.
bool ReadTime(const std::string& s, size_t at, DateTimeParts& p) {
    bool ok = true;
    const size_t n = s.size() - at;
    if (n != 8 && n != 11) return false;
    p.hour = Digits(s, at, 2, ok);
    p.minute = Digits(s, at + 3, 2, ok);
    p.second = Digits(s, at + 6, 2, ok);
    p.millisecond = n == 11 ? Digits(s, at + 8, 3, ok) : 0;
    return ok && s[at + 2] == ':' && s[at + 5] == ':' && p.hour < 24 && p.minute < 60 && p.second < 60;
}

FieldValue ReadValue(const std::string& name, FieldType t, const std::string& text) {
    auto bad = [&]() { Refuse("valor \"" + text + "\" do campo \"" + name + "\""); };
    if (IsIntegerFieldType(t) || IsFloatFieldType(t) || t == FieldType::ftBoolean) {
        FieldValue raw;
        if (t == FieldType::ftBoolean) {
            const std::string u = UpperCase(text);
            if (u != "TRUE" && u != "FALSE") bad();
            return u == "TRUE";
        }
        if (IsIntegerFieldType(t)) {
            int64_t v = 0;
            auto res = std::from_chars(text.data(), text.data() + text.size(), v);
            if (res.ec != std::errc() || res.ptr != text.data() + text.size()) bad();
            raw = v;
        } else {
            // A number a double would change stays its text (DecimalText.h).
            if (auto exact = ExactDecimalText(text, '.')) return *exact;
            double v = 0;
            auto res = std::from_chars(text.data(), text.data() + text.size(), v);
            if (res.ec != std::errc() || res.ptr != text.data() + text.size() || !std::isfinite(v)) bad();
            raw = v;
        }
        return raw;
    }
    if (IsDateTimeFieldType(t)) {
        DateTimeParts p;
        bool ok = false;
        if (t == FieldType::ftDate)
            ok = text.size() == 8 && ReadDate(text, 0, p);
        else if (t == FieldType::ftTime)
            ok = ReadTime(text, 0, p);
        else
            ok = text.size() > 9 && text[8] == 'T' && ReadDate(text, 0, p) && ReadTime(text, 9, p);
        if (!ok) bad();
        return EncodeDateTime(p);
    }
    if (IsBytesFieldType(t) || t == FieldType::ftMemo || t == FieldType::ftWideMemo) {
        try {
            std::vector<std::uint8_t> bytes = DecodeBase64(text);
            return std::string(bytes.begin(), bytes.end());
        } catch (const EConvertError&) {
            bad();
        }
    }
    return text;
}

int ReadWidth(const std::string& name, const std::string& text) {
    int v = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size() || v < 0)
        Refuse("WIDTH \"" + text + "\" do campo \"" + name + "\"");
    return v;
}

FieldDef ReadField(const XmlElement& el) {
    FieldDef def;
    std::string token, subtype, width, label;
    bool hasName = false;
    for (const XmlAttribute& a : el.Attributes()) {
        if (a.name == "attrname") {
            def.Name = a.value;
            hasName = true;
        } else if (a.name == "fieldtype") {
            token = a.value;
        } else if (a.name == "SUBTYPE") {
            subtype = a.value;
        } else if (a.name == "WIDTH") {
            width = a.value;
        } else if (a.name == "required") {
            def.Required = a.value == "true";
        } else if (a.name == "fieldname") {
            label = a.value;
        }
        // DECIMALS, readonly, hidden and the like describe, they hold no data.
    }
    if (!hasName || def.Name.empty()) Refuse("FIELD sem attrname");
    if (!IsXmlName(def.Name)) Refuse("nome de campo \"" + def.Name + "\" nao e um nome XML");
    if (!label.empty() && label != def.Name) Refuse("campo \"" + def.Name + "\" com fieldname \"" + label + "\"");
    if (!el.Children().empty() || token == "nested") Refuse("campo \"" + def.Name + "\" e um dataset aninhado");
    if (el.HasText()) Refuse("texto em FIELD \"" + def.Name + "\"");
    def.DataType = TypeOfToken(def.Name, token, subtype);
    if (!width.empty()) def.Size = ReadWidth(def.Name, width);
    return def;
}

// The fields of a METADATA element.
std::vector<FieldDef> ReadMetadata(const XmlElement& part) {
    std::vector<FieldDef> fields;
    bool sawFields = false;
    for (const XmlElement& m : part.Children()) {
        const std::string mName = m.LocalName();
        if (mName == "FIELDS" && !sawFields) {
            sawFields = true;
            for (const XmlElement& f : m.Children()) {
                if (f.LocalName() != "FIELD") Refuse("elemento <" + f.LocalName() + "> em FIELDS");
                FieldDef def = ReadField(f);
                for (const FieldDef& other : fields)
                    if (LowerCase(other.Name) == LowerCase(def.Name)) Refuse("campo \"" + def.Name + "\" repetido");
                def.FieldNo = static_cast<int>(fields.size()) + 1;
                fields.push_back(std::move(def));
            }
        } else if (mName == "PARAMS" && !m.HasText()) {
            for (const XmlAttribute& a : m.Attributes())
                if (a.name == "CHANGE_LOG") Refuse("pacote com registro de alteracoes (CHANGE_LOG)");
            if (!m.Children().empty()) Refuse("elemento <" + m.Children()[0].LocalName() + "> em PARAMS");
        } else {
            Refuse("elemento <" + mName + "> em METADATA");
        }
    }
    if (!sawFields) Refuse("METADATA sem FIELDS");
    return fields;
}

std::vector<FieldValue> ReadRow(const XmlElement& row, const std::vector<FieldDef>& fields) {
    if (row.LocalName() != "ROW") Refuse("elemento <" + row.LocalName() + "> em ROWDATA");
    if (!row.Children().empty()) Refuse("ROW com elementos (dataset aninhado)");
    if (row.HasText()) Refuse("texto em ROW");
    std::vector<FieldValue> values(fields.size());
    std::vector<bool> seen(fields.size());
    for (const XmlAttribute& a : row.Attributes()) {
        size_t i = 0;
        while (i < fields.size() && fields[i].Name != a.name) ++i;
        if (i == fields.size()) {
            if (a.name == "RowState") Refuse("pacote com registro de alteracoes (RowState)");
            Refuse("atributo \"" + a.name + "\" de ROW nao e um campo");
        }
        if (seen[i]) Refuse("campo \"" + a.name + "\" repetido em ROW");
        seen[i] = true;
        values[i] = ReadValue(a.name, fields[i].DataType, a.value);
    }
    return values;
}

// Takes each row of the packet's ROWDATA as the parser closes it, so that
// the tree never holds more than one row. Whether an element is a row the
// walk below reads is known from what closed before it: of DATAPACKET's
// children, METADATA alone, read whole. The children of any other part of a
// packet are dropped unread: the walk refuses that part, or one before it,
// before it would look at them. The first bad row's refusal is kept for the
// walk to give where it would have met it, so that a parse error later in
// the text still comes first.
class RowTaker {
public:
    explicit RowTaker(std::vector<std::vector<FieldValue>>& rows) : rows_(rows) {}

    bool operator()(const XmlElement& el, int depth) noexcept {
        if (depth == 2) {
            ++partsClosed_;
            taking_ = false;
            if (partsClosed_ == 1 && el.LocalName() == "METADATA" && el.Parent().LocalName() == "DATAPACKET") {
                try {
                    fields_ = ReadMetadata(el);
                    taking_ = true;
                } catch (...) {
                    // The walk meets the same refusal.
                }
            }
            return false;
        }
        if (depth != 3 || el.Parent().LocalName() == "METADATA") return false;
        if (!taking_ || partsClosed_ != 1 || error_ || el.Parent().LocalName() != "ROWDATA") return true;
        try {
            rows_.push_back(ReadRow(el, fields_));
        } catch (...) {
            error_ = std::current_exception();
        }
        return true;
    }

    // The first bad row's refusal, if any.
    std::exception_ptr Error() const { return error_; }

private:
    std::vector<std::vector<FieldValue>>& rows_;
    std::vector<FieldDef> fields_;
    int partsClosed_ = 0;
    bool taking_ = false;
    std::exception_ptr error_;
};

MemDatasetData ReadPacket(const std::string& packet) {
    MemDatasetData data;
    RowTaker taker(data.Rows);
    std::optional<XmlDocument> parsed;
    try {
        parsed.emplace(XmlDocument::Parse(packet, MemDataset::kMaxPacketBytes, std::ref(taker)));
    } catch (const EXmlError& e) {
        Refuse(e.message());
    }
    const XmlDocument& doc = *parsed;
    const XmlElement root = doc.RootElement();
    if (root.LocalName() != "DATAPACKET") Refuse("elemento raiz <" + root.LocalName() + ">");
    bool sawMetadata = false, sawRows = false;
    const std::vector<XmlElement> parts = root.Children();
    for (const XmlElement& part : parts) {
        const std::string name = part.LocalName();
        if (name == "METADATA" && !sawMetadata) {
            sawMetadata = true;
            data.Fields = ReadMetadata(part);
        } else if (name == "ROWDATA" && sawMetadata && !sawRows) {
            sawRows = true;
            if (taker.Error()) std::rethrow_exception(taker.Error());
            for (const XmlElement& row : part.Children()) data.Rows.push_back(ReadRow(row, data.Fields));
        } else if (name == "ROWDATA") {
            Refuse(sawRows ? "ROWDATA repetido" : "ROWDATA sem METADATA antes");
        } else {
            Refuse("elemento <" + name + "> em DATAPACKET");
        }
        if (part.HasText()) Refuse("texto em <" + name + ">");
        for (const XmlElement& inner : part.Children())
            if (inner.LocalName() == "FIELDS" && inner.HasText()) Refuse("texto em FIELDS");
    }
    if (root.HasText()) Refuse("texto em DATAPACKET");
    if (!sawMetadata) Refuse("DATAPACKET sem METADATA");
    return data;
}

}  // namespace

std::string MemDataset::XMLData() const {
    CheckActive();
    const std::vector<FieldDef>& defs = defs_;
    // Text fields are declared as wide as their longest value, so that a
    // reader that trusts WIDTH loses nothing.
    std::vector<size_t> widths(defs.size());
    for (size_t f = 0; f < defs.size(); ++f) {
        const FieldDef& d = defs[f];
        if (!IsXmlName(d.Name)) throw EXmlError("Nome de campo \"" + d.Name + "\" nao e um nome XML");
        if (!WrittenToken(d.DataType)) throw EXmlError("Campo \"" + d.Name + "\" de tipo sem forma no pacote XML");
        const bool text = std::string(WrittenToken(d.DataType)->token) == "string";
        widths[f] = static_cast<size_t>(std::max(d.Size, 0));
        if (!text) continue;
        for (const auto& row : rows_) {
            if (auto* s = std::get_if<std::string>(&row[f])) {
                if (!XmlCarries(*s)) throw EXmlError("Campo \"" + d.Name + "\" com texto que o XML nao representa");
                widths[f] = std::max(widths[f], Utf8Length(*s));
            }
        }
        widths[f] = std::max<size_t>(widths[f], 1);
    }

    PacketWriter w;
    w.StartDocument();
    w.Start("DATAPACKET");
    w.Attribute("Version", "2.0");
    w.Start("METADATA");
    w.Start("FIELDS");
    for (size_t f = 0; f < defs.size(); ++f) {
        const TypeToken* tt = WrittenToken(defs[f].DataType);
        w.Start("FIELD");
        w.Attribute("attrname", defs[f].Name);
        w.Attribute("fieldtype", tt->token);
        if (defs[f].Required) w.Attribute("required", "true");
        if (*tt->subtype) w.Attribute("SUBTYPE", tt->subtype);
        if (std::string(tt->token) == "string") w.Attribute("WIDTH", std::to_string(widths[f]));
        w.End();
    }
    w.End();  // FIELDS
    w.Start("PARAMS");
    w.End();
    w.End();  // METADATA
    w.Start("ROWDATA");
    for (const auto& row : rows_) {
        w.Start("ROW");
        for (size_t f = 0; f < defs.size(); ++f)
            if (!std::holds_alternative<std::monostate>(row[f]))
                w.Attribute(defs[f].Name, ValueForm(defs[f].DataType, row[f]));
        w.End();
    }
    w.End();  // ROWDATA
    w.End();  // DATAPACKET
    return w.Finish();
}

void MemDataset::SetXMLData(const std::string& packet) {
    MemDatasetData data = ReadPacket(packet);
    try {
        SetData(std::move(data));
    } catch (const EConvertError& e) {
        // An integer out of its field's range, found while taking the rows.
        Refuse(e.message());
    }
}

void MemDataset::SaveToFile(const std::string& path) const {
    const std::string packet = XMLData();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw EInOutError("Nao foi possivel criar o arquivo " + path);
    out.write(packet.data(), static_cast<std::streamsize>(packet.size()));
    out.close();
    if (!out) throw EInOutError("Nao foi possivel gravar o arquivo " + path);
}

void MemDataset::LoadFromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw EInOutError("Nao foi possivel abrir o arquivo " + path);
    in.seekg(0, std::ios::end);
    const auto size = static_cast<size_t>(in.tellg());
    if (size > kMaxPacketBytes)
        throw EXmlError("XML maior que o limite de " + std::to_string(kMaxPacketBytes) + " bytes");
    in.seekg(0);
    std::string packet(size, '\0');
    in.read(packet.data(), static_cast<std::streamsize>(size));
    if (!in) throw EInOutError("Nao foi possivel ler o arquivo " + path);
    SetXMLData(packet);
}

}  // namespace plat
