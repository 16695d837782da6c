#include "platform/PgQuery.h"

#include <libpq-fe.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/PgConnection.h"
#include "platform/TextCodec.h"

namespace plat {

namespace {
constexpr unsigned kMoneyOid = 790;
}  // namespace

FieldType FieldTypeOfPgType(unsigned oid) {
    switch (oid) {
        case 23:
            return FieldType::ftInteger;  // int4
        case 21:
            return FieldType::ftSmallint;  // int2
        case 20:
            return FieldType::ftLargeint;  // int8
        case 1700:
            return FieldType::ftBCD;  // numeric
        case 700:                     // float4
        case 701:
            return FieldType::ftFloat;  // float8
        case kMoneyOid:
            return FieldType::ftCurrency;
        case 16:
            return FieldType::ftBoolean;  // bool
        case 1082:
            return FieldType::ftDate;  // date
        case 1083:
            return FieldType::ftTime;  // time
        case 1114:
            return FieldType::ftTimeStamp;  // timestamp
        case 1184:
            return FieldType::ftDateTime;  // timestamptz
        case 1043:
            return FieldType::ftString;  // varchar
        case 25:
            return FieldType::ftMemo;  // text
        case 1042:
            return FieldType::ftFixedChar;  // bpchar
        case 17:
            return FieldType::ftBlob;  // bytea
        case 2950:
            return FieldType::ftGuid;  // uuid
        default:
            return FieldType::ftString;
    }
}

namespace {

const char* kEmptyStatement = "Command text must not be empty";

// "4321.750" -> "4321,75"; "50.00" -> "50" (with ',' as the separator).
std::string NumericText(std::string s) {
    size_t dot = s.find('.');
    if (dot != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.')
            s.pop_back();
        else
            s[dot] = FormatSettings().DecimalSeparator.load();
    }
    return s;
}

// Whole part of a numeric's text, read exactly: through a double, integers
// above 2^53 would come back rounded. NaN, infinities and values beyond 64
// bits are not integers.
int64_t NumericWholePart(const std::string& raw) {
    int64_t v;
    if (!TryStrToInt64(raw.substr(0, raw.find('.')), v))
        throw EConvertError("'" + raw + "' is not a valid integer value");
    return v;
}

int ReadDigits(const std::string& s, size_t& i, size_t count) {
    if (i + count > s.size()) throw EConvertError("'" + s + "' is not a valid date and time");
    int v = 0;
    for (size_t k = 0; k < count; ++k, ++i) {
        if (s[i] < '0' || s[i] > '9') throw EConvertError("'" + s + "' is not a valid date and time");
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

// ISO texts of the server: "YYYY-MM-DD", "hh:mm:ss[.ffffff]" and both joined
// by a blank, possibly followed by a zone offset (dropped: the value is read
// in the session's time zone). Anything else after them is refused: a date
// before Christ ("... BC") read as the same day AD would be another date.
TDateTime ParseIsoDateTime(const std::string& s, FieldType type) {
    DateTimeParts p;
    size_t i = 0;
    bool hasDate = type != FieldType::ftTime;
    if (hasDate) {
        p.year = ReadDigits(s, i, 4);
        if (i < s.size() && s[i] >= '0' && s[i] <= '9') throw EConvertError("'" + s + "' is not a valid date and time");
        ++i;
        p.month = ReadDigits(s, i, 2);
        ++i;
        p.day = ReadDigits(s, i, 2);
        if (i < s.size() && s[i] == ' ')
            ++i;
        else if (i < s.size())
            throw EConvertError("'" + s + "' is not a valid date and time");
    }
    if (i < s.size()) {
        p.hour = ReadDigits(s, i, 2);
        ++i;
        p.minute = ReadDigits(s, i, 2);
        ++i;
        p.second = ReadDigits(s, i, 2);
        if (i < s.size() && s[i] == '.') {
            ++i;
            int ms = 0, digits = 0;
            while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
                if (digits < 3) ms = ms * 10 + (s[i] - '0');
                ++digits;
                ++i;
            }
            while (digits < 3) ms *= 10, ++digits;
            p.millisecond = ms;
        }
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {  // "+hh", "-hh:mm", "+hh:mm:ss"
            ++i;
            ReadDigits(s, i, 2);
            for (int grupo = 0; grupo < 2 && i < s.size() && s[i] == ':'; ++grupo) {
                ++i;
                ReadDigits(s, i, 2);
            }
        }
        if (i < s.size()) throw EConvertError("'" + s + "' is not a valid date and time");
    }
    if (!hasDate) {
        p.year = 1899;
        p.month = 12;
        p.day = 30;
    }
    return EncodeDateTime(p);
}

bool IsDateType(FieldType t) {
    return t == FieldType::ftDate || t == FieldType::ftTime || t == FieldType::ftDateTime ||
           t == FieldType::ftTimeStamp;
}

// The error of a failed statement: the server's primary message on one line
// and its SQLSTATE, or libpq's own message; the session counts as lost when
// there is no result at all (libpq could not even send) or it is gone.
EDatabaseError ErrorOf(PgConnection& connection, const PGresult* res) {
    const char* primary = res ? PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const char* sqlState = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    const bool lost = !res || PQstatus(connection.Handle()) == CONNECTION_BAD;
    return EDatabaseError(OneLine(primary ? primary : PQerrorMessage(connection.Handle())), sqlState ? sqlState : "",
                          lost);
}

bool IsNumberType(FieldType t) {
    return t == FieldType::ftInteger || t == FieldType::ftSmallint || t == FieldType::ftLargeint ||
           t == FieldType::ftBCD || t == FieldType::ftFloat || t == FieldType::ftCurrency;
}

// Numbers read from their decimal text rather than through a double.
bool IsDecimalType(FieldType t) { return t == FieldType::ftBCD || t == FieldType::ftCurrency; }

}  // namespace

// ---- PgResult ----------------------------------------------------------------

PgResult::PgResult(pg_result* res) : res_(res) {}
PgResult::~PgResult() { PQclear(res_); }
int PgResult::RowCount() const { return PQntuples(res_); }
int PgResult::FieldCount() const { return PQnfields(res_); }
std::string PgResult::FieldName(int c) const { return PQfname(res_, c); }
FieldType PgResult::DataType(int c) const { return FieldTypeOfPgType(PQftype(res_, c)); }
int PgResult::Size(int c) const {
    const Oid tipo = PQftype(res_, c);
    const int modificador = PQfmod(res_, c);
    // varchar and bpchar keep the width plus the 4 bytes of the length word.
    return (tipo == 1043 || tipo == 1042) && modificador >= 4 ? modificador - 4 : 0;
}
bool PgResult::IsNull(int r, int c) const { return r < 0 || r >= RowCount() || PQgetisnull(res_, r, c); }

std::string PgResult::Text(int r, int c) const {
    if (IsNull(r, c)) return "";
    return std::string(PQgetvalue(res_, r, c), static_cast<size_t>(PQgetlength(res_, r, c)));
}

int PgResult::FieldIndex(const std::string& name) const {
    // Without a copy per column: a row's fields are looked up by name on every read.
    for (int c = 0; c < FieldCount(); ++c) {
        const char* campo = PQfname(res_, c);
        if (campo && SameTextAscii(campo, name)) return c;
    }
    return -1;
}

std::string PgResult::NumberText(int r, int c) const {
    if (!money_ || PQftype(res_, c) != kMoneyOid || IsNull(r, c)) return Text(r, c);
    const std::string text = Text(r, c);
    if (auto number = MoneyDecimalText(text, *money_)) return *number;
    throw EConvertError("'" + text + "' is not a valid money value");
}

bool PgResult::HoldsMoney() const {
    for (int c = 0; c < FieldCount(); ++c)
        if (PQftype(res_, c) == kMoneyOid)
            for (int r = 0; r < RowCount(); ++r)
                if (!IsNull(r, c)) return true;
    return false;
}

int64_t PgResult::RowsAffected() const {
    const char* n = PQcmdTuples(res_);
    return n && *n ? std::strtoll(n, nullptr, 10) : 0;
}

void RefuseNulBytes(const std::string& sql) {
    if (sql.find('\0') != std::string::npos) throw EDatabaseError("Statement text holds a NUL byte");
}

namespace {

std::shared_ptr<PgResult> Execute(PgConnection& connection, const std::string& sql,
                                  const std::vector<std::optional<std::string>>* params) {
    RefuseNulBytes(sql);
    if (params)
        for (size_t i = 0; i < params->size(); ++i)
            if ((*params)[i] && (*params)[i]->find('\0') != std::string::npos)
                throw EDatabaseError("Parameter $" + std::to_string(i + 1) + " holds a NUL byte");
    if (Trim(sql).empty()) throw EDatabaseError(kEmptyStatement);
    if (!connection.Connected()) throw EDatabaseError("Connection is not open", "", true);
    if (connection.StatementTrace) {
        static const std::vector<std::optional<std::string>> kNone;
        connection.StatementTrace(sql, params ? *params : kNone);
    }
    CMessagesScope cMessages;
    PGresult* res;
    if (params) {
        std::vector<const char*> values;
        for (const auto& p : *params) values.push_back(p ? p->c_str() : nullptr);
        res = PQexecParams(connection.Handle(), sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                           nullptr, nullptr, 0);
    } else {
        res = PQexec(connection.Handle(), sql.c_str());
    }
    auto result = std::make_shared<PgResult>(res);
    switch (PQresultStatus(res)) {
        case PGRES_COMMAND_OK:
        case PGRES_TUPLES_OK:
            return result;
        case PGRES_EMPTY_QUERY:
            throw EDatabaseError(kEmptyStatement);
        default:
            break;
    }
    throw ErrorOf(connection, res);
}

// The rows a query keeps: money is read in the format the session wrote it
// in, asked at once, before anything else can change the session. A format
// this program cannot read leaves money as its text: reading it as a number
// then fails (EConvertError), the other columns read as ever.
std::shared_ptr<const PgResult> Rows(PgConnection& connection, const std::string& sql,
                                     const std::vector<std::optional<std::string>>* params) {
    auto result = Execute(connection, sql, params);
    if (result->HoldsMoney()) {
        try {
            result->SetMoneyFormat(ReadMoneyFormat(connection));
        } catch (const EConvertError&) {
        }
    }
    return result;
}

}  // namespace

std::shared_ptr<const PgResult> PgExecute(PgConnection& connection, const std::string& sql,
                                          const std::vector<std::optional<std::string>>* params) {
    return Execute(connection, sql, params);
}

namespace {

// A session that ended while a statement ran, worded as PQexec words it: the
// statement's whole message (the server's last words) followed by libpq's.
EDatabaseError SessionEnded(PgConnection& connection, const PGresult* res) {
    return EDatabaseError(OneLine(std::string(PQresultErrorMessage(res)) + PQerrorMessage(connection.Handle())), "",
                          true);
}

}  // namespace

// ---- PgPipeline --------------------------------------------------------------

PgPipeline::PgPipeline(PgConnection& connection, const std::vector<std::string>& statements)
    : results_(statements.size()), errors_(statements.size()) {
    for (const auto& sql : statements) {
        RefuseNulBytes(sql);
        if (Trim(sql).empty()) throw EDatabaseError(kEmptyStatement);
    }
    if (!connection.Connected()) throw EDatabaseError("Connection is not open", "", true);
    CMessagesScope cMessages;
    PGconn* conn = connection.Handle();
    if (!PQenterPipelineMode(conn))
        throw EDatabaseError(OneLine(PQerrorMessage(conn)), "", PQstatus(conn) == CONNECTION_BAD);

    // libpq 15 refuses PQsendQuery in pipeline mode: the extended protocol
    // without parameters sends the same text.
    bool sent = true;
    for (const auto& sql : statements)
        if (!(sent = PQsendQueryParams(conn, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0) == 1)) break;
    sent = sent && PQpipelineSync(conn) == 1;

    // Each statement's result is followed by a null; the sync's own result
    // ends the pipeline. Two nulls in a row: the session is gone and nothing
    // more will come.
    size_t current = 0;
    bool answered = false;
    std::vector<std::shared_ptr<const PgResult>> kept;  // owns the failed results below
    std::vector<const PGresult*> failed(statements.size(), nullptr);
    while (sent && current <= statements.size()) {
        PGresult* res = PQgetResult(conn);
        if (!res) {
            if (!answered) break;
            ++current;
            answered = false;
            continue;
        }
        answered = true;
        const ExecStatusType status = PQresultStatus(res);
        if (status == PGRES_PIPELINE_SYNC) {
            PQclear(res);
            break;
        }
        auto result = std::make_shared<const PgResult>(res);
        if (current >= statements.size() || results_[current] || errors_[current]) continue;
        switch (status) {
            case PGRES_COMMAND_OK:
            case PGRES_TUPLES_OK:
                results_[current] = result;
                break;
            case PGRES_EMPTY_QUERY:
                errors_[current] = std::make_exception_ptr(EDatabaseError(kEmptyStatement));
                break;
            case PGRES_PIPELINE_ABORTED:
                break;  // skipped: the earlier error stands for it
            default:
                kept.push_back(result);
                failed[current] = res;
                break;
        }
    }
    // Errors are read once everything has come, as PQexec reads them: a
    // session that ended reports the server's last words and libpq's, without
    // a SQLSTATE. Statements without an answer of their own take the error
    // before them, or the session's.
    const bool gone = PQstatus(conn) == CONNECTION_BAD;
    std::exception_ptr earlier;
    for (size_t i = 0; i < statements.size(); ++i) {
        if (failed[i])
            errors_[i] =
                std::make_exception_ptr(gone ? SessionEnded(connection, failed[i]) : ErrorOf(connection, failed[i]));
        if (errors_[i])
            earlier = errors_[i];
        else if (!results_[i])
            errors_[i] = earlier ? earlier : std::make_exception_ptr(ErrorOf(connection, nullptr));
    }
    // A session left in pipeline mode would refuse every later statement.
    if (!PQexitPipelineMode(conn)) connection.Close();
}

std::shared_ptr<const PgResult> PgPipeline::Result(size_t i) const {
    if (i >= results_.size()) throw EDatabaseError("Pipeline result out of range: " + std::to_string(i));
    if (errors_[i]) std::rethrow_exception(errors_[i]);
    return results_[i];
}

// ---- PgField -----------------------------------------------------------------

PgField::PgField(std::shared_ptr<const PgResult> result, int row, int column)
    : result_(std::move(result)), row_(row), column_(column) {}

std::string PgField::FieldName() const { return result_->FieldName(column_); }
FieldType PgField::DataType() const { return result_->DataType(column_); }
int PgField::Size() const { return result_->Size(column_); }
bool PgField::IsNull() const { return result_->IsNull(row_, column_); }
std::string PgField::RawText() const { return result_->Text(row_, column_); }
std::string PgField::NumberText() const { return result_->NumberText(row_, column_); }

std::string PgField::AsString() const {
    if (IsNull()) return "";
    const std::string raw = RawText();
    switch (DataType()) {
        case FieldType::ftFixedChar:
            return RightTrimSpaces(raw);
        case FieldType::ftBCD:
        case FieldType::ftCurrency:
            return NumericText(NumberText());
        case FieldType::ftFloat:
            return FloatToStr(AsFloat());
        case FieldType::ftBoolean:
            return raw == "t" ? "True" : "False";
        case FieldType::ftDate:
            return FormatDateTime("dd/mm/yyyy", AsDateTime());
        case FieldType::ftTime:
            return FormatDateTime("hh:nn:ss", AsDateTime());
        case FieldType::ftDateTime:
        case FieldType::ftTimeStamp: {
            TDateTime v = AsDateTime();
            return FormatDateTime(v == std::trunc(v) ? "dd/mm/yyyy" : "dd/mm/yyyy hh:nn:ss", v);
        }
        case FieldType::ftBlob: {
            size_t n = 0;
            unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(raw.c_str()), &n);
            if (!bytes) return raw;
            std::string out(reinterpret_cast<char*>(bytes), n);
            PQfreemem(bytes);
            return out;
        }
        default:
            return raw;
    }
}

int64_t PgField::AsLargeInt() const {
    if (IsNull()) return 0;
    FieldType t = DataType();
    if (t == FieldType::ftBoolean) return RawText() == "t" ? 1 : 0;
    if (IsDecimalType(t)) return NumericWholePart(NumberText());
    if (t == FieldType::ftFloat || IsDateType(t)) return TruncToInt64(AsFloat());
    return StrToInt64(AsString());
}

int PgField::AsInteger() const {
    int64_t v = AsLargeInt();
    if (v < INT32_MIN || v > INT32_MAX) throw EConvertError("'" + RawText() + "' is not a valid integer value");
    return static_cast<int>(v);
}

double PgField::AsFloat() const {
    if (IsNull()) return 0;
    FieldType t = DataType();
    if (IsNumberType(t)) return StrToFloat(NumberText(), '.');
    if (IsDateType(t)) return AsDateTime();
    if (t == FieldType::ftBoolean) return RawText() == "t" ? 1 : 0;
    return StrToFloat(AsString());
}

bool PgField::AsBoolean() const {
    if (IsNull()) return false;
    FieldType t = DataType();
    if (t == FieldType::ftBoolean) return RawText() == "t";
    if (IsNumberType(t)) return AsFloat() != 0;
    std::string s = UpperCase(Trim(AsString()));
    if (s == "TRUE" || s == "T" || s == "S" || s == "Y" || s == "1") return true;
    if (s == "FALSE" || s == "F" || s == "N" || s == "0" || s.empty()) return false;
    throw EConvertError("'" + AsString() + "' is not a valid boolean value");
}

TDateTime PgField::AsDateTime() const {
    if (IsNull()) return 0;
    FieldType t = DataType();
    if (IsDateType(t)) return ParseIsoDateTime(RawText(), t);
    if (IsNumberType(t)) return AsFloat();
    const std::string s = Trim(AsString());
    return ParseIsoDateTime(s, s.find('-') == std::string::npos ? FieldType::ftTime : FieldType::ftTimeStamp);
}

// ---- PgQuery -----------------------------------------------------------------

PgQuery::PgQuery(PgConnection& connection) : connection_(&connection) {}

void PgQuery::Open(const std::string& sql) {
    Close();
    // A query goes by the extended protocol even without parameters: the
    // server refuses a text holding more than one statement there, so a
    // reading routine never runs a statement stacked after its query.
    static const std::vector<std::optional<std::string>> kNone;
    result_ = Rows(*connection_, sql, &kNone);
    row_ = 0;
}

void PgQuery::Open(const std::string& sql, const std::vector<std::optional<std::string>>& params) {
    Close();
    result_ = Rows(*connection_, sql, &params);
    row_ = 0;
}

void PgQuery::Open(const std::string& sql, const PgParams& params) {
    Close();
    const PgBoundStatement bound = BindNamedParams(sql, params);
    result_ = Rows(*connection_, bound.sql, &bound.values);
    row_ = 0;
}

int64_t PgQuery::ExecSQL(const std::string& sql) {
    Close();
    return PgExecute(*connection_, sql, nullptr)->RowsAffected();
}

void PgQuery::Close() {
    result_.reset();
    row_ = 0;
}

bool PgQuery::Eof() const { return !result_ || row_ >= result_->RowCount(); }
bool PgQuery::IsEmpty() const { return !result_ || result_->RowCount() == 0; }
int PgQuery::RecordCount() const { return result_ ? result_->RowCount() : 0; }
void PgQuery::First() { row_ = 0; }
void PgQuery::Next() {
    if (!Eof()) ++row_;
}

int PgQuery::CurrentRow() const { return Eof() ? -1 : row_; }

int PgQuery::FieldCount() const { return result_ ? result_->FieldCount() : 0; }

PgField PgQuery::Fields(int column) const {
    if (!result_ || column < 0 || column >= result_->FieldCount())
        throw EDatabaseError("Field index out of range: " + std::to_string(column));
    return PgField(result_, CurrentRow(), column);
}

std::optional<PgField> PgQuery::FindField(const std::string& name) const {
    if (!result_) return std::nullopt;
    int c = result_->FieldIndex(name);
    if (c < 0) return std::nullopt;
    return PgField(result_, CurrentRow(), c);
}

PgField PgQuery::FieldByName(const std::string& name) const {
    auto f = FindField(name);
    if (!f) throw EDatabaseError("Field '" + name + "' not found");
    return *f;
}

}  // namespace plat
