#pragma once
// Named parameters (":PLACA") in a statement, as the data-access layer's
// query component takes them, turned into the server's positional ones ($1)
// with their values bound, never written into the text.
//
//   auto b = plat::BindNamedParams("select * from pedido where placa = :PLACA and codi = :codi",
//                                  {{"PLACA", "ABC1D23"}, {"CODI", "00000042"}});
//   // b.sql: "select * from pedido where placa = $1 and codi = $2"
//
// A parameter is ':' followed by a letter or underscore, then letters, digits
// and underscores; names are compared without letter case and a name used
// twice is one positional parameter. Not a parameter: a colon inside a
// single-quoted literal (E'' escapes and $tag$ bodies too), a double-quoted
// name or a comment, either colon of a "::" cast, a colon before a digit, a
// blank or anything else. Values are sent untyped: the server gives each the
// type the place where it stands asks for.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace plat {

// Null, text, Boolean, whole number or floating number.
class PgParamValue {
public:
    PgParamValue() = default;  // null
    PgParamValue(std::nullptr_t) {}
    PgParamValue(std::string v) : value_(std::move(v)) {}
    PgParamValue(const char* v) : value_(std::string(v)) {}
    PgParamValue(bool v) : value_(v) {}
    PgParamValue(int v) : value_(static_cast<int64_t>(v)) {}
    PgParamValue(int64_t v) : value_(v) {}
    PgParamValue(double v) : value_(v) {}

    bool IsNull() const { return std::holds_alternative<std::monostate>(value_); }
    // The text sent: "true"/"false", decimal integers, floats in the general
    // form with '.', null as no text. A float that is not finite throws
    // EConvertError.
    std::optional<std::string> Text() const;

private:
    std::variant<std::monostate, std::string, bool, int64_t, double> value_;
};

struct PgParam {
    std::string name;  // without the colon
    PgParamValue value;
};

// The values given to a statement, by name.
class PgParams {
public:
    PgParams() = default;
    PgParams(std::initializer_list<PgParam> params) : params_(params) {}
    PgParams& Add(std::string name, PgParamValue value) {
        params_.push_back({std::move(name), std::move(value)});
        return *this;
    }
    const std::vector<PgParam>& Items() const { return params_; }

private:
    std::vector<PgParam> params_;
};

struct PgBoundStatement {
    std::string sql;                                 // with $1, $2, ...
    std::vector<std::optional<std::string>> values;  // in the order of $n
};

// Throws EDatabaseError naming the parameter when a name in the text has no
// value, when a value's name is not in the text, when a name is given twice,
// or when a text value holds a NUL byte.
PgBoundStatement BindNamedParams(const std::string& sql, const PgParams& params);

}  // namespace plat
