#pragma once
// Query results on libpq, shaped like the data-access layer's query component:
// open a statement, walk its rows, read fields by name (letter case ignored).
// Each column carries the field class that its PostgreSQL type maps to, from
// one table (FieldTypeOfPgType); the row mapper of the data-access object
// decides by that class what it loads. A money column reads as the number it
// holds, whatever the session's monetary locale (PgMoney.h).
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "platform/FieldType.h"
#include "platform/PgMoney.h"
#include "platform/PgNamedParams.h"

struct pg_result;

namespace plat {

class PgConnection;

// The one table from a PostgreSQL type (by its OID) to a field class.
FieldType FieldTypeOfPgType(unsigned oid);

class PgResult;

// One column of the current row.
class PgField {
public:
    PgField(std::shared_ptr<const PgResult> result, int row, int column);

    std::string FieldName() const;
    FieldType DataType() const;
    // Declared width of a varchar(n) or char(n) column; 0 for every other.
    int Size() const;
    bool IsNull() const;
    // The text the server sent, untouched ("" for null).
    std::string RawText() const;
    // A numeric or money value as decimal text (DecimalText.h form; money
    // read by PgMoney.h), any other column's raw text. EConvertError for a
    // money text that does not follow the session's format.
    std::string NumberText() const;
    // The platform's text rendering: char(n) right-trimmed; numeric and money
    // without trailing fractional zeros and with the process decimal separator;
    // floats in the general form; booleans "True"/"False"; dates
    // "dd/mm/yyyy", times "hh:nn:ss", time stamps "dd/mm/yyyy hh:nn:ss"
    // (the time left out at midnight); bytea as its bytes; null as "".
    std::string AsString() const;
    // Conversions; null gives 0, false or the zero date. A text that does
    // not convert throws EConvertError.
    int AsInteger() const;
    int64_t AsLargeInt() const;
    double AsFloat() const;
    bool AsBoolean() const;
    TDateTime AsDateTime() const;

private:
    std::shared_ptr<const PgResult> result_;
    int row_;
    int column_;
};

// The data of one executed statement.
class PgResult {
public:
    explicit PgResult(pg_result* res);
    ~PgResult();
    PgResult(const PgResult&) = delete;
    PgResult& operator=(const PgResult&) = delete;
    int RowCount() const;
    int FieldCount() const;
    int FieldIndex(const std::string& name) const;  // -1 when missing
    std::string FieldName(int column) const;
    FieldType DataType(int column) const;
    int Size(int column) const;  // as PgField::Size
    bool IsNull(int row, int column) const;
    std::string Text(int row, int column) const;
    // As PgField::NumberText. Until SetMoneyFormat, money is its raw text.
    std::string NumberText(int row, int column) const;
    int64_t RowsAffected() const;

    // Whether some money column holds a value, and the format money was
    // written in (asked of the session right after the statement ran).
    bool HoldsMoney() const;
    void SetMoneyFormat(const PgMoneyFormat& format) { money_ = format; }

private:
    pg_result* res_;
    std::optional<PgMoneyFormat> money_;
};

class PgQuery {
public:
    explicit PgQuery(PgConnection& connection);

    // Runs the statement and keeps its rows; the cursor stands on the first.
    // One statement only: a text holding several is refused by the server.
    void Open(const std::string& sql);
    void Open(const std::string& sql, const std::vector<std::optional<std::string>>& params);
    // With named parameters (PgNamedParams.h): checked and bound before anything is sent.
    void Open(const std::string& sql, const PgParams& params);
    // Runs a statement that returns no rows; the rows affected. The text may
    // hold several statements (scripts), as PgConnection::ExecSQL.
    int64_t ExecSQL(const std::string& sql);
    void Close();
    bool Active() const { return result_ != nullptr; }

    bool Eof() const;
    bool IsEmpty() const;
    int RecordCount() const;
    void First();
    void Next();

    int FieldCount() const;
    PgField Fields(int column) const;
    // Throws EDatabaseError naming the field when there is no such column.
    PgField FieldByName(const std::string& name) const;
    std::optional<PgField> FindField(const std::string& name) const;

    PgConnection& Connection() const { return *connection_; }

private:
    int CurrentRow() const;  // the row fields read: past the end reads as null
    PgConnection* connection_;
    std::shared_ptr<const PgResult> result_;
    int row_ = 0;
};

// Throws EDatabaseError when a statement text holds a NUL byte: libpq takes
// C strings and would send the text cut there. A routine that logs its
// statement before running it calls this first, so the log never holds one.
void RefuseNulBytes(const std::string& sql);

// Runs a statement on a connection and returns its result; throws
// EDatabaseError with the server's message on one line. A NUL byte in the
// text or in a bound value is refused before anything is sent. Used by
// PgQuery and PgConnection alike; only PgQuery reads the money format, for
// the rows it keeps.
std::shared_ptr<const PgResult> PgExecute(PgConnection& connection, const std::string& sql,
                                          const std::vector<std::optional<std::string>>* params);

// Statements without parameters sent as one libpq pipeline and answered in
// one round trip. The server runs them in order and skips every one after
// the first that fails (an open transaction then stays open, failed, for
// the caller to roll back). The connection has left pipeline mode when the
// constructor returns or throws; one that cannot leave it is closed.
class PgPipeline {
public:
    PgPipeline(PgConnection& connection, const std::vector<std::string>& statements);

    // The result of statement `i`; throws its error as PgExecute would, or,
    // for a statement the server skipped, the error that made it skip.
    std::shared_ptr<const PgResult> Result(size_t i) const;

private:
    std::vector<std::shared_ptr<const PgResult>> results_;
    std::vector<std::exception_ptr> errors_;
};

}  // namespace plat
