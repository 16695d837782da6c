#pragma once
// Version check and self-update of the service. The published version of the
// program comes from the station database (sistema_versao); when it is newer
// and mandatory, the executable is downloaded, its Ed25519 signature checked
// against the station's public key, swapped with the running file (the old one
// kept as the backup) and the process restarted so systemd runs the new file.
// The download is never held in memory: it streams to a file, is checked
// through a read-only mapping and copied through a fixed buffer.
#include <functional>
#include <string>

#include "platform/DateTime.h"

namespace plat {
class Clock;
class HttpClient;
}  // namespace plat

// Which column of the program's sistema_versao row is asked for.
enum class TTipoVersao { Versao, Link, srvObrigatoria, srvNotificacao };

// Stands for SistemaVersaoBuscaDado(psIdentificador, tipo): the column as
// text, "" when there is no row or the query failed. For srvObrigatoria the
// text "true" (letter case ignored) means mandatory; anything else does not.
using TSistemaVersaoBuscaDado = std::function<std::string(const std::string& psIdentificador, TTipoVersao tipo)>;

// Every field has a production default, so the system-management object only
// passes the database lookup; tests replace the rest.
struct TAtualizacaoOpcoes {
    std::function<void()> Reiniciar;       // empty: ReiniciarProcesso("")
    std::string PastaExecutavel;           // empty: plat::ExecutableFolder()
    std::string NomeInterno;               // empty: the application record's internal name
    const plat::Clock* Relogio = nullptr;  // null: plat::SystemClock()
    plat::HttpClient* Http = nullptr;      // null: a plain libcurl client
    std::string VersaoAtual;               // empty: VersaoServico
    size_t MaximoBytes = 0;                // largest download; 0: kMaximoBytesPadrao
    long PrazoMs = 0;                      // whole download; 0: kPrazoMsPadrao
};

// The files of one update, all beside the executable except the key.
struct TAtualizacaoArquivos {
    std::string Alvo;             // <folder>/<name>
    std::string Backup;           // <folder>/<name>_BKP
    std::string PastaTemporaria;  // <folder>/TMP/
    std::string Parcial;          // <folder>/TMP/<name>.part
    std::string Baixado;          // <folder>/TMP/<name>
    std::string ChavePublica;     // <root>/Conf/<name>_atualizacao.pub (PEM)
};

class TAtualizacaoSistema {
public:
    static constexpr int kIntervaloSegundos = 600;
    static constexpr int kEsperaTrocaMs = 5000;
    // The download is the one request of the service whose answer is a file:
    // a server that sends without end or never ends the answer must not fill
    // the disk nor hold the worker for ever. The executable is a few MB.
    static constexpr size_t kMaximoBytesPadrao = size_t{256} << 20;
    static constexpr long kPrazoMsPadrao = 30L * 60 * 1000;

    explicit TAtualizacaoSistema(TSistemaVersaoBuscaDado pBuscaDado, TAtualizacaoOpcoes pOpcoes = {});

    // The gated check, run at the end of every cycle's housekeeping; acts at
    // most every 600 s (HoraAtualizacaoSistema 0 = never checked). Always true.
    bool ServicoVerificaAtualizacao(plat::TDateTime& HoraAtualizacaoSistema);

    // Download, check, swap and restart. True when the new executable was put
    // in place (the restart callback has then been called); false when
    // anything failed, in which case the old executable stays and no restart
    // follows.
    bool BaixarAtualizacao();

    // Plain ordinal comparison of the texts (26.04.10.1 is not newer than
    // 26.04.5.1; 26.04.5.1.1 is).
    static bool VersaoMaisNova(const std::string& atual, const std::string& publicada);

    std::string NomeInterno() const;
    TAtualizacaoArquivos Arquivos() const;
    // UrlBaseAtualizacao + internal name: the link when the row has none.
    std::string LinkPadrao() const;
    // Where the detached signature of the file at `link` is: ".sig" at the
    // end of the link's path, before any query or fragment.
    static std::string LinkAssinatura(const std::string& link);

private:
    std::string BuscaDado(TTipoVersao tipo) const;
    std::string VersaoAtual() const;
    bool BaixarEConferir(const TAtualizacaoArquivos& arq, const std::string& link);
    bool SubstituirExecutavel(const TAtualizacaoArquivos& arq);

    TSistemaVersaoBuscaDado FBuscaDado;
    TAtualizacaoOpcoes FOpcoes;
};
