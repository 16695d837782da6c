#pragma once
// The framework's global unit: the application record, the run switches,
// small text/number/time helpers and the host probes.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/Exceptions.h"

namespace plat {
class HttpClient;
class MemDataset;
class PgConnection;
class ServiceManager;
struct RunningService;
}  // namespace plat

// ---- Command line -------------------------------------------------------
// Kept once at start so every thread sees the same words (element 0 is the
// executable path; the argc/argv form takes the full path from the system).
void SetParametros(int argc, const char* const* argv);
void SetParametros(const std::vector<std::string>& args);
int ParamCount();
std::string ParamStr(int index);

// ---- Application record -------------------------------------------------
struct TEXEVersionData {
    std::string CompanyName, FileDescription, FileVersion, ServiceName, InternalName, LegalCopyright, LegalTrademarks,
        OriginalFileName, ProductName, ProductVersion, Comments, PrivateBuild, SpecialBuild;
};

enum class TipoControleMensagem { tpWindows, tpSistema, tpTouch, tpTimeTouch };

class TAplicacao {
public:
    TAplicacao() = default;
    int CodigoRegistroSistema = 0;
    TEXEVersionData AppDef;
    TipoControleMensagem ControleMensagem = TipoControleMensagem::tpWindows;
    bool UsaCodigoClienteNovo = false;
};

// The process-wide record; null until InicializacaoVariaveis creates it.
TAplicacao* Aplicacao();
void InicializacaoVariaveis();
void GetEXEVersionData(const std::string& psArquivo);
// Drops the record (tests only).
void ResetAplicacaoForTesting();

bool IsDebug(bool pbSomenteDepurador = false);
bool ExisteParametro(const std::string& psParametro);
std::string LerIniPdv(const std::string& psSecao, const std::string& psChave, const std::string& psPadrao,
                      const std::string& psArquivoIni = "");
// Developer dump of a query (only while a debugger is attached; never
// throws): the dataset's packet as <exe folder>/_Dados/<psNome>.xml, the SQL
// text as _Dados/<psNome> (".sql" added when the name has no dot).
void SalvarDadosDebug(const plat::MemDataset* pcDados, const std::string& psNome, const std::string& psSql);
void SalvarDadosDebug(const std::string& psNome, const std::string& psSql);
// Tests only: stands in for the debugger check of SalvarDadosDebug
// (std::nullopt: the real check again).
void SetDepuradorSalvarDadosParaTeste(std::optional<bool> ligado);

// ---- Text, number and time helpers ---------------------------------------
// printf-style text with whole-number arguments only ("%d"), as the log
// lines of the run record and the connection attempts are written.
template <typename... Inteiros>
std::string Formatar(const char* formato, Inteiros... valores) {
    static_assert((std::is_integral_v<Inteiros> && ...), "Formatar takes whole numbers only");
    char buf[512];
    std::snprintf(buf, sizeof buf, formato, static_cast<int>(valores)...);
    return buf;
}
// Cuts the value to `casas` decimal places (0-9) under the comma format.
// Throws EConvertError for more places, a value that is not finite, or one
// whose scaled form does not fit a 64-bit integer.
double TruncarCasas(int casas, double valor);
std::string GetFusoHorario();
template <typename T>
T IIf(bool condicao, const T& verdadeiro, const T& falso) {
    return condicao ? verdadeiro : falso;
}
std::string RemoverMascara(const std::string& texto);
std::string PreencherZerosEsquerda(const std::string& texto, int tamanho);
std::string LerIniServidor(const std::string& chave, const std::string& padrao, bool forcar = false);

// ---- Host, network and service probes (never throw) ----------------------
std::string GetIpLocal();
std::string GetNomeComputador();
// The address the outside world sees, asked of the lookup service through
// `http` (null: a plain libcurl client). The request ends on a stop and at
// the calling thread's deadline, takes 4 s at most (connection and one
// read) and reads at most kMaxCorpoIpExterno bytes; the answer, trimmed, is
// taken only when it is an IP address text of at most kMaxIpExterno
// characters. Anything else gives the empty text, as a failure does.
std::string GetIpExterno(plat::HttpClient* http = nullptr);
// Width of the column that stores the address (sistema_dispositivo.sid_ds_ip_real).
inline constexpr size_t kMaxIpExterno = 20;
// An address, with room for the white space around it.
inline constexpr size_t kMaxCorpoIpExterno = 64;
std::string GetMacAddress(int piIndice);
bool IsConectadoInternet();
std::string GetServiceNameByExe(const std::string& psExe);
// The same over a given list of running services; the display name of each
// one found is its unit's Description= as the service manager tells it
// (empty when it cannot tell).
std::string GetServiceNameByExe(const std::string& psExe, const std::vector<plat::RunningService>& servicos,
                                plat::ServiceManager& gerenciador);

// True when a table of exactly that name (letter case counts) exists in any
// schema; false when not or on any error.
bool ExisteTabela(plat::PgConnection& pConexao, const std::string& psTabela);
// Value of the first connection parameter line whose upper-case form contains
// psParametro upper-cased, cut to 100 characters; empty when none.
std::string GetParametroConexao(const plat::PgConnection& pConexao, const std::string& psParametro);

// ---- Text utilities -------------------------------------------------------
// The whole text of a file, each line ended by CR LF; a bare name is taken
// from the executable's folder. A byte-order mark (UTF-8, UTF-16) decides the
// encoding; without one the text is UTF-8, or Windows-1252 when it is not
// valid UTF-8. Empty when the file is missing or unreadable.
std::string LerArquivoTexto(const std::string& psArquivo);
// The lines of a text as a text list splits them: CR LF, LF or a lone CR end
// a line, and a final line break adds no empty line.
std::vector<std::string> DividirLinhas(const std::string& psTexto);

// Taxpayer number laid out by length once its mask is removed: 11 characters
// or fewer as ddd.ddd.ddd-dd, longer as dd.ddd.ddd/dddd-dd. Pieces past the
// end are empty; nothing is validated or padded.
std::string FormatarCpfCnpj(const std::string& psTexto);
// True when the text starts with "<?xml" exactly (no blank before, lower case).
bool IsXml(const std::string& pValor);
// True when the text holds an opening of the packets' standard form,
// {"OBJ": or {"CAM": (also with the quotes escaped), anywhere in it.
bool TemAberturaPacotePadrao(const std::string& pJson);
// Client-dataset XML becomes {psProperty: rows}; other text stays as it is.
// A packet that cannot be read raises EXmlError.
std::string XmlParaJson(const std::string& pValor, const std::string& psProperty);
// The characters "0" to "9" of the text, in order.
std::string SomenteNumeros(const std::string& psTexto);
// Every occurrence of psAntigo replaced (case-sensitive); an empty psAntigo
// leaves the text as it is.
std::string SubstituirTexto(const std::string& psTexto, const std::string& psAntigo, const std::string& psNovo);
// Two lower-case hex digits per UTF-16 code unit: its low byte, exclusive-or
// the low byte of the key's code unit at the same position (modulo the key's
// length) when the key (ChaveEmbaralhamento) is set.
std::string EmbaralharTexto(const std::string& psTexto);

// ---- Messages ---------------------------------------------------------------
// Boxes through plat::CurrentDialogs(), top-most, captioned with the
// application record's ProductName (empty while there is no record).
class TMensagens {
public:
    TMensagens() = delete;
    // Information icon, OK; nothing for a blank message (errors too).
    static void MensagemAviso(const std::string& psMensagem);
    static void MensagemErro(const std::string& psMensagem);
    // No icon, OK; nothing for a blank message.
    static void MensagemSistema(const std::string& psMensagem);
    // Question, Yes and No (No as default unless pbSimComoPadrao); shown even
    // when empty; true only for Yes.
    static bool MensagemConfirmacao(const std::string& psMensagem, bool pbSimComoPadrao);
    // The input box: OK gives the text typed, Cancel psConteudo.
    static std::string MensagemDigitar(const std::string& psTitulo, const std::string& psSubTitulo,
                                       const std::string& psConteudo);
};

// ---- Document situations ------------------------------------------------------
// A colour as the platform keeps it: 0x00BBGGRR, or 0xFF0000nn for the system
// colour nn.
using TColor = uint32_t;

// Situation codes "A", "C", "B", "X", compared exactly (letter case counts).
class TSituacao {
public:
    TSituacao() = delete;
    static TColor CorSituacao(const std::string& psSituacao);
    static bool isEditavel(const std::string& psSituacao);
    static std::string NomeSituacao(const std::string& psSituacao);
    // Two select-list columns, the situation's name under psCampoReferencia
    // and TipoVenda, lines ended by a lone CR. Both names go into the SQL as
    // they are, so each must be a plain column name, optionally qualified by
    // one table name (letters, digits, underscores, one inner dot); anything
    // else throws plat::EConvertError.
    static std::string MontaSqlSituacao(const std::string& psCampoOrigem, const std::string& psCampoReferencia);
};

// A fiscal document the tax authority rejected. Nothing here raises it.
class TRejeicaoSefazException : public plat::Exception {
public:
    TRejeicaoSefazException(const std::string& ErrorMessage, const std::string& psXml,
                            const std::string& psAcaoRecomendada, const std::string& psProduto)
        : plat::Exception(ErrorMessage), Xml(psXml), AcaoRecomendada(psAcaoRecomendada), Produto(psProduto) {}
    std::string className() const override { return "TRejeicaoSefazException"; }

    std::string Xml;
    std::string AcaoRecomendada;
    std::string Produto;
};
