#pragma once
// Reading single values out of JSON answers in the packet envelope: the
// "OBJ" part first, then a key matched exactly or ignoring letter case. Text
// that does not parse is recovered textually; nothing here raises for it.
#include <string>

class UtilsXE {
public:
    UtilsXE() = delete;

    // The value text of the member psCampo, looked up inside the "OBJ" part
    // when psJson names psProperty; empty when absent.
    static std::string getCampoJsonString(const std::string& psJson, const std::string& psCampo,
                                          const std::string& psProperty);
    // The psProperty part of psParametro (an object or array as its JSON
    // text, another value as its text), brackets of an array removed unless
    // pbArray; pbRetornaSomenteSeExistir gives empty when psProperty is not
    // named; pbUtilsJson reads a top-level value only; pbRemoveAspas removes
    // every double quote from the result.
    static std::string getStringJson(const std::string& psParametro, const std::string& psProperty, bool pbArray,
                                     bool pbRetornaSomenteSeExistir, bool pbUtilsJson, bool pbRemoveAspas);
    // Client-dataset XML as {psProperty: rows}; empty until client datasets
    // are read.
    static std::string CdsXmlToJson(const std::string& psParametro, const std::string& psProperty);
};
