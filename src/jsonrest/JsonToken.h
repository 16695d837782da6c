#pragma once
// The session token of the maker's web services and the access token drawn
// from it. The token's fields are read by whichever thread sends a request
// (asynchronous sends run on their own threads) while its owner may write
// them, so every field sits behind the token's own lock: read and write them
// through the accessors only.
#include <mutex>
#include <string>

#include "platform/DateTime.h"

// The access token and until when it is used. The empty record (0, 0.0,
// empty) means there is none.
struct TAccessToken {
    int FExpiresIn = 0;                // seconds the service granted (0 when it gave none)
    plat::TDateTime FValidoAte = 0.0;  // local time; used while now is not later
    std::string FAccessToken;          // empty: no access token

    void SetAccessToken(const std::string& value) { FAccessToken = value; }
    // FExpiresIn := seconds; FValidoAte := now (the process clock) +
    // (seconds - 30) s, so a token is renewed half a minute before it ends.
    void SetExpiresIn(int seconds);
    bool Vazio() const { return FAccessToken.empty(); }
};

class TJsonToken {
public:
    TJsonToken() = default;
    TJsonToken(const TJsonToken&) = delete;
    TJsonToken& operator=(const TJsonToken&) = delete;

    // The token JSON the access_token service reads: up to nine members in a
    // fixed order, each only when set; "TOK_FL_LOG" always. Names, the server
    // profile, the database, ramal and the access token are never written.
    std::string ToString() const;

    std::string Name() const;
    void SetName(const std::string& v);

    int usuario() const;
    void Setusuario(int v);
    std::string nome_usuario() const;
    void Setnome_usuario(const std::string& v);
    int unidade_negocio() const;
    void Setunidade_negocio(int v);
    std::string nome_unidade() const;
    void Setnome_unidade(const std::string& v);
    int rede() const;
    void Setrede(int v);
    std::string nome_rede() const;
    void Setnome_rede(const std::string& v);
    int perfil() const;
    void Setperfil(int v);
    std::string origemAuditoria() const;
    void SetorigemAuditoria(const std::string& v);
    std::string nome_perfil() const;
    void Setnome_perfil(const std::string& v);
    bool depuracao() const;
    void Setdepuracao(bool v);
    bool ramal() const;
    void Setramal(bool v);
    int servidor_perfil() const;
    void Setservidor_perfil(int v);
    std::string timezone_offset() const;
    void Settimezone_offset(const std::string& v);
    int db() const;
    void Setdb(int v);
    int maquina() const;
    void Setmaquina(int v);
    TAccessToken access_token() const;
    void Setaccess_token(const TAccessToken& v);
    std::string refresh_token() const;
    void Setrefresh_token(const std::string& v);

private:
    mutable std::mutex mutex_;
    std::string Name_;
    int usuario_ = 0;
    std::string nome_usuario_;
    int unidade_negocio_ = 0;
    std::string nome_unidade_;
    int rede_ = 0;
    std::string nome_rede_;
    int perfil_ = 0;
    std::string origemAuditoria_;
    std::string nome_perfil_;
    bool depuracao_ = false;
    bool ramal_ = false;
    int servidor_perfil_ = 0;
    std::string timezone_offset_;
    int db_ = 0;
    int maquina_ = 0;
    TAccessToken access_token_;
    std::string refresh_token_;
};
