#pragma once
// Registers at program start the entity classes that other code finds by
// name ("ucSistemaDispositivo.TSistemaDispositivo"). Safe to call again.
void RegistrarEntidades();
