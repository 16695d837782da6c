/*
 * Sends the packet through its linked connection, clearing the old status first because a raising
 * send leaves it untouched.
 */
#include "jsonrest/JsonPacote.h"

#include "jsonrest/JsonConnection.h"
#include "platform/Exceptions.h"

bool TPacoteJson::Enviar(bool /*CursorOcupado*/) {
    if (!JsonConnection) throw plat::Exception("Nenhum JsonConnection foi especificado para o componente " + Name);
    StatusCode = 0;
    return JsonConnection->Requisitar(Pacote, Rotina, Funcao, retorno, StatusCode);
}
