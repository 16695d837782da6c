/*
 * Replaces version.txt with the current version text and turns a failed write into exit code 1.
 */
#include "service/ucModoVersao.h"

#include <cstdio>
#include <fstream>

#include "framework/ucFastLogger.h"
#include "framework/ucLog.h"
#include "framework/ucVersaoServico.h"
#include "platform/Paths.h"
#include "service/ucSistemaGerenciamento.h"

int ExecutarModoVersao() {
    const std::string pasta = plat::ExecutableFolder();
    GravarLog(pasta, true);
    const std::string arquivo = plat::JoinPath(pasta, "version.txt");
    int codigo = 0;
    {
        // The inner block closes the file before the logger is drained.
        std::ofstream out(arquivo, std::ios::binary | std::ios::trunc);
        out << VersaoServico;
        // Flushed before the test, since a full disk may show only when the buffer is written; a
        // failed open is caught by the same test.
        out.flush();
        if (!out) {
            GravarLogErro("Não foi possível gravar " + arquivo);
            std::fprintf(stderr, "Pumptagio: nao foi possivel gravar %s\n", arquivo.c_str());
            codigo = 1;
        }
    }
    // The queued writer is drained before the process ends.
    FreeFastLogger();
    return codigo;
}
