#pragma once
// The station's example fueling of the terminal exchange, in the text forms
// the pending query gives.
#include "service/ucSemParar.h"

namespace testsupport {

inline TDadosAbastecimentoSemParar ExemploAbastecimento() {
    TDadosAbastecimentoSemParar d;
    d.controle = "1001";
    d.codigosemparar = "77";
    d.datahora = "2024-05-01T13:45:10";
    d.encerrante = "4321,75";
    d.bomba = 3;
    d.bomDsReferencia = 12;
    d.codigoAnp = 320102001;
    d.total = "50,5";
    d.pu = "5,05";
    d.litros = "10";
    d.ip = "127.0.0.2";
    return d;
}

}  // namespace testsupport
