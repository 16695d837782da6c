#pragma once
// An application's INI settings file: on creation it picks the file and the
// section of the database connection the way the connection factory does,
// completes the connection keys (asking for the server and the database when
// they are missing) and then reads and writes any key. Every call opens the
// file, does its one thing and lets it go; no file stays open. The password
// it writes reaches no log line or dialog; a new file is made 0600 and a
// rewritten one keeps its mode.
#include <string>

class TIniAplicacao {
public:
    // Creates <root>/Conf/, picks the file and section, then InicializaArquivoIni.
    // May show input boxes: run it where dialogs can be shown.
    TIniAplicacao();

    const std::string& ArquivoIni() const { return arquivoIni_; }
    const std::string& ConexaoDados() const { return conexaoDados_; }
    void SetArquivoIni(const std::string& psArquivo) { arquivoIni_ = psArquivo; }
    void SetConexaoDados(const std::string& psSecao) { conexaoDados_ = psSecao; }

    // IP, NOME_BASE, USUARIO, PASSWORD of section ConexaoDados: each one that
    // is empty gets its answer or default written.
    void InicializaArquivoIni();

    // Padrao when the key is absent.
    std::string LeIniString(const std::string& Secao, const std::string& Chave, const std::string& Padrao) const;
    // Padrao when the key is absent or not a whole number (plat::TryStrToInt32).
    int LeIniInteger(const std::string& Secao, const std::string& Chave, int Padrao) const;
    // True only for exactly "True" (Padrao when the key is absent).
    bool LeIniBoolean(const std::string& Secao, const std::string& Chave, const std::string& Padrao) const;
    // True once written; the file's errors (plat::EInOutError) reach the caller.
    bool GravaIniString(const std::string& Secao, const std::string& Chave, const std::string& Valor);
    bool GravaIniInteger(const std::string& Secao, const std::string& Chave, int Valor);

private:
    std::string arquivoIni_;
    std::string conexaoDados_;
};
