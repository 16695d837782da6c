#include <vector>

#include "jsonrest/JsonConnection.h"

std::string TJsonConnection::TratarPacote(const std::string& Pacote) {
    if (Pacote == "{}" || Pacote == "[]") return Pacote;
    std::optional<plat::Json> json = plat::ParseJson(Pacote);
    if (!json) return Pacote;
    if (json->is_object())
        TratarPacoteJSONObject(*json);
    else if (json->is_array())
        TratarPacoteJSONArray(*json);
    else
        return Pacote;  // a scalar is not a packet: sent as it came
    return plat::WriteJson(*json);
}

void TJsonConnection::TratarPacoteJSONObject(plat::Json& JSON) {
    std::vector<std::string> vazios;
    for (auto it = JSON.begin(); it != JSON.end(); ++it) {
        plat::Json& valor = it.value();
        if (valor.is_object())
            TratarPacoteJSONObject(valor);
        else if (valor.is_array())
            TratarPacoteJSONArray(valor);
        else if (valor.is_string() && valor.get_ref<const std::string&>().empty())
            vazios.push_back(it.key());
    }
    for (const std::string& chave : vazios) JSON.erase(chave);
}

void TJsonConnection::TratarPacoteJSONArray(plat::Json& JSON) {
    for (plat::Json& elemento : JSON) {
        if (elemento.is_object())
            TratarPacoteJSONObject(elemento);
        else if (elemento.is_array())
            TratarPacoteJSONArray(elemento);
    }
}
