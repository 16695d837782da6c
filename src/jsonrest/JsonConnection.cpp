#include "jsonrest/JsonConnection.h"

#include "platform/Exceptions.h"

namespace {
std::mutex& CursorMutex() {
    static std::mutex m;
    return m;
}
std::function<void(TCursor)>& CursorHook() {
    static std::function<void(TCursor)> hook;
    return hook;
}
}  // namespace

void SetCursorTela(std::function<void(TCursor)> hook) {
    std::lock_guard lock(CursorMutex());
    CursorHook() = std::move(hook);
}

TJsonConnection::TJsonConnection() {
    Token_ = std::make_shared<TJsonToken>();
    Token_->SetName("Token");
    Token_->Setservidor_perfil(0);
    Token_->Setaccess_token(TAccessToken{});
    Token_->Setrefresh_token("");
}

TJsonConnection::~TJsonConnection() {
    std::unique_lock lock(mutex_);
    assincronosFim_.wait(lock, [this] { return assincronos_ == 0; });
    Token_.reset();
}

#define PROPRIEDADE(Tipo, Nome, Arg)         \
    Tipo TJsonConnection::Nome() const {     \
        std::lock_guard lock(mutex_);        \
        return Nome##_;                      \
    }                                        \
    void TJsonConnection::Set##Nome(Arg v) { \
        std::lock_guard lock(mutex_);        \
        Nome##_ = v;                         \
    }
PROPRIEDADE(std::string, Name, const std::string&)
PROPRIEDADE(std::string, Servidor, const std::string&)
PROPRIEDADE(std::string, ServidorCloudFront, const std::string&)
PROPRIEDADE(std::string, Local, const std::string&)
PROPRIEDADE(std::shared_ptr<TJsonToken>, Token, std::shared_ptr<TJsonToken>)
PROPRIEDADE(TServidor, Servico, TServidor)
PROPRIEDADE(bool, TentarNovamente, bool)
PROPRIEDADE(int, ReadTimeout, int)
PROPRIEDADE(int, TentativaRequisicao, int)
#undef PROPRIEDADE

void TJsonConnection::ValidarEnderecos() const {
    std::lock_guard lock(mutex_);
    if (Local_.empty()) throw plat::Exception("Endereço para serviço local não informado.");
    if (Servidor_.empty()) throw plat::Exception("Endereço para serviço remoto não informado.");
}
