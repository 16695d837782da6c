#pragma once
// The process-wide system-management object: picks the log writer at
// start-up and, in the service, does everything around the fueling work.
#include <string>

// The service's own version text.
inline constexpr const char* VersaoServico = "26.04.5.1";

class TSistemaGerenciamento {
public:
    // Chooses the log writer and makes sure the application record exists;
    // every mode runs it first.
    static void InicializarSistema();
};
