/*
 * Reads single values out of JSON or dataset-XML answers, wraps texts in the packet envelope,
 * builds message packets and judges the answers that come back. Most reading starts by taking the
 * "OBJ" part of a packet out with getStringJson; getCampoJsonString then finds a member in that
 * part by parsing it, or by searching the plain text when it does not parse. RetornoOk joins these
 * steps: it reads the packets that MensagemRetorno and AvisoRetorno build, shows their messages
 * and loads the data into an entity. No state is kept between calls.
 */
#include "framework/ucUtilsXE.h"

#include "framework/ucGlobal.h"
#include "framework/ucLog.h"
#include "framework/ucSegredos.h"
#include "framework/ucUtilsDS.h"
#include "framework/ucUtilsJson.h"
#include "platform/DateTime.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/Iso8601.h"
#include "platform/Json.h"
#include "platform/JsonPath.h"
#include "platform/JsonReader.h"
#include "platform/MemDataset.h"
#include "platform/TextCodec.h"

namespace {

// A text shorter than the prefix simply compares unequal, so no length test is needed here.
bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// The length is tested first because the unsigned subtraction would wrap round for a text shorter
// than the suffix.
bool EndsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Searching with the quotes included keeps "OBJ" from matching inside a longer name such as
// "OBJETO".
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
    // A name at position 1, as in {"OBJ":"[{"A":1}]"}, already opens the object, so only the two
    // replacements at the end are needed. Further in, as in {"RET":0,"OBJ":"[{"A":1}]"}, the
    // members before it are cut off first and the object is built again around the array, giving
    // {"OBJ":[{"A":1}]}.
    if (at != std::string::npos && at >= 2) {
        std::string part = text.substr(at);
        // The 3 added to this position skips the name's closing quote, the colon and the quote
        // that opens the string, so the part begins at "[". Without that pattern the part begins
        // after the name and its colon, and the min keeps substr within a text that ends right
        // there.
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

// Works in three steps: bring the input to JSON text, pick out the psProperty part, then trim
// brackets and quotes. The picking falls back from a parsed lookup to text repair, so a packet
// with badly nested quotes can still give its rows.
std::string UtilsXE::getStringJson(const std::string& psParametro, const std::string& psProperty, bool pbArray,
                                   bool pbRetornaSomenteSeExistir, bool pbUtilsJson, bool pbRemoveAspas) {
    if (plat::Trim(psParametro).empty()) return "";
    if (pbUtilsJson) return UtilsJson::getValueTag(psParametro, psProperty);

    std::string text = psParametro;
    try {
        text = XmlParaJson(psParametro, psProperty);
    } catch (const std::exception&) {
        // A packet that cannot be read holds no rows.
        text.clear();
    }
    std::string result = text;
    // This only tells that the quoted name stands somewhere in the text, perhaps in a nested
    // object. When the parsed object has no such member at its top level, the whole object is
    // given instead of an empty text.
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

    // An array of one row becomes a plain object: [{"A":1}] gives {"A":1}. With two rows the
    // result is {"A":1},{"A":2}, which is no longer one JSON document, so a caller that needs all
    // the rows must pass pbArray.
    if (!pbArray) {
        // An array still inside its string quotes loses two characters at each end. The size tests
        // keep the lengths passed to substr from wrapping below zero.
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
    // psProperty only decides whether to unwrap; the part taken out is "OBJ" whatever name was
    // passed.
    if (json.find(Quoted(psProperty)) != std::string::npos)
        json = getStringJson(json, "OBJ", false, false, false, false);
    if (plat::Trim(json).empty()) return "";
    if (IsXml(json)) {
        try {
            json = CdsXmlToJson(json, "OBJ");
        } catch (const std::exception&) {
            return "";
        }
    }

    const std::string campoUpper = plat::UpperCase(psCampo);
    // Returns early when the name stands nowhere in the text, in either spelling. The text search
    // further down relies on this: one of its two finds is then sure to hit.
    if (json.find(psCampo) == std::string::npos && plat::UpperCase(json).find(campoUpper) == std::string::npos)
        return "";

    if (auto object = ParseObject(json)) return getCampoJsonValor(*object, psCampo);
    // Not JSON: the value between the name's quote, colon and quote and the
    // next quote that closes an object.
    size_t at = json.find(psCampo);
    if (at == std::string::npos) at = plat::UpperCase(json).find(campoUpper);
    // The 3 skips the quote, colon and quote after the name. In "A":"x"} the name is at 1, so the
    // value starts at 5 and ends before the quote at 6, giving x.
    const size_t start = at + psCampo.size() + 3;
    if (start > json.size()) return "";
    const size_t end = json.find("\"}", start);
    if (end == std::string::npos) return "";
    return json.substr(start, end - start);
}

std::string UtilsXE::getCampoJsonValor(const plat::Json& objeto, const std::string& psCampo) {
    const std::string campoUpper = plat::UpperCase(psCampo);
    std::string result;
    // The loop runs on after a match, which is what lets a later member replace an earlier one.
    // Blanks are removed from the member names only, not from psCampo.
    for (const auto& [name, value] : objeto.items()) {
        const std::string trimmed = plat::Trim(name);
        if (trimmed == psCampo || plat::UpperCase(trimmed) == campoUpper) result = plat::JsonValueText(value);
    }
    return result;
}

std::string UtilsXE::getCampoJsonArrayString(const std::string& psJson, const std::string& psCampo, int piIndice,
                                             const std::string& psProperty) {
    if (psJson.empty()) return "";
    const auto lista = plat::ParseJson(psJson);
    if (!lista || !lista->is_array() || lista->empty()) return "";
    // Negative indexes are turned to 0 before the cast, since -1 as a size_t would be a huge
    // number and fail the range test below.
    const size_t i = piIndice < 0 ? 0 : static_cast<size_t>(piIndice);
    if (i >= lista->size()) return "";
    // The element is written back to text so that it passes through the same unwrapping and name
    // rules as a single object.
    return getCampoJsonString(plat::WriteJson((*lista)[i]), psCampo, psProperty);
}

// Walks the tokens one by one without building a document, so the name is found at any depth: "A"
// in {"X":{"A":5}} gives 5. The value is returned as soon as it is met, and the type of its token
// picks the alternative of the FieldValue.
plat::FieldValue UtilsXE::getCampoJson(const std::string& psJson, const std::string& psCampo) {
    try {
        plat::TJsonTextReader leitor(psJson);
        bool achou = false;
        while (leitor.Read()) {
            const plat::JsonToken t = leitor.TokenType();
            if (!achou) {
                // The name token itself is passed over; the next token read is the one the switch
                // judges.
                achou = t == plat::JsonToken::PropertyName && leitor.Value() == psCampo;
                continue;
            }
            switch (t) {
                case plat::JsonToken::PropertyName:
                    continue;
                case plat::JsonToken::Integer:
                    return leitor.AsInt64();
                case plat::JsonToken::Float:
                    return leitor.AsDouble();
                case plat::JsonToken::String:
                    return leitor.Value();
                case plat::JsonToken::Boolean:
                    return leitor.AsBoolean();
                case plat::JsonToken::Null:
                    // Empty, never the reader's "(empty)": that text would
                    // reach SQL as a value.
                    return std::string();
                case plat::JsonToken::Date: {
                    plat::TDateTime d = 0;
                    // A date that cannot be converted gives the zero date, not the empty text that
                    // null and absence give.
                    if (!plat::TryISO8601ToDate(leitor.Value(), d)) d = 0;
                    return d;
                }
                default:
                    return leitor.Value();
            }
        }
    } catch (const std::exception&) {
        // Text cut or not JSON: what was read decides, as far as it went.
    }
    return std::string();
}

std::string UtilsXE::TryGetCampoJson(const std::string& psJson, const std::string& psCampo,
                                     const std::string& psSubCampo) {
    try {
        const auto doc = plat::ParseJson(psJson);
        // Raised inside the try on purpose: text that is not JSON or not an object takes the same
        // route to the log as any other failure.
        if (!doc) throw plat::EConvertError("JSON inválido");
        if (!doc->is_object()) throw plat::EConvertError("o JSON não é um objeto");
        const plat::Json* valor = plat::FindJsonPath(*doc, psCampo);
        if (valor && !psSubCampo.empty()) valor = plat::FindJsonPath(*valor, psSubCampo);
        // An absent path is an ordinary answer and is not logged, unlike text that cannot be
        // parsed.
        if (!valor) return "";
        if (valor->is_object() || valor->is_array()) return plat::WriteJson(*valor);
        return plat::JsonValueText(*valor);
    } catch (const std::exception& e) {
        GravarLogErro("Falha TryGetCampoJson json: " + MascararJson(psJson) + " Campo: " + psCampo +
                      " SubCampo: " + psSubCampo + " - falha: " + e.what());
        return "";
    }
}

// pPacote goes in as a string value, so WriteJson escapes it: the array [{"A":1}] becomes the
// member "OBJ":"[{\"A\":1}]". CdsToJson uses this for the standard form, and JsonToCds reads such
// a string as JSON again.
std::string UtilsXE::RetornaObjeto(const std::string& pPacote, const std::string& psProperty) {
    plat::Json o = plat::Json::object();
    o["RET"] = 0;
    o[psProperty] = pPacote;
    return plat::WriteJson(o);
}

std::string UtilsXE::JsonToJsonPadraoOBJ(const std::string& pJson, bool pbRetornoPadrao) {
    if (!pbRetornoPadrao || TemAberturaPacotePadrao(pJson)) return pJson;
    // Plain joining without escaping, so pJson must be a complete JSON value: {"A":1} becomes
    // {"OBJ":{"A":1}}, an object inside and not a string as RetornaObjeto writes.
    return "{\"OBJ\":" + pJson + "}";
}

// Returns a copy, so changes to the result do not reach any other object.
plat::Json UtilsXE::JsonToJSONObject(const std::string& psParametro, const std::string& psProperty) {
    auto doc = plat::ParseJson(psParametro);
    if (!doc || !doc->is_object()) throw plat::EConvertError("O texto não é um objeto JSON");
    auto it = doc->find(psProperty);
    if (it != doc->end()) {
        // A member that is present but not an object raises, even null or the string form that
        // RetornaObjeto writes; only an absent member falls back to the whole object.
        if (!it->is_object()) throw plat::EInvalidCast("Invalid class typecast");
        return *it;
    }
    return *doc;
}

std::string UtilsXE::MontaConteudoJson(const std::string& psParametro, const plat::FieldValue& psConteudo,
                                       plat::Json* objStocks, plat::FieldType pTipo) {
    plat::Json proprio = plat::Json::object();
    // alvo is the caller's object when one is given, so that object is changed in place and the
    // returned text shows all its members, not just the new one. A member of the same name is
    // replaced.
    plat::Json& alvo = objStocks ? *objStocks : proprio;
    // Gives the text of whichever alternative the value holds. A double is read as a date only
    // when pTipo is ftDateTime; with other types it is written as a number.
    auto texto = [&]() -> std::string {
        if (auto* s = std::get_if<std::string>(&psConteudo)) return *s;
        if (auto* i = std::get_if<int64_t>(&psConteudo)) return std::to_string(*i);
        if (auto* d = std::get_if<double>(&psConteudo))
            return pTipo == plat::FieldType::ftDateTime ? plat::FormatDateTime("dd/mm/yyyy hh:nn:ss", *d)
                                                        : plat::FloatToStr(*d);
        if (auto* b = std::get_if<bool>(&psConteudo)) return *b ? "True" : "False";
        return "";
    };
    // pTipo, not the alternative held, decides the JSON type. A value already of the matching kind
    // is stored directly; others pass through their text, so the string "12" with ftInteger
    // becomes the number 12.
    switch (pTipo) {
        case plat::FieldType::ftInteger:
            if (auto* i = std::get_if<int64_t>(&psConteudo))
                alvo[psParametro] = *i;
            else
                alvo[psParametro] = plat::StrToInt64(texto());
            break;
        case plat::FieldType::ftFloat:
            if (auto* d = std::get_if<double>(&psConteudo))
                alvo[psParametro] = *d;
            else if (auto* i = std::get_if<int64_t>(&psConteudo))
                alvo[psParametro] = static_cast<double>(*i);
            else
                alvo[psParametro] = plat::StrToFloat(texto());
            break;
        default:
            alvo[psParametro] = texto();
            break;
    }
    return plat::WriteJson(alvo);
}

std::string UtilsXE::MontaConteudoJsonParametros(const std::string& psParametro1, const std::string& psConteudo1,
                                                 const std::string& psParametro2, const std::string& psConteudo2,
                                                 const std::string& psParametro3, const std::string& psConteudo3,
                                                 const std::string& psParametro4, const std::string& psConteudo4,
                                                 const std::string& psParametro5, const std::string& psConteudo5) {
    plat::Json o = plat::Json::object();
    // Holds pointers to the parameters, which outlive the loop, so no string is copied to build
    // the table. When two pairs share a name the later one wins, and a named pair with empty
    // content is still written as "".
    const std::pair<const std::string*, const std::string*> pares[] = {{&psParametro1, &psConteudo1},
                                                                       {&psParametro2, &psConteudo2},
                                                                       {&psParametro3, &psConteudo3},
                                                                       {&psParametro4, &psConteudo4},
                                                                       {&psParametro5, &psConteudo5}};
    for (const auto& [nome, conteudo] : pares)
        if (!nome->empty()) o[*nome] = *conteudo;
    return plat::WriteJson(o);
}

namespace {

// {"<nome>":"<message>"} with the message written as a JSON string: a quote
// or a line break inside it must not break the packet.
std::string UmMembro(const char* nome, const std::string& mensagem) {
    plat::Json o = plat::Json::object();
    o[nome] = mensagem;
    return plat::WriteJson(o);
}

}  // namespace

std::string UtilsXE::MensagemRetorno(const std::string& psMensagem, const std::string& psPadrao,
                                     const std::string& psServidorDados) {
    // Without a message psServidorDados is dropped and only psPadrao is returned; AvisoRetorno
    // differs and gives the data back.
    if (psMensagem.empty()) return psPadrao;
    if (!psServidorDados.empty())
        return MontaConteudoJsonParametros("SERVIDOR_MENSAGEM", psMensagem, "SERVIDOR_DADOS", psServidorDados);
    return UmMembro("SERVIDOR_MENSAGEM", psMensagem);
}

std::string UtilsXE::AvisoRetorno(const std::string& psMensagem, const std::string& psPadrao,
                                  const std::string& psServidorDados) {
    if (psMensagem.empty()) return psServidorDados.empty() ? psPadrao : psServidorDados;
    // The data becomes a string member beside the notice, which RetornoOk takes out again by the
    // name SERVIDOR_DADOS.
    if (!psServidorDados.empty())
        return MontaConteudoJsonParametros("SERVIDOR_AVISO", psMensagem, "SERVIDOR_DADOS", psServidorDados);
    return UmMembro("SERVIDOR_AVISO", psMensagem);
}

// The message is judged first and the data loaded last, on the normal path and on the error path
// alike.
bool UtilsXE::RetornoOk(const std::string& psParametro, TGenericEntity* pObjeto) {
    bool resultado = true;
    const std::string recebido = psParametro;
    const std::string texto = getStringJson(psParametro, "OBJ", false, false, false, false);
    std::string mensagem;
    // An empty answer counts as success when no data was asked for. With pObjeto it is a failure,
    // and the object is cleared so that no old values remain in it.
    if (plat::Trim(texto).empty()) {
        if (!pObjeto) return true;
        pObjeto->Clear();
        return false;
    }
    // Reads mensagem by reference, as it stands at the time of the call. SERVIDOR_DADOS is loaded
    // whenever the text names it, even beside an error message; otherwise the answer itself is
    // loaded only when there was no message. A bare {"SERVIDOR_MENSAGEM":"X"} therefore leaves
    // pObjeto as it was.
    auto carregar = [&] {
        if (!pObjeto) return;
        if (texto.find("SERVIDOR_DADOS") != std::string::npos)
            pObjeto->loadJSONString(
                getStringJson(getCampoJsonString(texto, "SERVIDOR_DADOS", "OBJ"), "OBJ", false, false, false, false));
        else if (mensagem.empty())
            pObjeto->loadJSONString(
                JsonToJsonPadraoOBJ(getStringJson(recebido, "OBJ", false, false, false, false), true));
    };
    try {
        // For dataset XML the verdict comes from UtilsDS::RetornoOk; mensagem stays empty, so the
        // message does not hold back the load.
        if (IsXml(texto)) {
            plat::MemDataset ds;
            ds.SetXMLData(texto);
            resultado = UtilsDS::RetornoOk(ds);
        } else {
            try {
                mensagem = getCampoJsonString(texto, "SERVIDOR_MENSAGEM", "OBJ");
            } catch (const std::exception&) {
                mensagem.clear();
            }
            if (!mensagem.empty()) {
                resultado = false;
                const std::string maiuscula = plat::UpperCase(mensagem);
                // "TRUE" and "FALSE" in any case are plain verdicts and are neither logged nor
                // shown. Other messages mean failure and are logged; "CONTINGENCIA", in exactly
                // this spelling, is logged but not shown.
                if (maiuscula == "TRUE") {
                    resultado = true;
                } else if (maiuscula != "FALSE") {
                    GravarLog("Mensagem-Retorno: " + mensagem + " - " + MascararJson(texto));
                    if (mensagem != "CONTINGENCIA") TMensagens::MensagemSistema(mensagem);
                }
            } else {
                std::string aviso;
                try {
                    aviso = getCampoJsonString(texto, "SERVIDOR_AVISO", "OBJ");
                } catch (const std::exception&) {
                    aviso.clear();
                }
                // A notice is shown but does not change the result, which stays true.
                if (!aviso.empty()) TMensagens::MensagemSistema(aviso);
            }
        }
    } catch (...) {
        // The data is loaded even when judging or showing the message raised; then the same
        // exception goes on to the caller.
        carregar();
        throw;
    }
    carregar();
    return resultado;
}

std::string UtilsXE::EscaparStringJson(const std::string& psTexto, bool pbEscaparNaoImprimiveis) {
    std::string r;
    r.reserve(psTexto.size());
    for (size_t i = 0; i < psTexto.size(); ++i) {
        // Taken as unsigned because bytes from 0x80 up could otherwise be negative and fail the
        // range tests below.
        const auto c = static_cast<unsigned char>(psTexto[i]);
        switch (c) {
            case '\b':
                r += "\\b";
                continue;
            case '\t':
                r += "\\t";
                continue;
            case '\n':
                r += "\\n";
                continue;
            case '\f':
                r += "\\f";
                continue;
            case '\r':
                r += "\\r";
                continue;
            case '/':
                r += "\\/";
                continue;
            case '\\':
                r += "\\\\";
                continue;
            default:
                break;
        }
        // Without the flag every other byte is copied as it is, including the remaining control
        // characters and the bytes of UTF-8 sequences.
        if (!pbEscaparNaoImprimiveis || (c >= 32 && c <= 126)) {
            r += static_cast<char>(c);
            continue;
        }
        // The code point of a UTF-8 sequence; a byte that starts none counts
        // as itself.
        unsigned codigo = c;
        size_t n = 0;
        if (c >= 0xC0 && c < 0xE0)
            codigo = c & 0x1F, n = 1;
        else if (c >= 0xE0 && c < 0xF0)
            codigo = c & 0x0F, n = 2;
        else if (c >= 0xF0 && c < 0xF8)
            codigo = c & 0x07, n = 3;
        // A sequence cut off by the end of the text is not valid; this is tested before the loop
        // reads ahead.
        bool valido = i + n < psTexto.size();
        for (size_t k = 1; valido && k <= n; ++k) {
            const auto b = static_cast<unsigned char>(psTexto[i + k]);
            if ((b & 0xC0) != 0x80) valido = false;
            codigo = codigo << 6 | (b & 0x3F);
        }
        // Setting n back to 0 makes only this byte count as used, so the bytes after it are
        // examined afresh.
        if (!valido) codigo = c, n = 0;
        i += n;
        auto quatro = [&r](unsigned u) {
            static const char* hex = "0123456789ABCDEF";
            r += "\\u";
            for (int s = 12; s >= 0; s -= 4) r += hex[(u >> s) & 0xF];
        };
        if (codigo > 0xFFFF) {
            codigo -= 0x10000;
            quatro(0xD800 + (codigo >> 10));
            quatro(0xDC00 + (codigo & 0x3FF));
        } else {
            quatro(codigo);
        }
    }
    return r;
}
