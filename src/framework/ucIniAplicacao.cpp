/*
 * Chooses an INI file and its connection section from the application's title and the files
 * present, then fills the connection keys left empty. The constructor must settle arquivoIni_ and
 * conexaoDados_ before it calls InicializaArquivoIni, which reads and writes through both. Each
 * access builds its own plat::IniFile from the current path, so a path changed by the setter
 * counts from the next call.
 */
#include "framework/ucIniAplicacao.h"

#include <filesystem>

#include "framework/ucConfiguracao.h"
#include "framework/ucGlobal.h"
#include "framework/ucLog.h"
#include "framework/ucUtilsDB.h"
#include "platform/FormatSettings.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

namespace {

// A check that fails with an error counts as absent instead of throwing.
bool Existe(const std::string& caminho) {
    std::error_code ec;
    return std::filesystem::exists(caminho, ec);
}

}  // namespace

TIniAplicacao::TIniAplicacao() {
    const std::string pastaConf = plat::MapPath("C:\\Moskari\\Conf\\");
    // A folder that cannot be made shows itself on the first write.
    plat::ForceDirectories(pastaConf);
    conexaoDados_ = "BANCO DE DADOS";
    if (TituloAplicacao() != "MoskariPDV") {
        const std::string proprio = plat::JoinPath(plat::ExecutableFolder(), "Conf/" + GetNomeExecutavel() + ".ini");
        // The file named after the executable wins when it exists; otherwise PDVService.ini is
        // taken without checking that it is there.
        arquivoIni_ = Existe(proprio) ? proprio : plat::MapPath("C:\\Moskari\\Conf\\PDVService.ini");
    } else {
        const std::string pdv = plat::MapPath("C:\\Moskari\\Conf\\PDV.ini");
        if (Existe(pdv)) {
            arquivoIni_ = pdv;
        } else {
            arquivoIni_ = plat::MapPath("C:\\Moskari\\Conf\\Conexao.ini");
            // Conexao.ini keeps the connection under another section name, so file and section
            // must change together.
            conexaoDados_ = "CONEXAO_SERVIDOR";
        }
    }
    InicializaArquivoIni();
}

void TIniAplicacao::InicializaArquivoIni() {
    // The default "" makes an absent key and an empty one look alike. The question is evaluated
    // only then, so a completed file opens no dialog.
    if (LeIniString(conexaoDados_, "IP", "").empty())
        GravaIniString(conexaoDados_, "IP", TMensagens::MensagemDigitar("Configuração", "IP do Servidor", "localhost"));
    if (LeIniString(conexaoDados_, "NOME_BASE", "").empty())
        GravaIniString(conexaoDados_, "NOME_BASE",
                       TMensagens::MensagemDigitar("Configuração", "Nome do banco de dados", "database"));
    if (LeIniString(conexaoDados_, "USUARIO", "").empty()) GravaIniString(conexaoDados_, "USUARIO", "postgres");
    if (LeIniString(conexaoDados_, "PASSWORD", "").empty())
        GravaIniString(conexaoDados_, "PASSWORD", SenhaPadraoBanco());
}

std::string TIniAplicacao::LeIniString(const std::string& Secao, const std::string& Chave,
                                       const std::string& Padrao) const {
    return plat::IniFile(arquivoIni_).ReadString(Secao, Chave, Padrao);
}

int TIniAplicacao::LeIniInteger(const std::string& Secao, const std::string& Chave, int Padrao) const {
    int32_t valor = 0;
    // An absent key reads as "", which is no number, so one failed conversion covers both absent
    // and malformed values.
    return plat::TryStrToInt32(plat::IniFile(arquivoIni_).ReadString(Secao, Chave, ""), valor) ? valor : Padrao;
}

bool TIniAplicacao::LeIniBoolean(const std::string& Secao, const std::string& Chave, const std::string& Padrao) const {
    // Padrao goes through the same comparison: a default of "true" or "1" gives false.
    return plat::IniFile(arquivoIni_).ReadString(Secao, Chave, Padrao) == "True";
}

bool TIniAplicacao::GravaIniString(const std::string& Secao, const std::string& Chave, const std::string& Valor) {
    plat::IniFile(arquivoIni_).WriteString(Secao, Chave, Valor);
    // Reached only when the write did not throw, so callers learn of a failure by exception, never
    // by false.
    return true;
}

bool TIniAplicacao::GravaIniInteger(const std::string& Secao, const std::string& Chave, int Valor) {
    plat::IniFile(arquivoIni_).WriteInteger(Secao, Chave, Valor);
    return true;
}
