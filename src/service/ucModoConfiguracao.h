#pragma once
// The configuration mode ("CONFIG"): the configuration window on a display.
// Never returns: the process ends with 0 (closed or saved), 1 (no rights to
// manage the service) or 2 (no display).
[[noreturn]] void ExecutarModoConfiguracao(int argc, char** argv);
