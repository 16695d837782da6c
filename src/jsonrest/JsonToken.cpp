/*
 * Keeps the session's identity and its tokens, and writes the part the server needs as JSON. The
 * TJsonToken methods take the same lock and hand out copies, so threads can share one object. The
 * lock covers one call at a time: values read or written by several calls may mix with another
 * thread's changes. ToString reads its fields under a single lock and so gives one consistent
 * state.
 */
#include "jsonrest/JsonToken.h"

#include <chrono>

#include "platform/Clock.h"
#include "platform/Json.h"

// Sets the lifetime and the moment up to which the token counts as valid, 30 seconds before its
// stated end: 3600 gives now plus 3570 seconds, 30 gives now, and 10 a moment already 20 seconds
// past. FExpiresIn keeps the full number.
void TAccessToken::SetExpiresIn(int seconds) {
    FExpiresIn = seconds;
    const auto agora = plat::SystemClock().Now();
    // Widened to 64 bits before the arithmetic, since the milliseconds of a lifetime above some 24
    // days no longer fit in 32.
    FValidoAte = plat::FromTimePoint(agora + std::chrono::milliseconds((static_cast<int64_t>(seconds) - 30) * 1000));
}

// Zero numbers and empty texts are left out, while TOK_FL_LOG is written in every case; with
// nothing else set the result is {"TOK_FL_LOG":"N"}. The names, ramal, servidor_perfil, db and the
// access token are not part of it.
std::string TJsonToken::ToString() const {
    std::lock_guard lock(mutex_);
    plat::Json o = plat::Json::object();
    if (usuario_ != 0) o["TOK_CD_USUARIO"] = usuario_;
    if (unidade_negocio_ != 0) o["TOK_CD_UNIDADE_NEGOCIO"] = unidade_negocio_;
    if (!timezone_offset_.empty()) o["TOK_DS_TIMEZONE_OFFSET"] = timezone_offset_;
    if (rede_ != 0) o["TOK_CD_REDE"] = rede_;
    if (perfil_ != 0) o["TOK_CD_PERFIL"] = perfil_;
    o["TOK_FL_LOG"] = depuracao_ ? "S" : "N";
    if (maquina_ != 0) o["TOK_CD_MAQUINA"] = maquina_;
    if (!origemAuditoria_.empty()) o["ORIGEM_AUDITORIA"] = origemAuditoria_;
    if (!refresh_token_.empty()) o["TOK_DS_REFRESH_TOKEN"] = refresh_token_;
    return plat::WriteJson(o);
}

int TJsonToken::usuario() const {
    std::lock_guard lock(mutex_);
    return usuario_;
}
// Storing 0 takes the member out of ToString again.
void TJsonToken::Setusuario(int v) {
    std::lock_guard lock(mutex_);
    usuario_ = v;
}

// The copy is made before the guard releases the lock; a returned reference would be read without
// it.
std::string TJsonToken::nome_usuario() const {
    std::lock_guard lock(mutex_);
    return nome_usuario_;
}
void TJsonToken::Setnome_usuario(const std::string& v) {
    std::lock_guard lock(mutex_);
    nome_usuario_ = v;
}

int TJsonToken::unidade_negocio() const {
    std::lock_guard lock(mutex_);
    return unidade_negocio_;
}
void TJsonToken::Setunidade_negocio(int v) {
    std::lock_guard lock(mutex_);
    unidade_negocio_ = v;
}

std::string TJsonToken::nome_unidade() const {
    std::lock_guard lock(mutex_);
    return nome_unidade_;
}
void TJsonToken::Setnome_unidade(const std::string& v) {
    std::lock_guard lock(mutex_);
    nome_unidade_ = v;
}

int TJsonToken::rede() const {
    std::lock_guard lock(mutex_);
    return rede_;
}
void TJsonToken::Setrede(int v) {
    std::lock_guard lock(mutex_);
    rede_ = v;
}

std::string TJsonToken::nome_rede() const {
    std::lock_guard lock(mutex_);
    return nome_rede_;
}
void TJsonToken::Setnome_rede(const std::string& v) {
    std::lock_guard lock(mutex_);
    nome_rede_ = v;
}

int TJsonToken::perfil() const {
    std::lock_guard lock(mutex_);
    return perfil_;
}
void TJsonToken::Setperfil(int v) {
    std::lock_guard lock(mutex_);
    perfil_ = v;
}

std::string TJsonToken::origemAuditoria() const {
    std::lock_guard lock(mutex_);
    return origemAuditoria_;
}
void TJsonToken::SetorigemAuditoria(const std::string& v) {
    std::lock_guard lock(mutex_);
    origemAuditoria_ = v;
}

std::string TJsonToken::nome_perfil() const {
    std::lock_guard lock(mutex_);
    return nome_perfil_;
}
void TJsonToken::Setnome_perfil(const std::string& v) {
    std::lock_guard lock(mutex_);
    nome_perfil_ = v;
}

bool TJsonToken::depuracao() const {
    std::lock_guard lock(mutex_);
    return depuracao_;
}
void TJsonToken::Setdepuracao(bool v) {
    std::lock_guard lock(mutex_);
    depuracao_ = v;
}

bool TJsonToken::ramal() const {
    std::lock_guard lock(mutex_);
    return ramal_;
}
void TJsonToken::Setramal(bool v) {
    std::lock_guard lock(mutex_);
    ramal_ = v;
}

int TJsonToken::servidor_perfil() const {
    std::lock_guard lock(mutex_);
    return servidor_perfil_;
}
void TJsonToken::Setservidor_perfil(int v) {
    std::lock_guard lock(mutex_);
    servidor_perfil_ = v;
}

std::string TJsonToken::timezone_offset() const {
    std::lock_guard lock(mutex_);
    return timezone_offset_;
}
void TJsonToken::Settimezone_offset(const std::string& v) {
    std::lock_guard lock(mutex_);
    timezone_offset_ = v;
}

int TJsonToken::db() const {
    std::lock_guard lock(mutex_);
    return db_;
}
void TJsonToken::Setdb(int v) {
    std::lock_guard lock(mutex_);
    db_ = v;
}

int TJsonToken::maquina() const {
    std::lock_guard lock(mutex_);
    return maquina_;
}
void TJsonToken::Setmaquina(int v) {
    std::lock_guard lock(mutex_);
    maquina_ = v;
}

// Copies the whole value under one lock, so the token and its expiry belong together. Changing the
// copy has no effect here until it is stored again.
TAccessToken TJsonToken::access_token() const {
    std::lock_guard lock(mutex_);
    return access_token_;
}
// Replaces everything at once, so fill in the new value, expiry included, before storing it.
void TJsonToken::Setaccess_token(const TAccessToken& v) {
    std::lock_guard lock(mutex_);
    access_token_ = v;
}

std::string TJsonToken::refresh_token() const {
    std::lock_guard lock(mutex_);
    return refresh_token_;
}
// Takes the lock separately from Setaccess_token, so between the two calls a reader can see a new
// access token beside the earlier refresh token.
void TJsonToken::Setrefresh_token(const std::string& v) {
    std::lock_guard lock(mutex_);
    refresh_token_ = v;
}

std::string TJsonToken::Name() const {
    std::lock_guard lock(mutex_);
    return Name_;
}
void TJsonToken::SetName(const std::string& v) {
    std::lock_guard lock(mutex_);
    Name_ = v;
}
