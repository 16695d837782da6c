/*
 * Answers narrow questions about the company row with one statement each, without loading the
 * whole entity. Some statements use the mapped names and others the table's own, so a renamed
 * column must be followed up in both the mapping and the texts here.
 */
#include "domain/ucEmpresaDao.h"

#include "framework/ucUtilsSQL.h"

// The statement uses the mapped names; the column behind this property is IDQ.
std::unique_ptr<plat::PgQuery> TEmpresaDao::ConsultarDadosEmpresa() {
    return executaSql("SELECT TEmpresa.unn_cd_unidade_negocio as unn_cd_unidade_negocio FROM TEmpresa ", false);
}

std::string TEmpresaDao::getCnpjEmpresa() {
    auto qry = executaSql("select cnpj from empresa", false);
    return qry->Fields(0).AsString();
}

TValor TEmpresaDao::getCampoEmpresa(const std::string& psCampo) {
    using plat::FieldType;
    // A column name cannot be passed as a quoted value, so it is checked before it joins the text:
    // "cnpj" gives "select cnpj from empresa", while a name with a blank or a comma is refused
    // before any query runs.
    auto qry =
        executaNativa("select " + ExigirNomeSql(psCampo, TFormaNomeSql::Simples, kNomeCampoInvalido) + " from empresa");
    // The null test comes first, so a null currency column takes the general path below and does
    // not become the number 0.
    const plat::PgField campo = qry->Fields(0);
    // A currency column answers as a number here.
    if (!campo.IsNull() && campo.DataType() == FieldType::ftCurrency) return TValor(campo.AsFloat());
    return ValorDoCampo(campo);
}

std::string TEmpresaDao::BandeiraConecta() {
    // The CASE has no ELSE: a missing element or key makes both comparisons null, so neither
    // branch applies and the result is null. The text in the column must be valid JSON, or the
    // cast to jsonb fails in PostgreSQL.
    auto qry = executaSql(
        "select case when (e.ipp_js_component::jsonb)->0->>'imagemPosto' = 'Texaco' then 'T'   when "
        "(e.ipp_js_component::jsonb)->0->>'imagemPosto' <> 'Texaco' then 'I' end as bandeira_conecta from empresa e" +
            std::string(76, ' '),
        false);
    return qry->FieldByName("bandeira_conecta").AsString();
}
