#include "platform/MemDatasetFilter.h"

#include "platform/Exceptions.h"

namespace plat {

struct CompiledFilter::Node {};

CompiledFilter::CompiledFilter(const std::string& text, const std::vector<FieldDef>&) {
    throw EDatabaseError("not yet: filter '" + text + "'");
}
CompiledFilter::~CompiledFilter() = default;
bool CompiledFilter::Passes(const std::vector<FieldValue>&) const { return true; }

void MemDataset::SetFilter(const std::string&) { throw EDatabaseError("not yet"); }
void MemDataset::SetFiltered(bool) { throw EDatabaseError("not yet"); }
bool MemDataset::Locate(const std::string&, const std::vector<FieldValue>&, LocateOptions) {
    throw EDatabaseError("not yet");
}
Bookmark MemDataset::GetBookmark() const { throw EDatabaseError("not yet"); }
void MemDataset::GotoBookmark(const Bookmark&) { throw EDatabaseError("not yet"); }
bool MemDataset::BookmarkValid(const Bookmark&) const { throw EDatabaseError("not yet"); }

}  // namespace plat
