#pragma once
// The in-memory dataset that the client datasets stand on: field
// definitions, rows of typed values with null, a cursor, the edit cycle
// (append/insert/edit, post, cancel, delete) and the XML data packet.
// Promises:
// - Field names are found ignoring letter case. FieldByName throws
//   EDatabaseError "Field '<name>' not found"; FindField gives nullptr.
// - A field's text (AsString) is rendered as PgField::AsString renders a
//   column of the same class (process decimal separator, dates
//   "dd/mm/yyyy hh:nn:ss" with the time left out at midnight, booleans
//   "True"/"False", bytes as their bytes, null as ""). DisplayText applies
//   the display format of date, time and number fields.
// - Text written into a field is parsed by the field's type; text that does
//   not convert, and an integer outside the field's range (ftSmallint 16
//   bits, ftWord 0..65535, ftInteger/ftAutoInc 32 bits, ftLargeint 64 bits),
//   throws EConvertError and leaves the value as it was.
// - Text fields keep all their text: the size is a declaration, never a cut.
// - Post checks required fields (EDatabaseError "Field '<name>' must have a
//   value"); moving the cursor or appending while editing posts first.
// - A field of type ftVariant, ftArray or ftUnknown, a name used twice or an
//   empty name is refused by CreateDataSet (EDatabaseError naming it).
// - Data() is a deep copy of structure and rows; SetData replaces both and
//   opens the dataset on its first row.
// - XMLData()/SetXMLData() is the XML data packet (MemDatasetPacket.cpp):
//   a packet that cannot be read leaves the dataset unchanged (EXmlError).
// - Filter/Filtered: a filter is a small expression of comparisons between
//   a field and a literal (=, <>, <, <=, >, >=), joined by AND, OR, NOT and
//   parentheses (MemDatasetFilter.cpp). Anything outside that grammar, or a
//   field the dataset does not have, throws EDatabaseError naming the text
//   and leaves the filter as it was. While filtered, navigation, RecNo,
//   RecordCount, Eof/Bof, IsEmpty, Locate and bookmarks see only the rows
//   that pass; Data(), XMLData() and EmptyDataSet take every row. A filter
//   set while not applied (dataset closed or not filtered) is checked for
//   its grammar only; its fields are checked when it applies, so
//   CreateDataSet and SetData refuse structures it does not fit.
// - Locate searches the rows (that pass the filter) from the first and
//   moves there; bookmarks name a row until it is deleted.
// - Params are the dataset's request parameters (DatasetParams.h);
//   LogChanges is a flag only: no change log is kept.
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/DatasetParams.h"
#include "platform/DateTime.h"
#include "platform/FieldType.h"
#include "platform/MemDatasetValue.h"

namespace plat {

struct FieldDef {
    std::string Name;
    FieldType DataType = FieldType::ftString;
    int Size = 0;  // text fields: declared width in characters; 0 otherwise
    bool Required = false;
    int FieldNo = 0;  // 1-based position, set by CreateDataSet
    // A value the program works out rather than one read or sent: row
    // writers leave such fields out. Stored like any other value here.
    bool Calculated = false;
};

// The structure and rows of a dataset, as Data() hands them over.
struct MemDatasetData {
    std::vector<FieldDef> Fields;
    std::vector<std::vector<FieldValue>> Rows;  // one value per field, in field order
};

enum class DataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

class FieldDefList {
public:
    // Adds a definition; nothing is checked until CreateDataSet.
    FieldDef& Add(const std::string& name, FieldType type, int size = 0, bool required = false);
    void Clear() { defs_.clear(); }
    int Count() const { return static_cast<int>(defs_.size()); }
    FieldDef& operator[](int i) { return defs_.at(static_cast<size_t>(i)); }
    const FieldDef& operator[](int i) const { return defs_.at(static_cast<size_t>(i)); }
    // Position of the definition named so (letter case ignored), -1 when none.
    int IndexOf(const std::string& name) const;
    void Remove(int i);
    const std::vector<FieldDef>& Items() const { return defs_; }

private:
    std::vector<FieldDef> defs_;
};

class MemDataset;
class CompiledFilter;  // MemDatasetFilter.h

// A field of an open dataset; its value is that of the current row (or of
// the row being edited). Owned by the dataset; valid until the dataset is
// closed or its structure replaced.
class MemField {
public:
    MemField(MemDataset& dataset, int index);

    const std::string& FieldName() const;
    FieldType DataType() const;
    int Size() const;
    bool Required() const;
    int FieldNo() const;
    bool Calculated() const;
    int Index() const { return index_; }
    MemDataset& DataSet() const { return *dataset_; }

    // Formats of the original platform: date fields take FormatDateTime's
    // tokens, number fields "#,##0.00"-style patterns. Kept with the field
    // until the dataset is closed.
    const std::string& DisplayFormat() const { return displayFormat_; }
    void SetDisplayFormat(const std::string& format) { displayFormat_ = format; }
    const std::string& EditFormat() const { return editFormat_; }
    void SetEditFormat(const std::string& format) { editFormat_ = format; }
    // A number the program attaches to the field (0 unless set); kept until
    // the dataset is closed.
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }

    bool IsNull() const;
    void Clear();  // sets null; needs edit or insert state

    const FieldValue& Value() const;
    // Converts the value to the field's kind (text parsed as by SetAsString);
    // std::monostate sets null.
    void SetValue(const FieldValue& value);

    std::string AsString() const;
    std::string DisplayText() const;
    // Null gives 0, false or the zero date; a text that does not convert
    // throws EConvertError.
    int32_t AsInteger() const;
    int64_t AsLargeInt() const;
    double AsFloat() const;
    bool AsBoolean() const;
    TDateTime AsDateTime() const;

    // Writers need edit or insert state (EDatabaseError otherwise).
    void SetAsString(const std::string& text);
    void SetAsInteger(int32_t value);
    void SetAsLargeInt(int64_t value);
    void SetAsFloat(double value);
    void SetAsBoolean(bool value);
    void SetAsDateTime(TDateTime value);

private:
    MemDataset* dataset_;
    int index_;
    std::string displayFormat_;
    std::string editFormat_;
    int tag_ = 0;
};

struct LocateOptions {
    bool CaseInsensitive = false;  // text fields compared ignoring letter case
    bool PartialKey = false;       // a text field matches when it starts with the value
};

// Names one row of a dataset; empty (Id 0) names none. Survives moves,
// inserts, edits and the filter; a deleted row's bookmark is no longer valid.
struct Bookmark {
    uint64_t Id = 0;
    bool Empty() const { return Id == 0; }
    bool operator==(const Bookmark&) const = default;
};

class MemDataset {
public:
    // Largest XML data packet read (SetXMLData, LoadFromFile).
    static constexpr size_t kMaxPacketBytes = size_t{256} * 1024 * 1024;

    MemDataset();
    virtual ~MemDataset();
    MemDataset(const MemDataset&) = delete;
    MemDataset& operator=(const MemDataset&) = delete;

    FieldDefList& FieldDefs() { return fieldDefs_; }
    const FieldDefList& FieldDefs() const { return fieldDefs_; }

    // Creates the fields from FieldDefs and opens the dataset empty.
    virtual void CreateDataSet();
    // Closes: rows and fields are dropped, the definitions stay.
    void Close();
    bool Active() const { return state_ != DataSetState::dsInactive; }
    DataSetState State() const { return state_; }

    int FieldCount() const { return static_cast<int>(fields_.size()); }
    MemField& Fields(int i) const;
    MemField& FieldByName(const std::string& name) const;
    MemField* FindField(const std::string& name) const;

    // Navigation; each posts a row being edited first.
    virtual void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() const;
    bool Bof() const;
    bool IsEmpty() const;
    int RecordCount() const;
    // 1-based position of the current row; 0 on an empty dataset or while
    // a new row is being inserted. Setting it moves there.
    int RecNo() const;
    void SetRecNo(int recNo);

    // The edit cycle. Append adds the new row at the end, Insert before the
    // current one; the new row is visible only after Post. Cancel drops the
    // changes (and a new row). Delete removes the current row (the cursor
    // stays at the same position, or the last row).
    virtual void Append();
    virtual void Insert();
    virtual void Edit();
    void Post();
    void Cancel();
    virtual void Delete();
    // Removes every row (also those the filter hides), keeps the structure.
    virtual void EmptyDataSet();

    // The filter expression; see the promises above. Setting it while
    // filtered applies it (the cursor goes to the first row that passes).
    const std::string& Filter() const { return filter_; }
    void SetFilter(const std::string& filter);
    bool Filtered() const { return filtered_; }
    void SetFiltered(bool filtered);

    // Finds the first row (that passes the filter) whose fields, named in
    // fields separated by ';', hold values (one per name; null matches
    // null) and moves there; false leaves the cursor where it was. Values
    // are converted to the fields' types; one that does not convert finds
    // nothing. A name the dataset does not have, or a count of values that
    // does not match, throws EDatabaseError.
    virtual bool Locate(const std::string& fields, const std::vector<FieldValue>& values, LocateOptions options = {});

    // Empty on an empty dataset (or a closed one).
    Bookmark GetBookmark() const;
    // EDatabaseError "Record not found" when the bookmark is not valid.
    void GotoBookmark(const Bookmark& bookmark);
    // True when the row still exists and passes the filter.
    bool BookmarkValid(const Bookmark& bookmark) const;

    ParamList& Params() { return params_; }
    const ParamList& Params() const { return params_; }

    bool LogChanges() const { return logChanges_; }
    void SetLogChanges(bool logChanges) { logChanges_ = logChanges; }

    // Nesting counter of screen updates; no screen here, but callers keep
    // their pairs balanced.
    void DisableControls() { ++controlsDisabled_; }
    void EnableControls();
    bool ControlsDisabled() const { return controlsDisabled_ > 0; }

    // Deep copy of structure and rows, every row whatever the filter (a row
    // being edited is not in it).
    MemDatasetData Data() const;
    // Replaces structure and rows (the definitions are checked as by
    // CreateDataSet; values converted to the fields' kinds) and opens the
    // dataset on the first row. Throws and leaves the dataset unchanged
    // when the data cannot be taken.
    void SetData(const MemDatasetData& data);
    // The same, taking the rows over instead of copying them (a large
    // packet's rows are never held twice).
    void SetData(MemDatasetData&& data);

    // The XML data packet of the structure and every row (filter ignored).
    std::string XMLData() const;
    // Reads a packet (at most kMaxPacketBytes) into the dataset as SetData.
    void SetXMLData(const std::string& packet);
    // Writes XMLData() to a file (EInOutError when it cannot).
    void SaveToFile(const std::string& path) const;
    void LoadFromFile(const std::string& path);

protected:
    friend class MemField;
    const FieldValue& CellValue(int field) const;
    void SetCellValue(int field, FieldValue value);

private:
    void CheckActive() const;
    void CheckBrowseMode();  // posts a pending edit
    void RebuildFields(const std::vector<FieldDef>& defs);
    // Whether row i passes the filter (every row when not filtered).
    bool Passes(size_t i) const;
    // Index of the first row from i (upwards or downwards) that passes, -1
    // when none.
    int NextPassing(int i) const;
    int PriorPassing(int i) const;
    // Puts the cursor on a row that passes: the current one, else the next,
    // else the prior one.
    void SettleCursor();
    bool CurrentVisible() const;
    // The filter compiled against defs when it applies (filtered, not
    // blank), else none; throws EDatabaseError for a bad filter.
    std::unique_ptr<CompiledFilter> CompileFilter(const std::string& filter, const std::vector<FieldDef>& defs) const;
    void ResetRowIds();

    FieldDefList fieldDefs_;
    std::vector<FieldDef> defs_;  // of the fields created, which FieldDefs may no longer match
    std::vector<std::unique_ptr<MemField>> fields_;
    std::vector<std::vector<FieldValue>> rows_;
    std::vector<FieldValue> editBuffer_;
    DataSetState state_ = DataSetState::dsInactive;
    int current_ = 0;  // 0-based index of the current row
    bool eof_ = true, bof_ = true;
    bool appending_ = false;  // dsInsert: at the end (Append) or before current_ (Insert)
    int controlsDisabled_ = 0;
    std::vector<uint64_t> rowIds_;  // one per row of rows_, for bookmarks
    uint64_t nextRowId_ = 1;
    std::string filter_;
    bool filtered_ = false;
    std::unique_ptr<CompiledFilter> compiled_;  // set while a non-empty filter applies
    ParamList params_;
    bool logChanges_ = true;
};

// Keeps a dataset's screen updates suspended while it lives.
class ControlsDisabledScope {
public:
    explicit ControlsDisabledScope(MemDataset& ds) : ds_(ds) { ds_.DisableControls(); }
    ~ControlsDisabledScope() { ds_.EnableControls(); }
    ControlsDisabledScope(const ControlsDisabledScope&) = delete;
    ControlsDisabledScope& operator=(const ControlsDisabledScope&) = delete;

private:
    MemDataset& ds_;
};

// Puts the cursor back on the row it stood on when made (when it stood on
// one). Restore() does it at once and lets a failure through; otherwise the
// destructor does it and swallows a failure, since it may run while an
// exception unwinds and the rows themselves are intact.
class RecNoKeeper {
public:
    explicit RecNoKeeper(MemDataset& ds) : ds_(ds), recNo_(ds.RecNo()) {}
    ~RecNoKeeper() {
        if (restored_) return;
        try {
            GoBack();
        } catch (...) {
        }
    }
    RecNoKeeper(const RecNoKeeper&) = delete;
    RecNoKeeper& operator=(const RecNoKeeper&) = delete;

    void Restore() {
        restored_ = true;
        GoBack();
    }

private:
    void GoBack() {
        if (recNo_ > 0) ds_.SetRecNo(recNo_);
    }

    MemDataset& ds_;
    int recNo_;
    bool restored_ = false;
};

}  // namespace plat
