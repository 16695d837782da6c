#include "jsonrest/JsonConnection.h"

std::string TJsonConnection::TratarPacote(const std::string& Pacote) {
    if (Pacote == "{}" || Pacote == "[]") return Pacote;
    // Every pair is kept as read, a repeated name too: only the pairs holding
    // an empty text leave the packet; which of two equal names counts is the
    // receiver's rule, not ours.
    std::optional<plat::Json> json = plat::ParseJsonKeepingRepeatedNames(Pacote);
    if (!json) return Pacote;
    if (json->is_object())
        TratarPacoteJSONObject(*json);
    else if (json->is_array())
        TratarPacoteJSONArray(*json);
    else
        return Pacote;  // a scalar is not a packet: sent as it came
    return plat::WriteJson(*json);
}

// Pair by pair, not by name: with a repeated name, the pair holding an empty
// text goes and the other stays.
void TJsonConnection::TratarPacoteJSONObject(plat::Json& JSON) {
    auto& pares = JSON.get_ref<plat::Json::object_t&>();
    for (auto it = pares.begin(); it != pares.end();) {
        plat::Json& valor = it->second;
        if (valor.is_object())
            TratarPacoteJSONObject(valor);
        else if (valor.is_array())
            TratarPacoteJSONArray(valor);
        else if (valor.is_string() && valor.get_ref<const std::string&>().empty()) {
            it = pares.erase(it);
            continue;
        }
        ++it;
    }
}

void TJsonConnection::TratarPacoteJSONArray(plat::Json& JSON) {
    for (plat::Json& elemento : JSON) {
        if (elemento.is_object())
            TratarPacoteJSONObject(elemento);
        else if (elemento.is_array())
            TratarPacoteJSONArray(elemento);
    }
}
