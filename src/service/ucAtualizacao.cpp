/*
 * Replaces the service's own executable with a newer published build and restarts the process.
 * ServicoVerificaAtualizacao, paced by a timestamp its caller holds, asks FBuscaDado for the
 * published version and whether it is mandatory, then calls BaixarAtualizacao. The download goes
 * to a .part file under TMP, and BaixarEConferir checks its status, size and Ed25519 signature
 * before it gets its final name. SubstituirExecutavel then sets the old executable aside as a
 * backup, installs a copy of the new one and tries to restore the backup if that fails. FOpcoes
 * can replace defaults such as the folder, clock, HTTP client and restart.
 */
#include "service/ucAtualizacao.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "framework/ucConfiguracao.h"
#include "framework/ucGlobal.h"
#include "framework/ucLog.h"
#include "framework/ucReiniciarProcesso.h"
#include "framework/ucVersaoServico.h"
#include "platform/Clock.h"
#include "platform/Ed25519.h"
#include "platform/Exceptions.h"
#include "platform/HttpClient.h"
#include "platform/Paths.h"
#include "platform/TextCodec.h"
#include "service/ucSistemaGerenciamento.h"

namespace fs = std::filesystem;

namespace {

// A stuck file server must not hold the worker forever.
constexpr long kConectarMs = 30000;
// Goes into readTimeoutMs, apart from the limit for the whole request, which BaixarEConferir sets
// in timeoutMs.
constexpr long kSilencioMs = 60000;
constexpr size_t kAssinaturaMaxBytes = 4096;
constexpr size_t kBlocoCopia = 64 * 1024;

// Reads errno itself, so it must be called right after the failing call, before anything else can
// set errno.
std::string ErroSistema(const std::string& acao, const std::string& caminho) {
    return acao + " " + caminho + ": " + std::strerror(errno);
}

std::string LerArquivo(const std::string& caminho) {
    std::ifstream in(caminho, std::ios::binary);
    if (!in) throw plat::EInOutError("Não foi possível ler " + caminho);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The fsync of a file does not cover its directory entry; syncing the folder makes the rename
// itself last through a crash. Failures are ignored because the new executable is already in place
// by then.
void SincronizarPasta(const std::string& pasta) {
    int fd = ::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Writes `origem` to `destino` as an executable (0755) and flushes it to disk,
// so the file renamed into place is never a half-written one after a crash.
// Copied through a fixed buffer: an executable of any size costs no more.
void CopiarExecutavel(const std::string& origem, const std::string& destino) {
    // The smart pointer closes the source on each exit, throws included. The "e" flag, like
    // O_CLOEXEC below, keeps the descriptor from passing to a program started by exec.
    std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(origem.c_str(), "rbe"), std::fclose);
    if (!in) throw plat::EInOutError(ErroSistema("Não foi possível ler", origem));
    int fd = ::open(destino.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
    if (fd < 0) throw plat::EInOutError(ErroSistema("Não foi possível criar", destino));
    // fd is a plain descriptor, so errors must go through here to close it. The caller builds the
    // message first, so close cannot overwrite the errno it reports.
    auto falhar = [&](const std::string& erro) {
        ::close(fd);
        throw plat::EInOutError(erro);
    };
    std::vector<char> bloco(kBlocoCopia);
    for (;;) {
        const size_t lidos = std::fread(bloco.data(), 1, bloco.size(), in.get());
        // Zero bytes means either the end or a read error; without the ferror test an error would
        // pass for the end and leave a truncated executable.
        if (lidos == 0) {
            if (std::ferror(in.get())) falhar(ErroSistema("Falha ao ler", origem));
            break;
        }
        size_t feito = 0;
        // write may accept fewer bytes than asked. If 65536 were read and 40000 written, the next
        // turn writes the remaining 25536 from that offset; an interrupted call is simply
        // repeated.
        while (feito < lidos) {
            ssize_t n = ::write(fd, bloco.data() + feito, lidos - feito);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) falhar(ErroSistema("Falha ao gravar", destino));
            feito += static_cast<size_t>(n);
        }
    }
    // The mode given to open is reduced by the umask and applies only to a file it creates, so the
    // permissions are set again here.
    if (::fchmod(fd, 0755) != 0 || ::fsync(fd) != 0) falhar(ErroSistema("Falha ao gravar", destino));
    // close can report a delayed write error, so it is checked too. It does not go through falhar,
    // which would close the descriptor twice.
    if (::close(fd) != 0) throw plat::EInOutError(ErroSistema("Falha ao gravar", destino));
}

void Renomear(const std::string& de, const std::string& para) {
    if (::rename(de.c_str(), para.c_str()) != 0)
        throw plat::EInOutError(ErroSistema("Não foi possível renomear " + de + " para", para));
}

// A file that does not exist is not an error for fs::remove; only a real failure to delete throws.
void RemoverSeExiste(const std::string& caminho) {
    std::error_code ec;
    fs::remove(caminho, ec);
    if (ec) throw plat::EInOutError("Não foi possível apagar " + caminho + ": " + ec.message());
}

// Any other answer, including the empty one BuscaDado gives after an exception, means not
// mandatory.
bool Obrigatoria(const std::string& valor) { return plat::LowerCase(plat::Trim(valor)) == "true"; }

// Leaves maxBodyBytes and timeoutMs to the caller, because the executable and its signature need
// different size limits.
plat::HttpRequest Pedido(const std::string& url) {
    plat::HttpRequest req;
    req.url = url;
    // The file server may move the file; what arrives is checked by its signature.
    req.followRedirects = true;
    req.connectTimeoutMs = kConectarMs;
    req.readTimeoutMs = kSilencioMs;
    req.endsOnStop = true;
    return req;
}

// A failure to delete is ignored here, since the next BaixarAtualizacao removes a leftover partial
// file before it downloads.
void Descartar(const TAtualizacaoArquivos& arq, const std::string& motivo) {
    std::error_code ec;
    fs::remove(arq.Parcial, ec);
    GravarLog("SistemaGerenciamento - BaixarAtualizacao - " + motivo + ": atualizacao descartada", true);
}

}  // namespace

TAtualizacaoSistema::TAtualizacaoSistema(TSistemaVersaoBuscaDado pBuscaDado, TAtualizacaoOpcoes pOpcoes)
    : FBuscaDado(std::move(pBuscaDado)), FOpcoes(std::move(pOpcoes)) {}

// Equal versions are not newer, and "1.2" comes before "1.2.1". Numeric parts need equal widths to
// sort by value, as "1.09" before "1.10".
bool TAtualizacaoSistema::VersaoMaisNova(const std::string& atual, const std::string& publicada) {
    // std::string compares by unsigned character code, the shorter prefix first.
    return atual.compare(publicada) < 0;
}

// This name forms the file names, the key's path, the default link and the version lookup, so
// changing it moves them all together.
std::string TAtualizacaoSistema::NomeInterno() const {
    if (!FOpcoes.NomeInterno.empty()) return FOpcoes.NomeInterno;
    if (Aplicacao() && !Aplicacao()->AppDef.InternalName.empty()) return Aplicacao()->AppDef.InternalName;
    return GetNomeExecutavel();
}

std::string TAtualizacaoSistema::VersaoAtual() const {
    return FOpcoes.VersaoAtual.empty() ? std::string(VersaoServico) : FOpcoes.VersaoAtual;
}

// For the name srv, the backup is srv_BKP beside the target and the download is TMP/srv.part,
// later TMP/srv. Both download names share a folder, so moving from one to the other is a plain
// rename.
TAtualizacaoArquivos TAtualizacaoSistema::Arquivos() const {
    const std::string pasta = FOpcoes.PastaExecutavel.empty() ? plat::ExecutableFolder() : FOpcoes.PastaExecutavel;
    const std::string nome = NomeInterno();
    TAtualizacaoArquivos a;
    a.Alvo = plat::JoinPath(pasta, nome);
    a.Backup = plat::JoinPath(pasta, nome + "_BKP");
    a.PastaTemporaria = plat::JoinPath(pasta, "TMP") + "/";
    a.Parcial = a.PastaTemporaria + nome + ".part";
    a.Baixado = a.PastaTemporaria + nome;
    a.ChavePublica = plat::MapPath("C:\\Moskari\\Conf\\" + nome + "_atualizacao.pub");
    return a;
}

std::string TAtualizacaoSistema::LinkPadrao() const { return UrlBaseAtualizacao() + NomeInterno(); }

// The suffix belongs to the path, not to the query: "pkg/app?v=2" becomes "pkg/app.sig?v=2".
std::string TAtualizacaoSistema::LinkAssinatura(const std::string& link) {
    // The first '?' or '#' ends the path: neither may appear unencoded before it.
    const size_t fimCaminho = std::min(link.find('?'), link.find('#'));
    std::string out = link;
    // Without '?' or '#' fimCaminho is npos, where insert would throw; the min turns that case
    // into an append.
    out.insert(std::min(fimCaminho, out.size()), ".sig");
    return out;
}

// A missing callback or a standard exception gives an empty text, which callers read as no update,
// not mandatory or use the default link.
std::string TAtualizacaoSistema::BuscaDado(TTipoVersao tipo) const {
    try {
        return FBuscaDado ? FBuscaDado(NomeInterno(), tipo) : std::string();
    } catch (const std::exception& e) {
        GravarLog(std::string("Exception SistemaVersaoBuscaDado: ") + e.what(), true);
        return "";
    }
}

// HoraAtualizacaoSistema is both input and output: it holds the time of the last check, and 0
// makes the check run at once. The result is true on each path, whether or not an update was
// applied.
bool TAtualizacaoSistema::ServicoVerificaAtualizacao(plat::TDateTime& HoraAtualizacaoSistema) {
    const std::string nome = NomeInterno();
    if (Aplicacao() && Aplicacao()->AppDef.ServiceName.empty())
        Aplicacao()->AppDef.ServiceName = GetServiceNameByExe(nome);

    const plat::Clock& relogio = FOpcoes.Relogio ? *FOpcoes.Relogio : plat::SystemClock();
    const auto agoraTp = relogio.Now();
    if (HoraAtualizacaoSistema > 0) {
        const auto proxima = plat::ToTimePoint(HoraAtualizacaoSistema) + std::chrono::seconds(kIntervaloSegundos);
        GravarLog("SistemaGerenciamento - ServicoVerificaAtualizacao (" + nome +
                      ") Próxima: " + plat::FormatDateTime("dd/mm/yyyy hh:nn:ss", plat::FromTimePoint(proxima)),
                  true);
        // Whole milliseconds, so a check exactly 600 s later is not lost to rounding.
        const long long decorridoMs =
            std::llround((plat::FromTimePoint(agoraTp) - HoraAtualizacaoSistema) * 86400000.0);
        // After 599999 ms the call still returns here; at 600000 ms it goes on. A clock set back
        // gives a negative difference and also waits.
        if (decorridoMs < kIntervaloSegundos * 1000LL) return true;
    }
    // Stored before the lookup, so a failed lookup or download also waits a full interval before
    // the next attempt.
    HoraAtualizacaoSistema = plat::FromTimePoint(agoraTp);

    const std::string atual = VersaoAtual();
    const std::string publicada = BuscaDado(TTipoVersao::Versao);
    GravarLog("SistemaGerenciamento - ServicoVerificaAtualizacao - Versão Atual: " + atual +
                  " -> Versão para atualizacao: " + publicada,
              true);
    if (publicada.empty()) return true;

    // The second lookup is made only when the published version is newer; the else branch
    // therefore serves both an older or equal version and an optional one.
    if (VersaoMaisNova(atual, publicada) && Obrigatoria(BuscaDado(TTipoVersao::srvObrigatoria))) {
        GravarLog("SistemaGerenciamento - ServicoVerificaAtualizacao - Atualizar Versão -> Atual: " + atual +
                      " atualizando para: " + publicada,
                  true);
        BaixarAtualizacao();
    } else {
        GravarLog("SistemaGerenciamento - ServicoVerificaAtualizacao - Atualizacao não obrigatoria para " + atual +
                      " < " + publicada,
                  true);
    }
    return true;
}

bool TAtualizacaoSistema::BaixarAtualizacao() {
    // Declared outside the try so the handler can delete the partial file; Parcial is still empty
    // if Arquivos itself threw.
    TAtualizacaoArquivos arq;
    try {
        arq = Arquivos();
        if (!plat::ForceDirectories(arq.PastaTemporaria))
            throw plat::EInOutError("Não foi possível criar a pasta " + arq.PastaTemporaria);
        RemoverSeExiste(arq.Baixado);
        RemoverSeExiste(arq.Parcial);

        std::string link = BuscaDado(TTipoVersao::Link);
        GravarLog("SistemaGerenciamento - BaixarAtualizacao: " + link, true);
        if (link.empty()) link = LinkPadrao();
        if (!BaixarEConferir(arq, link)) return false;

        // The name without .part is given only after all checks passed, and SubstituirExecutavel
        // copies from that name.
        Renomear(arq.Parcial, arq.Baixado);
        if (!SubstituirExecutavel(arq)) return false;
    } catch (const std::exception& e) {
        std::error_code ec;
        if (!arq.Parcial.empty()) fs::remove(arq.Parcial, ec);
        GravarLog(plat::ClassNameOf(e) + "Erro: " + e.what(), true);
        return false;
    }
    // Reached only once the new executable is in place. It stands outside the try, so an exception
    // from the restart goes to the caller.
    if (FOpcoes.Reiniciar)
        FOpcoes.Reiniciar();
    else
        ReiniciarProcesso("");
    return true;
}

// Returns true only with a verified file in arq.Parcial. After a download, each failed check
// deletes that file through Descartar; exceptions are left to BaixarAtualizacao, which deletes it
// too.
bool TAtualizacaoSistema::BaixarEConferir(const TAtualizacaoArquivos& arq, const std::string& link) {
    // Without a key nothing could be trusted: do not even download.
    std::error_code ec;
    if (!fs::is_regular_file(arq.ChavePublica, ec)) {
        GravarLog("SistemaGerenciamento - BaixarAtualizacao - Chave publica de atualizacao nao configurada (" +
                      arq.ChavePublica + "): atualizacao nao aplicada",
                  true);
        return false;
    }
    const std::string chave = LerArquivo(arq.ChavePublica);
    if (!plat::IsEd25519PublicKey(chave)) {
        GravarLog("SistemaGerenciamento - BaixarAtualizacao - Chave publica de atualizacao invalida (" +
                      arq.ChavePublica + "): atualizacao nao aplicada",
                  true);
        return false;
    }

    plat::HttpClient padrao;
    plat::HttpClient& http = FOpcoes.Http ? *FOpcoes.Http : padrao;
    plat::HttpRequest pedido = Pedido(link);
    // Zero in the options selects the default, here and for the deadline.
    pedido.maxBodyBytes = FOpcoes.MaximoBytes ? FOpcoes.MaximoBytes : kMaximoBytesPadrao;
    pedido.timeoutMs = FOpcoes.PrazoMs ? FOpcoes.PrazoMs : kPrazoMsPadrao;
    const plat::HttpResponse resp = http.Download(pedido, arq.Parcial);
    GravarLog("SistemaGerenciamento - BaixarAtualizacao - Concluida", true);

    if (resp.status != 200) {
        Descartar(arq, "Status HTTP " + std::to_string(resp.status));
        return false;
    }
    const uintmax_t baixados = fs::file_size(arq.Parcial);
    if (baixados == 0) {
        Descartar(arq, "Arquivo vazio");
        return false;
    }
    const std::string tamanho = plat::Trim(resp.Header("Content-Length"));
    // The length is compared only when the server sent one: a header of 5000 with 4200 bytes on
    // disk discards the file. Without the header, the signature check still covers the content.
    if (!tamanho.empty() && tamanho != std::to_string(baixados)) {
        Descartar(arq, "Download incompleto (" + std::to_string(baixados) + " de " + tamanho + " bytes)");
        return false;
    }

    // Built from the link that was asked for, not from the address a redirect led to.
    const std::string linkAssinatura = LinkAssinatura(link);
    plat::HttpRequest pedidoAssinatura = Pedido(linkAssinatura);
    pedidoAssinatura.maxBodyBytes = kAssinaturaMaxBytes;
    pedidoAssinatura.timeoutMs = pedido.timeoutMs;
    const plat::HttpResponse assinatura = http.Execute(pedidoAssinatura);
    if (assinatura.status != 200) {
        Descartar(arq, "Assinatura nao obtida (" + linkAssinatura + ", status HTTP " +
                           std::to_string(assinatura.status) + ")");
        return false;
    }
    // Checks the bytes on disk, in the same file that is renamed and installed afterwards, not a
    // copy held in memory.
    if (!plat::VerifyEd25519File(chave, arq.Parcial, assinatura.body)) {
        Descartar(arq, "Assinatura invalida");
        return false;
    }
    return true;
}

bool TAtualizacaoSistema::SubstituirExecutavel(const TAtualizacaoArquivos& arq) {
    GravarLog("SistemaGerenciamento - SubstituirExecutavel - Inicio", true);
    GravarLog(arq.Backup, true);
    GravarLog(arq.Alvo, true);

    plat::Sleeper& espera = plat::SystemSleeper();
    // If this throws, the target has not been touched yet. An old backup must go first because the
    // current executable takes its name.
    RemoverSeExiste(arq.Backup);
    // A running executable may be renamed; the process keeps its open image.
    if (::rename(arq.Alvo.c_str(), arq.Backup.c_str()) != 0) {
        GravarLog("Erro ao renomerar " + arq.Alvo, true);
        return false;
    }
    espera.Sleep(std::chrono::milliseconds(kEsperaTrocaMs));

    // Written beside the target, so the final rename stays on one file system.
    const std::string novo = arq.Alvo + ".novo";
    std::string falha;
    try {
        // Copies instead of moving, so the download stays in TMP until the next attempt removes
        // it. Until the rename below, no file has the target's name.
        CopiarExecutavel(arq.Baixado, novo);
        Renomear(novo, arq.Alvo);
        SincronizarPasta(fs::path(arq.Alvo).parent_path().string());
    } catch (const std::exception& e) {
        // The error is kept as text instead of being rethrown, so that the restore below runs. It
        // is never empty after a failure, which lets falha.empty() stand for success.
        falha = plat::ClassNameOf(e) + "Erro: " + e.what();
        std::error_code ec;
        fs::remove(novo, ec);
    }
    espera.Sleep(std::chrono::milliseconds(kEsperaTrocaMs));

    if (falha.empty()) {
        GravarLog("SistemaGerenciamento - SubstituirExecutavel - Concluido", true);
        return true;
    }
    GravarLog("SistemaGerenciamento - SubstituirExecutavel - Falha: " + falha, true);
    // Puts the old executable back under its name, replacing whatever is there. Either way the
    // result is false, so BaixarAtualizacao does not restart and the process goes on with its open
    // image.
    if (::rename(arq.Backup.c_str(), arq.Alvo.c_str()) == 0) {
        GravarLog("SistemaGerenciamento - SubstituirExecutavel - Executavel anterior restaurado: " + arq.Alvo, true);
    } else {
        GravarLog("SistemaGerenciamento - SubstituirExecutavel - Falha ao restaurar " + arq.Backup + " em " + arq.Alvo +
                      ": " + std::strerror(errno),
                  true);
    }
    return false;
}
