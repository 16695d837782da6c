#pragma once
// The service's own version text: written by the version switch, recorded in
// the run record, compared by the update check and reported to the outside
// integrations that ask which program sent the data.
inline constexpr const char* VersaoServico = "26.04.5.1";
