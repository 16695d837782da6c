/*
 * Builds the look-ups of the points of sale as SQL text and runs them through the inherited calls.
 * Some statements name the class and its properties (TPdv.pdv_ds_referencia), others the physical
 * table (pdv.codpdv), so a renamed property or column has to be followed here by hand.
 */
#include "domain/ucPdvDao.h"

#include "framework/ucUtilsSQL.h"

std::unique_ptr<TPdv> TPdvDao::ReadReferencia(const std::string& pPdvDsReferencia) {
    return ReadObject(" SELECT *  FROM TPdv  WHERE TPdv.pdv_ds_referencia =  " + QuotedStr(pPdvDsReferencia), true);
}

std::vector<std::unique_ptr<TPdv>> TPdvDao::Consultar() {
    return readList("select *   from TPdv  ORDER BY TPdv.pdv_ds_referencia ", true);
}

std::unique_ptr<plat::PgQuery> TPdvDao::ConsultaPDVMobile() {
    return executaSql(
        "select TPdv.pdv_cd_pdv as pdv_cd_pdv,        TPdv.pdv_ds_pdv as pdv_ds_pdv,        "
        "TPdv.pdv_ds_referencia as pdv_ds_referencia FROM TPdv  WHERE TPdv.pdv_fl_tipo = " +
            QuotedStr("M") + " ORDER BY TPdv.pdv_ds_referencia ",
        false);
}

int TPdvDao::getConta(const std::string& pPdvDsReferencia) {
    auto qry = executaNativa(" SELECT pdv.pdv_cd_conta  FROM pdv  WHERE pdv.codpdv =  " + QuotedStr(pPdvDsReferencia));
    return qry->IsEmpty() ? 0 : qry->Fields(0).AsInteger();
}

// Joins configpista to the terminal by codpdv and compares the number as text, so "001" does not
// find "1". Nothing orders the rows: if two terminals share a number, either IDQ may come back.
int TPdvDao::getPdvCdPdvPorNumeroTerminal(const std::string& pNumeroTerminal) {
    auto qry = executaNativa(
        " select pdv.idq  from pdv,       configpista  where pdv.codpdv = configpista.codpdv and        "
        "configpista.chave_configuracao = 'TEF_NUMERO_TERMINAL' and        configpista.valor_configuracao = " +
        QuotedStr(pNumeroTerminal));
    return qry->IsEmpty() ? 0 : qry->Fields(0).AsInteger();
}

bool TPdvDao::BrVibraAtivo(const std::string& CodigoReferencia) {
    // The null test runs in the database, so a row that is found yields true or false, never null.
    auto qry = executaSql(
        "select pdv_ds_br_vibra is not null as Ativo from pdv where pdv.codpdv  = " + QuotedStr(CodigoReferencia),
        false);
    return qry->FieldByName("Ativo").AsBoolean();
}
