// Placeholders until the REST client lands; replaced by the pipeline.
#include "jsonrest/JsonConnection.h"
#include "platform/Exceptions.h"

namespace {
// Never returns: the attribute lets the bool and token methods below end without a return
// statement.
[[noreturn]] void Pendente() { throw plat::Exception("TJsonConnection: pipeline ainda nao disponivel"); }
}  // namespace

bool TJsonConnection::Request(plat::RestRequest&) { Pendente(); }
// Raises before the answer parameter is touched, so the caller's text keeps its earlier value.
bool TJsonConnection::Requisitar(const std::string&, const std::string&, const std::string&, std::string&) {
    Pendente();
}
bool TJsonConnection::Requisitar(plat::RestRequest&) { Pendente(); }
// The exception reaches the caller on its own thread and the completion is never run.
void TJsonConnection::RequestAsync(plat::RestRequest&, std::function<void(bool)>) { Pendente(); }
void TJsonConnection::RequisitarAsync(const std::string&, const std::string&, const std::string&,
                                      std::function<void(bool, const std::string&)>) {
    Pendente();
}
void TJsonConnection::RequisitarAsync(plat::RestRequest&, std::function<void(bool)>) { Pendente(); }
TAccessToken TJsonConnection::ObterAccessToken() { Pendente(); }
