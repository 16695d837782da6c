#pragma once
// The one log of the system. Every subsystem writes its steps through
// GravarLog; a line is "yyyy-mm-dd hh:nn:ss.zzz message" ending in CR LF, in
// LOG/<base name>/<base name>.log under the station root, rotated at 10 MiB
// into numbered zip archives. Lines go through the queued writer
// (TFastLogger) when LogRapido is set, else straight into the file.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/FileLock.h"

// Chosen once at start-up; true selects the queued writer.
extern std::atomic<bool> LogRapido;

constexpr std::uintmax_t kLogRotateBytes = 10485760;

void GravarLog(const std::string& psMensagem, bool pbRemoverAcentos = true, bool pbGravarAgora = false);
void GravarLogErro(const std::string& psMensagem);
void RegistrarLog(const std::string& psMensagem);

std::string GetNomeExecutavel();
// Folder of the log, with a trailing '/'.
std::string GetPastaLog();
std::string GetArquivoLog();

// Rotates when the log reached kLogRotateBytes, on every 101st call.
void VerificarTamanhoLog(const std::string& psArquivoLog);
// Archives the log as number 0 after shifting the older archives up, under
// the log's exclusive lock. False when it failed; the failure is reported and
// the log stays in place.
bool RotacionarLog(const std::string& psArquivoLog);

// The lock every writer of the log takes, in every process (the service and
// the configuration window share the log): shared while it appends lines,
// exclusive while it rotates, so that no line goes into a file being
// archived and two processes never rotate at once. It is taken on the log's
// folder, which a rotation never moves (the direct writer's rotation moves
// the file itself away, and a lock on the file would go with it). Once it is
// held, what the holder knew of the file (its size, whether the path still
// names the file it holds open) must be read again. The folder is created
// when missing; false when it cannot be locked, and the caller goes on
// without the lock.
bool TravarLog(plat::FileLock& trava, const std::string& psArquivoLog, plat::FileLock::Mode modo);
// The archiving of RotacionarLog, for a caller that holds the log's
// exclusive lock: the log is copied when `pbCopiar` (the caller then empties
// it), else moved away. Returns the failure's report, empty when the log was
// archived; the caller hands it to ReportarFalhaRotacao once the lock is
// released (a reporter may write to the log).
std::string ArquivarLog(const std::string& psArquivoLog, bool pbCopiar);
void ReportarFalhaRotacao(const std::string& psRelato);

std::string RemoverAcentos(const std::string& psTexto);

// Longest log line that carries an outside text (an answer, or a message
// holding one): a longer one is cut on a whole UTF-8 character and followed
// by " ... (<n> bytes)", n being the full line's size.
constexpr std::size_t kMaxLinhaLog = 65536;
// prefixo + a content of `tamanhoConteudo` bytes, of which `inicio` holds the
// beginning (at least the part that fits; more is ignored), as one line of
// at most `limite` bytes before the note.
std::string LinhaLogLimitada(const std::string& prefixo, std::string_view inicio, std::size_t tamanhoConteudo,
                             std::size_t limite = kMaxLinhaLog);

// "yyyy-mm-dd hh:nn:ss.zzz " + message, stamped now.
std::string FormatarLinhaLog(const std::string& psMensagem);
// The stamp alone, "yyyy-mm-dd hh:nn:ss.zzz ", of now; valid until the
// calling thread's next stamp.
std::string_view CarimboLog();

// Where a rotation failure is reported. It must not block the thread that
// logs: the default writes to standard error; the configuration window posts
// a message box.
void SetRotationFailureReporter(std::function<void(const std::string&)> reporter);

// A log that cannot be written never stops the program: its lines are
// dropped, and standard error (the journal under systemd) is told once, with
// the path and the cause. Once a line is written again, a later failure is
// told again.
void ReportarLogIndisponivel(const std::string& psArquivoLog, const std::string& psMotivo);
void ReportarLogDisponivel();
// Called at each service cycle: the queued writer tries again to open a log
// it could not open (the direct writer tries at every line anyway).
void ReabrirLog();

// Restarts the synchronous writer's size-check count (tests only).
void ResetLogSizeCounterForTesting();
