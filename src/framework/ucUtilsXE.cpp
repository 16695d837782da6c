#include "framework/ucUtilsXE.h"

#include "framework/ucGlobal.h"
#include "framework/ucUtilsJson.h"
#include "platform/Json.h"
#include "platform/TextCodec.h"

namespace {

bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

bool EndsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// A JSON object, or none for anything else (never throws).
std::optional<plat::Json> ParseObject(const std::string& text) {
    auto v = plat::ParseJson(text);
    if (!v || !v->is_object()) return std::nullopt;
    return v;
}

// A text holding "OBJ" whose array was written inside a string, made an
// object with the one member psProperty again.
std::string RecoverTextually(const std::string& text, const std::string& psProperty) {
    const std::string name = Quoted(psProperty);
    std::string result = text;
    const size_t at = text.find(name);
    if (at != std::string::npos && at >= 2) {
        std::string part = text.substr(at);
        const size_t arrayInString = part.find("\":\"[{");
        if (arrayInString != std::string::npos)
            part = part.substr(arrayInString + 3);
        else
            part = part.substr(std::min(part.size(), name.size() + 1));
        const size_t end = part.find("}]");
        if (end != std::string::npos) part = part.substr(0, end + 2);
        result = "{" + name + ":" + part + "}";
    }
    result = SubstituirTexto(result, "\":\"[{", "\":[{");
    return SubstituirTexto(result, "}]\"}", "}]}");
}

}  // namespace

std::string UtilsXE::CdsXmlToJson(const std::string&, const std::string&) { return ""; }

std::string UtilsXE::getStringJson(const std::string& psParametro, const std::string& psProperty, bool pbArray,
                                   bool pbRetornaSomenteSeExistir, bool pbUtilsJson, bool pbRemoveAspas) {
    if (plat::Trim(psParametro).empty()) return "";
    if (pbUtilsJson) return UtilsJson::getValueTag(psParametro, psProperty);

    const std::string text = XmlParaJson(psParametro, psProperty);
    std::string result = text;
    if (text.find(Quoted(psProperty)) != std::string::npos) {
        if (auto object = ParseObject(text)) {
            auto it = object->find(psProperty);
            if (it == object->end())
                result = plat::WriteJson(*object);
            else if (it->is_object() || it->is_array())
                result = plat::WriteJson(*it);
            else
                result = plat::JsonValueText(*it);
        } else {
            result = RecoverTextually(text, psProperty);
        }
    } else if (pbRetornaSomenteSeExistir) {
        result = "";
    }

    if (!pbArray) {
        if (result.size() >= 4 && StartsWith(result, "\"[") && EndsWith(result, "]\""))
            result = result.substr(2, result.size() - 4);
        else if (result.size() >= 2 && result.front() == '[' && result.back() == ']')
            result = result.substr(1, result.size() - 2);
    }
    if (pbRemoveAspas) result = SubstituirTexto(result, "\"", "");
    return result;
}

std::string UtilsXE::getCampoJsonString(const std::string& psJson, const std::string& psCampo,
                                        const std::string& psProperty) {
    std::string json = psJson;
    if (json.find(Quoted(psProperty)) != std::string::npos)
        json = getStringJson(json, "OBJ", false, false, false, false);
    if (plat::Trim(json).empty()) return "";
    if (IsXml(json)) json = CdsXmlToJson(json, "OBJ");

    const std::string campoUpper = plat::UpperCase(psCampo);
    if (json.find(psCampo) == std::string::npos && plat::UpperCase(json).find(campoUpper) == std::string::npos)
        return "";

    std::string result;
    if (auto object = ParseObject(json)) {
        for (const auto& [name, value] : object->items()) {
            const std::string trimmed = plat::Trim(name);
            if (trimmed == psCampo || plat::UpperCase(trimmed) == campoUpper) result = plat::JsonValueText(value);
        }
        return result;
    }
    // Not JSON: the value between the name's quote, colon and quote and the
    // next quote that closes an object.
    size_t at = json.find(psCampo);
    if (at == std::string::npos) at = plat::UpperCase(json).find(campoUpper);
    const size_t start = at + psCampo.size() + 3;
    if (start > json.size()) return "";
    const size_t end = json.find("\"}", start);
    if (end == std::string::npos) return "";
    return json.substr(start, end - start);
}
