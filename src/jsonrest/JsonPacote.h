#pragma once
// One packet (routine, function, JSON text) and the answer to it, sent with
// one call through a connection it does not own.
#include <string>

class TJsonConnection;

class TPacoteJson {
public:
    TPacoteJson() = default;

    std::string Name;
    TJsonConnection* JsonConnection = nullptr;  // not owned
    std::string Pacote;
    std::string Rotina;
    std::string Funcao;
    std::string retorno;  // the answer text of the last send
    int StatusCode = 0;   // its HTTP status; 0 when the send raised

    // Requisitar on the connection; retorno holds the answer's content
    // (empty without a response) whatever the status, and StatusCode its
    // status; retorno keeps its earlier value when the send raises.
    // CursorOcupado has no effect: the cursor follows the connection. No
    // connection: plat::Exception "Nenhum JsonConnection foi especificado
    // para o componente " + Name.
    bool Enviar(bool CursorOcupado);
};
