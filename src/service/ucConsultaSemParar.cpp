// The heart of the service: once per cycle, on the main thread, every pending
// fueling is asked about at its pump's terminal, and an approved one is
// recorded as a pre-paid payment and marked paid in one transaction.
#include <chrono>

#include "domain/ucAbastecimentoPrePagoDao.h"
#include "domain/ucVendaDao.h"
#include "framework/ucLog.h"
#include "framework/ucReiniciarProcesso.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/HttpClient.h"
#include "platform/PlainXml.h"
#include "platform/XmlDocument.h"
#include "service/ucEnvelopeSemParar.h"
#include "service/ucGravacaoPagamento.h"
#include "service/ucSemParar.h"
#include "service/ucServicoSemParar.h"

namespace {

const char* kLinhaInicio = "---------------- INICIO ConsultarDadosAbastecimento ----------------";
const char* kLinhaFim = "---------------- FIM ConsultarDadosAbastecimento ----------------";

// A column read as a 32-bit integer and written back in decimal.
int Inteiro(const plat::PgQuery& qry, const char* campo) { return plat::StrToInt(qry.FieldByName(campo).AsString()); }

// The row's values in the text forms the exchange sends; throws when a pump
// reference, nozzle or fuel code is not an integer or a number is not a
// finite decimal.
TDadosAbastecimentoSemParar LerDados(const plat::PgQuery& qry) {
    TDadosAbastecimentoSemParar d;
    d.controle = qry.FieldByName("controle").AsString();
    d.ip = qry.FieldByName("bic_ds_ip_sem_parar").AsString();
    d.codigosemparar = qry.FieldByName("codigosemparar").AsString();
    d.datahora = qry.FieldByName("datahora").AsString();
    d.encerrante = qry.FieldByName("encerrante").AsString();
    d.bomba = Inteiro(qry, "bomba");
    d.bomDsReferencia = Inteiro(qry, "bom_ds_referencia");
    d.codigoAnp = Inteiro(qry, "codigo_anp");
    d.total = qry.FieldByName("total").AsString();
    d.pu = qry.FieldByName("pu").AsString();
    d.litros = qry.FieldByName("litros").AsString();
    ConferirNumerosSemParar(d);
    return d;
}

// Asks the terminal and reads its answer. A transport failure throws
// EHttpTransportError; an HTTP 500 answer throws ERESTException and one that
// is not XML EXmlError, as the platform's REST client would. The answer is
// read once: the logged form and the two fields come from that reading.
TRespostaSemParar PerguntarTerminal(plat::HttpClient& http, const std::string& url, const std::string& corpo) {
    plat::HttpRequest req;
    req.method = "POST";
    req.url = url;
    req.headers = {{"Content-Type", "application/xml"}};
    req.body = corpo;
    req.timeoutMs = 30000;
    req.maxBodyBytes = plat::XmlDocument::kMaxBytes;
    GravarLog("REST Execute - inicio", true);
    const auto inicio = std::chrono::steady_clock::now();
    plat::HttpResponse resp = http.Execute(req);
    if (resp.status == 500) throw plat::ERESTException(std::to_string(resp.status) + " " + resp.reason);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio).count();
    GravarLog("REST Execute - fim (ms=" + std::to_string(ms) + ")", true);
    GravarLog("HTTP StatusCode=" + std::to_string(resp.status), true);
    GravarLog("HTTP StatusText=" + resp.reason, true);
    GravarLog(LinhaRetorno(resp.body), true);
    // A plain answer (the usual one) is read and indented without libxml2,
    // to the same text; any other goes to the library.
    if (const auto simples = plat::PlainXml::Read(resp.body)) {
        GravarLog(LinhaRetorno(simples->Formatted()), true);
        return LerRespostaSemParar(*simples);
    }
    const bool declaracao = plat::XmlDocument::HasDeclaration(resp.body);
    const plat::XmlDocument doc = plat::XmlDocument::Parse(resp.body);
    std::string().swap(resp.body);  // the body is not needed beside its document
    size_t tamanho = 0;
    const std::string formatado = doc.Write(declaracao, kMaxLinhaRetorno, tamanho);
    GravarLog(LinhaRetorno(formatado, tamanho), true);
    return LerRespostaSemParar(doc);
}

}  // namespace

void TServicoThread::ProcessarAbastecimentosPendentes() {
    std::unique_ptr<plat::PgQuery> qry = vVendaDao->getAbastecimentoPendenteSemParar();
    GravarLog(std::to_string(qry->RecordCount()) + " abastecimentos pendentes", true);
    std::set<std::string> inacessiveis;
    for (qry->First(); !qry->Eof(); qry->Next()) ConsultarDadosAbastecimento(*qry, inacessiveis);
}

void TServicoThread::ConsultarDadosAbastecimento(const plat::PgQuery& qry, std::set<std::string>& inacessiveis) {
    GravarLog(kLinhaInicio, true);
    GravarLog("Controle=" + qry.FieldByName("controle").AsString(), true);
    // The terminal is shown before the rest of the row is read, so a row that
    // cannot be read still names it.
    const std::string ipLog = EnderecoParaLog(qry.FieldByName("bic_ds_ip_sem_parar").AsString());
    GravarLog("IP SemParar=" + ipLog, true);
    GravarLog("URL SemParar=" + UrlSemParar(ipLog), true);
    TDadosAbastecimentoSemParar d;
    try {
        d = LerDados(qry);
    } catch (const std::exception& e) {
        GravarLog("ERRO dados abastecimento -> " + plat::ClassAndMessage(e), true);
        GravarLog(kLinhaFim, true);
        return;
    }
    if (inacessiveis.count(d.ip)) {
        // One switched-off terminal costs one time-out per pass, not one per fueling.
        GravarLog("Terminal " + ipLog + " sem resposta nesta passagem; abastecimento fica pendente", true);
        GravarLog(kLinhaFim, true);
        return;
    }
    const std::string validador = Validador(d);
    GravarLog("Validador MD5=" + validador, true);

    TRespostaSemParar resposta;
    try {
        // Only an address goes into the URL: no port, path or credentials.
        ConferirEnderecoTerminal(d.ip);
        const std::string envio = EnvelopeFormatadoSemParar(d, validador);
        GravarLog("XML Envio =" + envio, true);
        resposta = PerguntarTerminal(*FHttp, UrlSemParar(d.ip), envio);
    } catch (const plat::EHttpTransportError& e) {
        GravarLog("EXCEPTION REST Execute -> " + plat::ClassAndMessage(e), true);
        if (TerminalNaoAlcancado(e.CurlCode(), e.StatusLineReceived())) inacessiveis.insert(d.ip);
        GravarLog(kLinhaFim, true);
        return;
    } catch (const std::exception& e) {
        GravarLog("EXCEPTION REST Execute -> " + plat::ClassAndMessage(e), true);
        GravarLog(kLinhaFim, true);
        return;
    }

    const std::string& codigo = resposta.codigoResposta;
    GravarLog("codigoResposta=" + codigo, true);
    if (codigo != "0") {
        GravarLog("Pagamento nao autorizado / nao pago", true);
        GravarLog(kLinhaFim, true);
        return;
    }

    if (GravarPagamento(*vConexao, *vAbastecimentoPrePagoDao, d, resposta.nsuSemParar) == TResultadoGravacao::Reiniciar)
        ReiniciarProcesso("");
    GravarLog(kLinhaFim, true);
}
