// The ways of finding rows in a MemDataset beyond plain navigation: the
// filter switch, Locate and bookmarks.
#include <algorithm>

#include "platform/Exceptions.h"
#include "platform/MemDataset.h"
#include "platform/MemDatasetFilter.h"
#include "platform/TextCodec.h"

namespace plat {

namespace {

// Lower case of ASCII and of the Latin-1 letters (the accented letters of
// Portuguese), enough for the names and codes that are searched.
std::string FoldCase(const std::string& s) {
    // Folding works on code points because an accented letter takes two bytes in UTF-8 and could
    // not be shifted byte by byte.
    std::u32string cps = Utf8ToCodePoints(s);
    for (char32_t& c : cps) {
        // In both ranges the lower case letter lies 0x20 above the upper case one: U+00C9 (É)
        // becomes U+00E9 (é). U+00D7 is the multiplication sign, not a letter, and must stay out
        // or it would turn into the division sign.
        if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) c += 0x20;
    }
    return CodePointsToUtf8(cps);
}

// Gives one name more than there are semicolons, blanks trimmed: "A; B" gives "A" and "B". Empty
// parts are kept, so an empty list gives one empty name and the count still lines up with Locate's
// values.
std::vector<std::string> SplitNames(const std::string& fields) {
    std::vector<std::string> names;
    size_t start = 0;
    for (;;) {
        const size_t semi = fields.find(';', start);
        names.push_back(Trim(fields.substr(start, semi == std::string::npos ? std::string::npos : semi - start)));
        if (semi == std::string::npos) break;
        start = semi + 1;
    }
    return names;
}

// One condition of a Locate, its value already converted to the field's type so that rows are
// compared without further parsing.
struct Key {
    int field = 0;
    FieldValue value;
    bool text = false;
    bool fixedChar = false;
};

bool Matches(const FieldValue& cell, const Key& key, LocateOptions options) {
    const bool cellNull = std::holds_alternative<std::monostate>(cell);
    const bool keyNull = std::holds_alternative<std::monostate>(key.value);
    // Null matches only null, and settling that first means the std::get calls below meet no null.
    if (cellNull || keyNull) return cellNull && keyNull;
    if (!key.text) return cell == key.value;
    std::string a = std::get<std::string>(cell);
    std::string b = std::get<std::string>(key.value);
    // Padding goes before the prefix test, so a fixed-width key "AB  " still finds "ABC" with
    // PartialKey.
    if (key.fixedChar) a = RightTrimSpaces(std::move(a)), b = RightTrimSpaces(std::move(b));
    if (options.CaseInsensitive) a = FoldCase(a), b = FoldCase(b);
    return options.PartialKey ? a.starts_with(b) : a == b;
}

}  // namespace

void MemDataset::SetFilter(const std::string& filter) {
    if (!Active() || !filtered_) {
        // Not applied yet: only the grammar can be checked now.
        if (!Trim(filter).empty()) CompiledFilter check(filter, nullptr);
        filter_ = filter;
        return;
    }
    CheckBrowseMode();
    // Compiled into a local first: a filter that throws leaves both filter_ and compiled_ as they
    // were.
    auto compiled = CompileFilter(filter, defs_);
    filter_ = filter;
    compiled_ = std::move(compiled);
    // The base positioning: a subclass's First may be guarded.
    MemDataset::First();
}

void MemDataset::SetFiltered(bool filtered) {
    if (filtered == filtered_) return;
    if (!Active()) {
        if (filtered && !Trim(filter_).empty()) CompiledFilter check(filter_, nullptr);
        filtered_ = filtered;
        return;
    }
    CheckBrowseMode();
    if (filtered) {
        // Set before compiling, because CompileFilter yields a filter only while the dataset
        // counts as filtered; the catch takes it back if the text does not fit the fields.
        filtered_ = true;
        try {
            compiled_ = CompileFilter(filter_, defs_);
        } catch (...) {
            filtered_ = false;
            throw;
        }
    } else {
        filtered_ = false;
        compiled_.reset();
    }
    MemDataset::First();
}

bool MemDataset::Locate(const std::string& fields, const std::vector<FieldValue>& values, LocateOptions options) {
    CheckBrowseMode();
    const std::vector<std::string> names = SplitNames(fields);
    if (names.size() != values.size())
        throw EDatabaseError("Locate on '" + fields + "' needs " + std::to_string(names.size()) + " values, not " +
                             std::to_string(values.size()));
    // All values are converted once, before the row scan.
    std::vector<Key> keys;
    for (size_t i = 0; i < names.size(); ++i) {
        const MemField& f = FieldByName(names[i]);
        Key k;
        k.field = f.Index();
        // Bytes fields count as text here, so CaseInsensitive and PartialKey apply to them too.
        k.text = IsTextFieldType(f.DataType()) || IsBytesFieldType(f.DataType());
        k.fixedChar = f.DataType() == FieldType::ftFixedChar;
        try {
            k.value = ConvertFieldValue(f.FieldName(), f.DataType(), values[i]);
        } catch (const EConvertError&) {
            return false;  // no row of this field can hold that value
        }
        keys.push_back(std::move(k));
    }
    for (size_t r = 0; r < rows_.size(); ++r) {
        if (!Passes(r)) continue;
        const auto& row = rows_[r];
        if (!std::all_of(keys.begin(), keys.end(),
                         [&](const Key& k) { return Matches(row[static_cast<size_t>(k.field)], k, options); }))
            continue;
        current_ = static_cast<int>(r);
        // The cursor now stands on a real row, so both end marks are cleared, even when it is the
        // first or last one.
        eof_ = bof_ = false;
        return true;
    }
    return false;
}

Bookmark MemDataset::GetBookmark() const {
    // During an insert current_ does not name the new row, which has no id before Post.
    if (!Active() || state_ == DataSetState::dsInsert || !CurrentVisible()) return {};
    // The id is handed out rather than the index, since inserts and deletes shift indexes.
    return Bookmark{rowIds_[static_cast<size_t>(current_)]};
}

bool MemDataset::BookmarkValid(const Bookmark& bookmark) const {
    if (!Active() || bookmark.Empty()) return false;
    const auto it = std::find(rowIds_.begin(), rowIds_.end(), bookmark.Id);
    return it != rowIds_.end() && Passes(static_cast<size_t>(it - rowIds_.begin()));
}

void MemDataset::GotoBookmark(const Bookmark& bookmark) {
    // A pending edit is posted before the check, as posting can change whether the row passes the
    // filter.
    CheckBrowseMode();
    if (!BookmarkValid(bookmark)) throw EDatabaseError("Record not found");
    current_ = static_cast<int>(std::find(rowIds_.begin(), rowIds_.end(), bookmark.Id) - rowIds_.begin());
    eof_ = bof_ = false;
}

}  // namespace plat
