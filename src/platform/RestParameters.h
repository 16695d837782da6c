#pragma once
// The parameters of a REST request: URL segments of the resource template,
// GET-or-POST values, query values, HTTP headers and bodies, each with its
// options. A list keeps its order; names are compared without regard to case
// within one kind, so adding a name again replaces the earlier value.
#include <string>
#include <vector>

namespace plat {

enum class RestParameterKind {
    pkGETorPOST,    // query for GET and DELETE, form body for a POST/PUT/PATCH without body
    pkURLSEGMENT,   // fills {name} in the resource, percent-encoded
    pkHTTPHEADER,   // an HTTP header
    pkREQUESTBODY,  // the body (its content type with it)
    pkQUERY,        // always in the query
};

struct RestParameter {
    std::string name;
    std::string value;
    RestParameterKind kind = RestParameterKind::pkGETorPOST;
    // The value is sent as given (e.g. "Bearer ..." in Authorization);
    // otherwise it is percent-encoded where it goes.
    bool doNotEncode = false;
    // Added as an authentication parameter: never shown in full in an error.
    bool authentication = false;
    std::string contentType;  // body parameters only
};

class RestParameterList {
public:
    // Adds, or replaces the value and options of the parameter of that name
    // and kind. Returns the stored parameter (valid until the list changes).
    RestParameter& AddItem(const std::string& name, const std::string& value,
                           RestParameterKind kind = RestParameterKind::pkGETorPOST, bool doNotEncode = false);
    RestParameter& Add(const RestParameter& parameter);  // same rule as AddItem
    // nullptr when absent. Without a kind: the first of any kind.
    RestParameter* ParameterByName(const std::string& name);
    const RestParameter* ParameterByName(const std::string& name) const;
    RestParameter* ParameterByName(const std::string& name, RestParameterKind kind);
    const RestParameter* ParameterByName(const std::string& name, RestParameterKind kind) const;
    // First parameter of a kind; nullptr when none.
    RestParameter* FirstOfKind(RestParameterKind kind);
    const RestParameter* FirstOfKind(RestParameterKind kind) const;
    // Removes every parameter of that name (and kind); false when none.
    bool Delete(const std::string& name);
    bool Delete(const std::string& name, RestParameterKind kind);
    void DeleteKind(RestParameterKind kind);
    void Clear() { items_.clear(); }

    size_t Count() const { return items_.size(); }
    RestParameter& operator[](size_t i) { return items_.at(i); }
    const RestParameter& operator[](size_t i) const { return items_.at(i); }
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<RestParameter> items_;
};

}  // namespace plat
