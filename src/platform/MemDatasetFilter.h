#pragma once
// The compiled form of a dataset filter: the expression parsed once and its
// field names bound to the dataset's fields, so a row is tested without
// reading the text again.
//
//   expr       := and ( OR and )*
//   and        := not ( AND not )*
//   not        := NOT not | '(' expr ')' | comparison
//   comparison := field op literal | literal op field
//   op         := = | <> | < | <= | > | >=
//   field      := name | [name with blanks]
//   literal    := 'text' ('' for a quote) | number | TRUE | FALSE
//
// Keywords ignore letter case. A literal is converted to the type of the
// field it is compared with when compiling; text compares byte by byte
// (letter case matters). A null field passes no comparison.
#include <memory>
#include <string>
#include <vector>

#include "platform/MemDataset.h"

namespace plat {

class CompiledFilter {
public:
    // EDatabaseError naming the text when it is outside the grammar, names
    // a field not in defs or holds a literal the field's type cannot take.
    // Without defs only the grammar is checked (Passes must not be called).
    CompiledFilter(const std::string& text, const std::vector<FieldDef>* defs);
    ~CompiledFilter();
    CompiledFilter(const CompiledFilter&) = delete;
    CompiledFilter& operator=(const CompiledFilter&) = delete;

    bool Passes(const std::vector<FieldValue>& row) const;

    struct Node;

private:
    std::unique_ptr<Node> root_;
};

}  // namespace plat
