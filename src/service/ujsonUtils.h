#pragma once
// The service's glue to the maker's web services: one process-wide
// connection, one packet component on it and one company row, each made on
// first use and kept for the process's life; the choice of service before
// every send; the TOKEN_PDV session; packets sent with their log lines and
// answer checks; and one RESTful request for a caller that fills the request
// and reads the response. Everything here runs on the service's worker thread.
#include <functional>
#include <string>

#include "domain/ucEmpresa.h"
#include "jsonrest/JsonConnection.h"
#include "jsonrest/JsonPacote.h"

namespace plat {
class RestRequest;
class RestResponse;
}  // namespace plat

// The version text the TOKEN_PDV session announces (not the service's own).
inline constexpr const char* VersaoTokenPdv = "26.04.1.1";
// The most questions ("PER") one EnviarPacote answers before it gives up.
inline constexpr int MaximoPerguntasPacote = 10;

TEmpresa& GetEmpresa();
TPacoteJson& GetPacoteJson();
TJsonConnection& GetJsonConnection();
// PERFIL of Ip.ini's SERVIDOR section; 104 when missing or not a number.
int GetPerfilServidor();
// Chooses the service (local, remote, homologation) and its address from the
// command line and Ip.ini; runs before every send.
void ConfigurarConexaoWeb();

void EnviarPacoteBase(const std::string& rotina, const std::string& funcao, const std::string& pacote,
                      std::string& retorno);
// Sends a packet, logging it and its answer (secret members masked). A "RET"
// other than "0" (except for TOKEN_PDV) ends in EAbort; a question ("PER")
// is put to the user when `perguntar`, and the packet sent again with the
// answer; nobody answering counts as "N", and more than MaximoPerguntasPacote
// questions in one send end in EAbort.
void EnviarPacote(const std::string& rotina, const std::string& funcao, const std::string& pacote, bool comToken,
                  bool semResposta, bool perguntar, std::string& retorno);
void EnviarPacoteComTimeout(const std::string& rotina, const std::string& funcao, const std::string& pacote,
                            int tentativas, int timeout, bool comToken, bool semResposta, std::string& retorno);
// Opens the session (TOKEN_PDV) unless it is open (business unit above 0);
// `timeout` in seconds. A failed send closes it again; an answer that cannot
// be read whole raises, keeping the members read before the failure.
void ObterTokenPdv(int tentativas, int timeout);

using TConfigurarRequisicao = std::function<void(plat::RestRequest&)>;
using TTratarResposta = std::function<void(plat::RestResponse&)>;
// One request on the process-wide connection (session first); `tratar` may
// be empty. The result is the pipeline's: true when the answer counts as a
// success.
bool RequisitarRest(const TConfigurarRequisicao& configurar, const TTratarResposta& tratar);

// Drops the process-wide objects (tests only).
void ResetJsonUtilsForTesting();
