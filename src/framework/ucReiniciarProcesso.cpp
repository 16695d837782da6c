#include "framework/ucReiniciarProcesso.h"

#include <unistd.h>

#include <filesystem>

#include "framework/ucFastLogger.h"
#include "framework/ucLog.h"
#include "platform/Paths.h"
#include "platform/ProcessTable.h"
#include "platform/TextCodec.h"

void ReiniciarProcesso(const std::string& psExe) { ReiniciarProcesso(psExe, plat::ProcessTable()); }

void ReiniciarProcesso(const std::string& psExe, const plat::ProcessTable& processos) {
    // Written (with everything queued before it) before anything is killed.
    GravarLog("Reinicia Processo!", true, true);
    const std::string alvo = plat::Trim(psExe).empty() ? plat::ExecutableFileName()
                                                       : std::filesystem::path(plat::Trim(psExe)).filename().string();
    const pid_t self = getpid();
    for (const auto& p : processos.Snapshot())
        if (p.pid != self && p.exeName == alvo) processos.Kill(p.pid);  // refusals are skipped
    // No finalisation, no destructors: the process simply ends.
    _exit(0);
}
