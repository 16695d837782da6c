/*
 * Keeps a table in memory: rows of typed cells, a cursor, an optional filter and one edit buffer.
 * CreateDataSet or SetData opens it; Edit, Insert or Append prepares the buffer, MemField setters
 * convert values with ConvertTo and write them there, and Post moves the buffer into rows_. A
 * MemField holds only a column index and goes through CellValue and SetCellValue, so the same
 * object reads the buffer during an edit and the current row otherwise. Filtered-out rows stay in
 * rows_ but are skipped by the cursor and the counts. rows_ and rowIds_ must stay parallel.
 */
#include "platform/MemDataset.h"

#include <cmath>
#include <limits>

#include "platform/DateConvert.h"
#include "platform/DecimalText.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/MemDatasetFilter.h"
#include "platform/TextCodec.h"

namespace plat {

namespace {

// One shared null, so that CellValue can return a reference even when there is no row to point
// into.
const FieldValue kNull;

bool RefusedType(FieldType t) {
    return t == FieldType::ftVariant || t == FieldType::ftArray || t == FieldType::ftUnknown;
}

// Inclusive limits for CheckedInteger; types not named here get the full 64-bit range, which makes
// the check pass for them.
void IntegerRange(FieldType t, int64_t& lo, int64_t& hi) {
    switch (t) {
        case FieldType::ftSmallint:
            lo = std::numeric_limits<int16_t>::min(), hi = std::numeric_limits<int16_t>::max();
            return;
        case FieldType::ftWord:
            lo = 0, hi = std::numeric_limits<uint16_t>::max();
            return;
        case FieldType::ftInteger:
        case FieldType::ftAutoInc:
            lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
            return;
        default:
            lo = std::numeric_limits<int64_t>::min(), hi = std::numeric_limits<int64_t>::max();
    }
}

int64_t CheckedInteger(const std::string& fieldName, FieldType t, int64_t v) {
    int64_t lo = 0, hi = 0;
    IntegerRange(t, lo, hi);
    if (v < lo || v > hi)
        throw EConvertError(std::to_string(v) + " is not a valid value for field '" + fieldName +
                            "'. The allowed range is " + std::to_string(lo) + " to " + std::to_string(hi));
    return v;
}

// Whole days for date fields, the time of day for time fields.
double DatePart(FieldType t, double v) {
    // Checked first, since truncating an infinity or NaN would give no usable date.
    if (!std::isfinite(v)) throw EConvertError("Invalid date and time value");
    if (t == FieldType::ftDate) return std::trunc(v);
    // The sign is dropped along with the days: 45000.75 and -1.75 both give 0.75.
    if (t == FieldType::ftTime) return std::fabs(v - std::trunc(v));
    return v;
}

double ParseDateText(FieldType t, const std::string& text) {
    if (t == FieldType::ftDate) return StrToDate(text);
    if (t == FieldType::ftTime) return StrToTime(text);
    return StrToDateTime(text);
}

// Ignores case and outer spaces, and throws on anything outside the two lists, blank text
// included; callers therefore deal with blank text beforehand.
bool ParseBoolean(const std::string& text) {
    const std::string s = UpperCase(Trim(text));
    if (s == "TRUE" || s == "T" || s == "S" || s == "Y" || s == "1") return true;
    if (s == "FALSE" || s == "F" || s == "N" || s == "0") return false;
    throw EConvertError("'" + text + "' is not a valid boolean value");
}

// Converts any value to the kind the field type holds (see FieldValue).
FieldValue ConvertTo(const std::string& name, FieldType t, const FieldValue& v) {
    // Null fits every field type. With it ruled out here, the std::get calls that end the branches
    // below can rely on the one kind not yet tested.
    if (std::holds_alternative<std::monostate>(v)) return v;
    if (IsIntegerFieldType(t)) {
        if (auto* i = std::get_if<int64_t>(&v)) return CheckedInteger(name, t, *i);
        if (auto* d = std::get_if<double>(&v)) {
            // Halves round away from zero, so 2.5 is stored as 3 and -2.5 as -3.
            const double r = std::round(*d);
            // The upper bound is exclusive because 2^63 itself does not fit in int64_t, while
            // -2^63 does. Writing the test as a negated "in range" also rejects NaN, which fails
            // both comparisons; the cast below would be undefined for such values.
            if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
                throw EConvertError(FloatToStr(*d) + " is not a valid value for field '" + name + "'");
            return CheckedInteger(name, t, static_cast<int64_t>(r));
        }
        if (auto* b = std::get_if<bool>(&v)) return CheckedInteger(name, t, *b ? 1 : 0);
        const std::string& s = std::get<std::string>(v);
        // Blank text means null here, not zero, and not an error; the number, date and boolean
        // branches below do the same.
        if (Trim(s).empty()) return kNull;
        int64_t n = 0;
        if (!TryStrToInt64(s, n)) throw EConvertError("'" + s + "' is not a valid integer value");
        return CheckedInteger(name, t, n);
    }
    if (IsFloatFieldType(t) || IsDateTimeFieldType(t)) {
        // A number field keeps, as its decimal text, a value that a double
        // would change (DecimalText.h).
        double d = 0;
        if (auto* i = std::get_if<int64_t>(&v)) {
            if (IsFloatFieldType(t))
                if (auto exact = ExactDecimalText(*i)) return *exact;
            // Date fields, and integers that need no exact text, go on as a double.
            d = static_cast<double>(*i);
        } else if (auto* f = std::get_if<double>(&v))
            d = *f;
        else if (auto* b = std::get_if<bool>(&v))
            d = *b ? 1 : 0;
        else {
            const std::string& s = std::get<std::string>(v);
            if (Trim(s).empty()) return kNull;
            if (IsFloatFieldType(t))
                if (auto exact = ExactDecimalText(Trim(s), FormatSettings().DecimalSeparator)) return *exact;
            // Dates are parsed according to the field type, so a time field expects a time alone
            // and a date field a date alone.
            d = IsDateTimeFieldType(t) ? ParseDateText(t, s) : StrToFloat(s);
        }
        // Applied whatever the source was, so a double of 45000.75 put in a date field is stored
        // as 45000.
        if (IsDateTimeFieldType(t)) return DatePart(t, d);
        if (!std::isfinite(d)) throw EConvertError("Invalid floating point value for field '" + name + "'");
        return d;
    }
    if (t == FieldType::ftBoolean) {
        if (auto* b = std::get_if<bool>(&v)) return *b;
        if (auto* i = std::get_if<int64_t>(&v)) return *i != 0;
        if (auto* f = std::get_if<double>(&v)) return *f != 0;
        const std::string& s = std::get<std::string>(v);
        if (Trim(s).empty()) return kNull;
        return ParseBoolean(s);
    }
    // Text and bytes.
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    if (auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
    if (auto* f = std::get_if<double>(&v)) return FloatToStr(*f);
    return std::string(std::get<bool>(v) ? "True" : "False");
}

}  // namespace

FieldValue ConvertFieldValue(const std::string& name, FieldType t, const FieldValue& value) {
    return ConvertTo(name, t, value);
}

// ---- FieldDefList -------------------------------------------------------------

FieldDef& FieldDefList::Add(const std::string& name, FieldType type, int size, bool required) {
    FieldDef def;
    def.Name = name;
    def.DataType = type;
    def.Size = size;
    def.Required = required;
    // Taken before the push, so numbering starts at 1. The returned reference should be used at
    // once, as RebuildFields does to set Calculated: a later Add can move the items.
    def.FieldNo = Count() + 1;
    defs_.push_back(def);
    return defs_.back();
}

// Compares without regard to case and returns the first match, or -1.
int FieldDefList::IndexOf(const std::string& name) const {
    const std::string wanted = LowerCase(name);
    for (size_t i = 0; i < defs_.size(); ++i)
        if (LowerCase(defs_[i].Name) == wanted) return static_cast<int>(i);
    return -1;
}

// The index must be valid. Later definitions keep their FieldNo: removing the first of 1, 2, 3
// leaves 2, 3 until RebuildFields adds them afresh as 1, 2.
void FieldDefList::Remove(int i) { defs_.erase(defs_.begin() + i); }

// ---- MemField -----------------------------------------------------------------

MemField::MemField(MemDataset& dataset, int index) : dataset_(&dataset), index_(index) {}

// These getters read defs_, the copy made when the dataset was opened, and not fieldDefs_. index_
// is valid only while the dataset stays open with the same fields.
const std::string& MemField::FieldName() const { return dataset_->defs_[static_cast<size_t>(index_)].Name; }
FieldType MemField::DataType() const { return dataset_->defs_[static_cast<size_t>(index_)].DataType; }
int MemField::Size() const { return dataset_->defs_[static_cast<size_t>(index_)].Size; }
bool MemField::Required() const { return dataset_->defs_[static_cast<size_t>(index_)].Required; }
int MemField::FieldNo() const { return dataset_->defs_[static_cast<size_t>(index_)].FieldNo; }
bool MemField::Calculated() const { return dataset_->defs_[static_cast<size_t>(index_)].Calculated; }

bool MemField::IsNull() const { return std::holds_alternative<std::monostate>(Value()); }
void MemField::Clear() { dataset_->SetCellValue(index_, kNull); }
const FieldValue& MemField::Value() const { return dataset_->CellValue(index_); }
void MemField::SetValue(const FieldValue& value) {
    // The conversion happens before the cell is touched, so a value that is refused leaves the old
    // one in the buffer.
    dataset_->SetCellValue(index_, ConvertTo(FieldName(), DataType(), value));
}

std::string MemField::AsString() const {
    const FieldValue& v = Value();
    const FieldType t = DataType();
    if (std::holds_alternative<std::monostate>(v)) return "";
    if (auto* s = std::get_if<std::string>(&v)) {
        // Text in a float field is a number kept exactly by ConvertTo. It is stored in a neutral
        // form and gets the decimal separator only on the way out.
        if (IsFloatFieldType(t)) return DecimalTextWithSeparator(*s, FormatSettings().DecimalSeparator);
        // Trailing spaces of a fixed-length text are hidden on reading only; Value() still returns
        // them.
        return t == FieldType::ftFixedChar ? RightTrimSpaces(*s) : *s;
    }
    if (auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
    if (auto* b = std::get_if<bool>(&v)) return *b ? "True" : "False";
    const double d = std::get<double>(v);
    switch (t) {
        case FieldType::ftDate:
            return FormatDateTime("dd/mm/yyyy", d);
        case FieldType::ftTime:
            return FormatDateTime("hh:nn:ss", d);
        case FieldType::ftDateTime:
        case FieldType::ftTimeStamp:
            // A date-time with no fraction shows the date alone: 45000.0 has no time part, while
            // 45000.5 is followed by 12:00:00.
            return FormatDateTime(d == std::trunc(d) ? "dd/mm/yyyy" : "dd/mm/yyyy hh:nn:ss", d);
        default:
            return FloatToStr(d);
    }
}

// The format applies to date and number fields only. A null value, an empty format or another type
// falls back to AsString, so null displays as empty text.
std::string MemField::DisplayText() const {
    if (IsNull() || displayFormat_.empty()) return AsString();
    const FieldType t = DataType();
    if (IsDateTimeFieldType(t)) return FormatDateTime(displayFormat_, AsDateTime());
    if (IsFloatFieldType(t) || IsIntegerFieldType(t)) return FormatFloat(displayFormat_, AsFloat());
    return AsString();
}

int32_t MemField::AsInteger() const {
    const int64_t v = AsLargeInt();
    // The value is fetched as 64 bits and then narrowed with a check, so a large number throws
    // instead of wrapping round.
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        throw EConvertError(std::to_string(v) + " is not a valid integer value");
    return static_cast<int32_t>(v);
}

// Null reads as 0, as it does in AsFloat and AsDateTime; callers that must tell the two apart need
// IsNull. Text in a float field takes the decimal-text route, since it was not stored with the
// local separator.
int64_t MemField::AsLargeInt() const {
    const FieldValue& v = Value();
    if (auto* i = std::get_if<int64_t>(&v)) return *i;
    if (auto* d = std::get_if<double>(&v)) return TruncToInt64(*d);
    if (auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
    if (auto* s = std::get_if<std::string>(&v))
        return IsFloatFieldType(DataType()) ? DecimalTextToInt64(*s) : StrToInt64(*s);
    return 0;
}

double MemField::AsFloat() const {
    const FieldValue& v = Value();
    if (auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
    if (auto* d = std::get_if<double>(&v)) return *d;
    if (auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
    if (auto* s = std::get_if<std::string>(&v))
        return IsFloatFieldType(DataType()) ? DecimalTextToDouble(*s) : StrToFloat(*s);
    return 0;
}

bool MemField::AsBoolean() const {
    const FieldValue& v = Value();
    if (auto* b = std::get_if<bool>(&v)) return *b;
    if (auto* i = std::get_if<int64_t>(&v)) return *i != 0;
    if (auto* d = std::get_if<double>(&v)) return *d != 0;
    if (auto* s = std::get_if<std::string>(&v)) {
        if (IsFloatFieldType(DataType())) return *s != "0";
        // Blank text reads as false, but other text that ParseBoolean does not know throws.
        return Trim(*s).empty() ? false : ParseBoolean(*s);
    }
    return false;
}

TDateTime MemField::AsDateTime() const {
    const FieldValue& v = Value();
    if (auto* d = std::get_if<double>(&v)) return *d;
    if (auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
    if (auto* s = std::get_if<std::string>(&v))
        return IsFloatFieldType(DataType()) ? DecimalTextToDouble(*s) : StrToDateTime(*s);
    // The one kind refused here: numbers count as days, and null falls through to 0.
    if (std::holds_alternative<bool>(v)) throw EConvertError("Invalid conversion of a Boolean field to a date");
    return 0;
}

void MemField::SetAsString(const std::string& text) { SetValue(text); }
void MemField::SetAsInteger(int32_t value) { SetValue(int64_t{value}); }
void MemField::SetAsLargeInt(int64_t value) { SetValue(value); }
void MemField::SetAsFloat(double value) { SetValue(value); }
void MemField::SetAsBoolean(bool value) { SetValue(value); }
void MemField::SetAsDateTime(TDateTime value) {
    // Text fields receive the date written out in the same patterns AsString uses for date-times.
    // An integer field also gets that text and so throws EConvertError in ConvertTo.
    if (!IsDateTimeFieldType(DataType()) && !IsFloatFieldType(DataType()))
        SetValue(FormatDateTime(value == std::trunc(value) ? "dd/mm/yyyy" : "dd/mm/yyyy hh:nn:ss", value));
    else
        SetValue(value);
}

// ---- MemDataset ----------------------------------------------------------------

MemDataset::MemDataset() = default;
MemDataset::~MemDataset() = default;

void MemDataset::CheckActive() const {
    if (!Active()) throw EDatabaseError("Cannot perform this operation on a closed dataset");
}

// Called by every move and by Append and Insert, so leaving a row saves its pending edit. Post may
// throw, for example on an empty required field; the caller then stops before moving and the edit
// stays open.
void MemDataset::CheckBrowseMode() {
    CheckActive();
    if (state_ == DataSetState::dsEdit || state_ == DataSetState::dsInsert) Post();
}

namespace {

void CheckDefs(const std::vector<FieldDef>& defs) {
    for (size_t i = 0; i < defs.size(); ++i) {
        const FieldDef& d = defs[i];
        if (Trim(d.Name).empty()) throw EDatabaseError("Field name missing");
        if (RefusedType(d.DataType))
            throw EDatabaseError("Field '" + d.Name + "' is of an unsupported type (" + FieldTypeName(d.DataType) +
                                 ")");
        // Names are compared without case because FindField looks them up that way; of two names
        // differing only in case, the second could never be found.
        for (size_t k = 0; k < i; ++k)
            if (LowerCase(defs[k].Name) == LowerCase(d.Name))
                throw EDatabaseError("Duplicate field name '" + d.Name + "'");
    }
}

}  // namespace

void MemDataset::RebuildFields(const std::vector<FieldDef>& defs) {
    // Destroys the MemField objects, so pointers and references obtained from Fields or FindField
    // before this are dead afterwards.
    fields_.clear();
    fieldDefs_.Clear();
    for (const FieldDef& d : defs) {
        // Size is kept for text and byte fields only; other types are stored with 0.
        const bool sized = IsTextFieldType(d.DataType) || IsBytesFieldType(d.DataType);
        fieldDefs_.Add(d.Name, d.DataType, sized ? d.Size : 0, d.Required).Calculated = d.Calculated;
    }
    defs_ = fieldDefs_.Items();
    for (int i = 0; i < fieldDefs_.Count(); ++i) fields_.push_back(std::make_unique<MemField>(*this, i));
}

void MemDataset::CreateDataSet() {
    // A copy is needed because RebuildFields clears fieldDefs_ while it reads the list it was
    // given.
    std::vector<FieldDef> defs = fieldDefs_.Items();
    CheckDefs(defs);
    if (defs.empty()) throw EDatabaseError("Cannot create a dataset without fields");
    // Compiled before anything is changed: a filter that throws leaves the dataset as it was.
    auto compiled = CompileFilter(filter_, defs);
    RebuildFields(defs);
    rows_.clear();
    ResetRowIds();
    editBuffer_.clear();
    compiled_ = std::move(compiled);
    state_ = DataSetState::dsBrowse;
    current_ = 0;
    eof_ = bof_ = true;
}

// Drops rows, fields and any unposted edit, but keeps fieldDefs_ and filter_, so CreateDataSet can
// open it again with the same columns.
void MemDataset::Close() {
    fields_.clear();
    defs_.clear();
    rows_.clear();
    ResetRowIds();
    editBuffer_.clear();
    compiled_.reset();
    state_ = DataSetState::dsInactive;
    current_ = 0;
    eof_ = bof_ = true;
}

void MemDataset::ResetRowIds() {
    rowIds_.clear();
    // The counter runs on and is not restarted, so rows loaded later do not repeat the ids of the
    // rows they replace.
    for (size_t i = 0; i < rows_.size(); ++i) rowIds_.push_back(nextRowId_++);
}

std::unique_ptr<CompiledFilter> MemDataset::CompileFilter(const std::string& filter,
                                                          const std::vector<FieldDef>& defs) const {
    // A null result means "no filter", and Passes then accepts every row.
    if (!filtered_ || Trim(filter).empty()) return nullptr;
    return std::make_unique<CompiledFilter>(filter, &defs);
}

bool MemDataset::Passes(size_t i) const { return !compiled_ || compiled_->Passes(rows_[i]); }

bool MemDataset::CurrentVisible() const {
    // The bounds test matters for an empty dataset, where current_ is 0 but no row 0 exists.
    return current_ >= 0 && static_cast<size_t>(current_) < rows_.size() && Passes(static_cast<size_t>(current_));
}

// The search includes row i itself, so callers pass current_ + 1 to leave the current row out.
int MemDataset::NextPassing(int i) const {
    for (int n = static_cast<int>(rows_.size()); i < n; ++i)
        if (i >= 0 && Passes(static_cast<size_t>(i))) return i;
    return -1;
}

int MemDataset::PriorPassing(int i) const {
    // The start is clamped to the last row, so an index beyond the end is allowed.
    for (i = std::min(i, static_cast<int>(rows_.size()) - 1); i >= 0; --i)
        if (Passes(static_cast<size_t>(i))) return i;
    return -1;
}

// Looks forward first, then back, so that the cursor rests on a passing row whenever there is one.
// With current_ at 2 and rows 1 and 4 passing it goes to 4; if only 1 passes, it goes back to 1.
// With none it becomes 0, which CurrentVisible then reports as not visible.
void MemDataset::SettleCursor() {
    if (CurrentVisible()) return;
    int i = NextPassing(current_ + 1);
    if (i < 0) i = PriorPassing(current_ - 1);
    current_ = i < 0 ? 0 : i;
}

MemField& MemDataset::Fields(int i) const {
    if (i < 0 || i >= FieldCount()) throw EDatabaseError("Field index out of range");
    return *fields_[static_cast<size_t>(i)];
}

MemField* MemDataset::FindField(const std::string& name) const {
    const std::string wanted = LowerCase(name);
    for (size_t i = 0; i < fields_.size(); ++i)
        if (LowerCase(defs_[i].Name) == wanted) return fields_[i].get();
    return nullptr;
}

MemField& MemDataset::FieldByName(const std::string& name) const {
    MemField* f = FindField(name);
    if (!f) throw EDatabaseError("Field '" + name + "' not found");
    return *f;
}

void MemDataset::First() {
    CheckBrowseMode();
    const int i = NextPassing(0);
    current_ = i < 0 ? 0 : i;
    bof_ = true;
    // Both ends are flagged at once only when no row passes.
    eof_ = i < 0;
}

void MemDataset::Last() {
    CheckBrowseMode();
    const int i = PriorPassing(static_cast<int>(rows_.size()) - 1);
    current_ = i < 0 ? 0 : i;
    eof_ = true;
    bof_ = i < 0;
}

void MemDataset::Next() {
    CheckBrowseMode();
    // When no further row passes, the cursor stays on the last one and just eof_ is set. A loop
    // that ends on Eof therefore still reads the last row's values, and Prior steps from that row.
    const int i = CurrentVisible() ? NextPassing(current_ + 1) : -1;
    if (i >= 0) {
        current_ = i;
        bof_ = false;
    } else {
        eof_ = true;
    }
}

void MemDataset::Prior() {
    CheckBrowseMode();
    const int i = CurrentVisible() ? PriorPassing(current_ - 1) : -1;
    if (i >= 0) {
        current_ = i;
        eof_ = false;
    } else {
        bof_ = true;
    }
}

// The cursor rests on a row that passes whenever one does, so a current row
// that does not pass means none does.
bool MemDataset::Eof() const { return !Active() || eof_ || !CurrentVisible(); }
bool MemDataset::Bof() const { return !Active() || bof_ || !CurrentVisible(); }
// A row being inserted counts as content, even before it is posted.
bool MemDataset::IsEmpty() const { return !Active() || (state_ != DataSetState::dsInsert && !CurrentVisible()); }

int MemDataset::RecordCount() const {
    if (!Active()) return 0;
    if (!compiled_) return static_cast<int>(rows_.size());
    int n = 0;
    for (size_t i = 0; i < rows_.size(); ++i) n += Passes(i) ? 1 : 0;
    return n;
}

// The position is 1-based and counts passing rows only: with rows 1, 3 and 4 passing, a cursor on
// row 3 gives 2. It is 0 while inserting or with no visible row.
int MemDataset::RecNo() const {
    if (!Active() || state_ == DataSetState::dsInsert || !CurrentVisible()) return 0;
    if (!compiled_) return current_ + 1;
    int n = 0;
    for (int i = 0; i <= current_; ++i) n += Passes(static_cast<size_t>(i)) ? 1 : 0;
    return n;
}

void MemDataset::SetRecNo(int recNo) {
    CheckBrowseMode();
    if (recNo < 1) return;
    int seen = 0;
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
        // The short-circuit makes seen count passing rows only. With rows 1, 3 and 4 passing and
        // recNo 2, row 1 brings seen to 1 and is skipped, and row 3 brings it to 2 and is chosen.
        // A number past the last passing row leaves the cursor alone.
        if (!Passes(static_cast<size_t>(i)) || ++seen < recNo) continue;
        current_ = i;
        eof_ = bof_ = false;
        return;
    }
}

void MemDataset::Append() {
    CheckBrowseMode();
    // The new row lives only in the buffer until Post; current_ does not move, which lets Cancel
    // return to the same row.
    editBuffer_.assign(fields_.size(), FieldValue{});
    appending_ = true;
    state_ = DataSetState::dsInsert;
}

void MemDataset::Insert() {
    CheckBrowseMode();
    editBuffer_.assign(fields_.size(), FieldValue{});
    // The new row goes in front of the current one; with no visible row there is no such place, so
    // it goes to the end.
    appending_ = !CurrentVisible();
    state_ = DataSetState::dsInsert;
}

void MemDataset::Edit() {
    CheckActive();
    // A second Edit must not reload the buffer, or the changes made so far would be lost.
    if (state_ == DataSetState::dsEdit || state_ == DataSetState::dsInsert) return;
    // Editing an empty view starts a new row instead of failing.
    if (!CurrentVisible()) {
        Insert();
        return;
    }
    editBuffer_ = rows_[static_cast<size_t>(current_)];
    state_ = DataSetState::dsEdit;
}

void MemDataset::Post() {
    CheckActive();
    if (state_ != DataSetState::dsEdit && state_ != DataSetState::dsInsert)
        throw EDatabaseError("Dataset not in edit or insert mode");
    // Checked before anything moves, so a missing value throws with the buffer and the state
    // intact and the user can fill it in and post again.
    for (size_t i = 0; i < fields_.size(); ++i)
        if (defs_[i].Required && std::holds_alternative<std::monostate>(editBuffer_[i]))
            throw EDatabaseError("Field '" + defs_[i].Name + "' must have a value");
    if (state_ == DataSetState::dsEdit) {
        rows_[static_cast<size_t>(current_)] = std::move(editBuffer_);
    } else {
        const int at = appending_ ? static_cast<int>(rows_.size()) : current_;
        rows_.insert(rows_.begin() + at, std::move(editBuffer_));
        // The id goes in at the same index as its row; an edited row keeps the id it had.
        rowIds_.insert(rowIds_.begin() + at, nextRowId_++);
        current_ = at;
    }
    editBuffer_.clear();
    state_ = DataSetState::dsBrowse;
    // A row the filter no longer lets through leaves the view.
    SettleCursor();
    // After a post neither end is flagged unless the filter hides all rows.
    eof_ = bof_ = !CurrentVisible();
}

// Does nothing outside an edit, so Delete and EmptyDataSet can call it freely. rows_ was not
// touched by the edit, and dropping the buffer is enough.
void MemDataset::Cancel() {
    if (state_ != DataSetState::dsEdit && state_ != DataSetState::dsInsert) return;
    editBuffer_.clear();
    state_ = DataSetState::dsBrowse;
}

void MemDataset::Delete() {
    CheckActive();
    // An unposted row is not in rows_ yet; erasing here would remove the existing row under the
    // cursor.
    if (state_ == DataSetState::dsInsert) {
        Cancel();
        return;
    }
    if (!CurrentVisible()) throw EDatabaseError("Cannot perform this operation on an empty dataset");
    Cancel();
    rows_.erase(rows_.begin() + current_);
    rowIds_.erase(rowIds_.begin() + current_);
    // The following row slides into the deleted one's place. Only deleting the last row needs a
    // step back: with three rows and current_ 2, it becomes 1.
    if (current_ >= static_cast<int>(rows_.size())) current_ = rows_.empty() ? 0 : static_cast<int>(rows_.size()) - 1;
    SettleCursor();
    eof_ = bof_ = !CurrentVisible();
}

// Removes the hidden rows too, while the fields and the filter stay in force.
void MemDataset::EmptyDataSet() {
    CheckActive();
    Cancel();
    rows_.clear();
    rowIds_.clear();
    current_ = 0;
    eof_ = bof_ = true;
}

void MemDataset::EnableControls() {
    // An extra call has no effect, so the count cannot go below zero.
    if (controlsDisabled_ > 0) --controlsDisabled_;
}

// The reference points into the buffer or a row, and later posting, deleting or closing can
// invalidate it; copy the value to keep it.
const FieldValue& MemDataset::CellValue(int field) const {
    if (state_ == DataSetState::dsEdit || state_ == DataSetState::dsInsert)
        return editBuffer_[static_cast<size_t>(field)];
    if (!Active() || !CurrentVisible()) return kNull;
    return rows_[static_cast<size_t>(current_)][static_cast<size_t>(field)];
}

// Stores the value as given. MemField::SetValue has already converted it, and any other caller
// must do the same to keep cells in their field's kind.
void MemDataset::SetCellValue(int field, FieldValue value) {
    if (state_ != DataSetState::dsEdit && state_ != DataSetState::dsInsert)
        throw EDatabaseError("Dataset not in edit or insert mode");
    editBuffer_[static_cast<size_t>(field)] = std::move(value);
}

// Copies all posted rows, hidden ones included, but not an edit in progress. A closed dataset
// gives a result with no fields, which SetData refuses.
MemDatasetData MemDataset::Data() const {
    MemDatasetData data;
    if (!Active()) return data;
    data.Fields = defs_;
    data.Rows = rows_;
    return data;
}

void MemDataset::SetData(MemDatasetData&& data) {
    CheckDefs(data.Fields);
    if (data.Fields.empty()) throw EDatabaseError("Cannot create a dataset without fields");
    // All rows are checked and converted inside the caller's data before the dataset is touched,
    // so one bad cell leaves the present contents in place.
    for (auto& row : data.Rows) {
        if (row.size() != data.Fields.size()) throw EDatabaseError("Row does not match the fields of the dataset");
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = ConvertTo(data.Fields[i].Name, data.Fields[i].DataType, row[i]);
    }
    auto compiled = CompileFilter(filter_, data.Fields);
    RebuildFields(data.Fields);
    rows_ = std::move(data.Rows);
    ResetRowIds();
    compiled_ = std::move(compiled);
    editBuffer_.clear();
    // Set before First, whose CheckBrowseMode would otherwise try to post an edit left open on the
    // old rows; that edit is discarded.
    state_ = DataSetState::dsBrowse;
    current_ = 0;
    // The qualified name runs this class's First even if a derived class has its own. It moves
    // from row 0 to the first passing row and sets both end flags.
    MemDataset::First();
}

// A copy taken whole and converted in place, as the caller's rows are.
void MemDataset::SetData(const MemDatasetData& data) { SetData(MemDatasetData(data)); }

}  // namespace plat
