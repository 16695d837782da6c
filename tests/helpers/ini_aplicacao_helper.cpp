// Creates the INI settings helper as a program of its own name would and
// prints the file and section it chose, one per line (its dialog lines go to
// standard error).
#include <cstdio>

#include "framework/ucGlobal.h"
#include "framework/ucIniAplicacao.h"

int main(int argc, char** argv) {
    SetParametros(argc, argv);
    const TIniAplicacao ini;
    std::printf("%s\n%s\n", ini.ArquivoIni().c_str(), ini.ConexaoDados().c_str());
    return 0;
}
