#pragma once
// The framework's global unit: the application record, the run switches,
// small text/number/time helpers and the host probes.
#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace plat {
class PgConnection;
}

// ---- Command line -------------------------------------------------------
// Kept once at start so every thread sees the same words (element 0 is the
// executable path).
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
// Developer dump of a query's SQL text (only while a debugger is attached).
void SalvarDadosDebug(const std::string& psNome, const std::string& psSql);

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
std::string GetIpExterno();
std::string GetMacAddress(int piIndice);
bool IsConectadoInternet();
std::string GetServiceNameByExe(const std::string& psExe);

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
