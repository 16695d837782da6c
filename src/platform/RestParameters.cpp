/*
 * Stores request parameters in one vector and finds them by linear search, comparing names without
 * case. Both ways of adding go through one lookup by name and kind, which keeps that pair unique
 * as long as callers do not edit names or kinds through the references handed out.
 */
#include "platform/RestParameters.h"

#include <strings.h>

#include <algorithm>

namespace plat {

namespace {

// The size test rejects most mismatches cheaply; "Accept" and "ACCEPT" match.
bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

}  // namespace

// Starts from a fresh parameter, so replacing an entry this way also resets its authentication
// flag to false and empties its content type. Use Add to carry those fields.
RestParameter& RestParameterList::AddItem(const std::string& name, const std::string& value, RestParameterKind kind,
                                          bool doNotEncode) {
    RestParameter p;
    p.name = name;
    p.value = value;
    p.kind = kind;
    p.doNotEncode = doNotEncode;
    return Add(p);
}

RestParameter& RestParameterList::Add(const RestParameter& parameter) {
    // A replaced entry keeps its position but takes the new spelling of the name.
    if (RestParameter* existing = ParameterByName(parameter.name, parameter.kind)) {
        *existing = parameter;
        return *existing;
    }
    items_.push_back(parameter);
    return items_.back();
}

RestParameter* RestParameterList::ParameterByName(const std::string& name) {
    for (auto& p : items_)
        if (SameName(p.name, name)) return &p;
    return nullptr;
}

const RestParameter* RestParameterList::ParameterByName(const std::string& name) const {
    // The cast is sound because the non-const overload only searches.
    return const_cast<RestParameterList*>(this)->ParameterByName(name);
}

RestParameter* RestParameterList::ParameterByName(const std::string& name, RestParameterKind kind) {
    for (auto& p : items_)
        if (p.kind == kind && SameName(p.name, name)) return &p;
    return nullptr;
}

const RestParameter* RestParameterList::ParameterByName(const std::string& name, RestParameterKind kind) const {
    return const_cast<RestParameterList*>(this)->ParameterByName(name, kind);
}

RestParameter* RestParameterList::FirstOfKind(RestParameterKind kind) {
    for (auto& p : items_)
        if (p.kind == kind) return &p;
    return nullptr;
}

const RestParameter* RestParameterList::FirstOfKind(RestParameterKind kind) const {
    return const_cast<RestParameterList*>(this)->FirstOfKind(kind);
}

bool RestParameterList::Delete(const std::string& name) {
    // Without a kind, a header and a query value sharing the name both go.
    auto n = std::erase_if(items_, [&](const RestParameter& p) { return SameName(p.name, name); });
    return n > 0;
}

bool RestParameterList::Delete(const std::string& name, RestParameterKind kind) {
    auto n = std::erase_if(items_, [&](const RestParameter& p) { return p.kind == kind && SameName(p.name, name); });
    return n > 0;
}

void RestParameterList::DeleteKind(RestParameterKind kind) {
    std::erase_if(items_, [&](const RestParameter& p) { return p.kind == kind; });
}

}  // namespace plat
