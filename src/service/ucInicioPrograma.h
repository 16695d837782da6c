#pragma once
// What every mode needs before it begins, whatever its first argument: the
// command line kept for all threads (element 0 the executable's full path),
// the entity classes registered so they can be found by name, and the
// terminal service's description (its namespaces read from the settings).
void PrepararPrograma(int argc, const char* const* argv);
