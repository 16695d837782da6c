/*
 * Looks employees up by login, card, document, name or reference, and answers questions about
 * their cards, payment terms and restaurant tables. Each method builds one statement, or two for
 * the terms, with text values quoted into it. Statements against TFuncionario use the property
 * names of the mapping; those against funcionarios use the real columns. The flag passed to
 * ReadObject and readList goes with that choice: true for mapped names, false for real ones.
 */
#include "domain/ucFuncionarioDao.h"

#include "domain/ucSqlSeguro.h"
#include "framework/ucGlobal.h"
#include "framework/ucUtilsSQL.h"
#include "platform/TextCodec.h"

namespace {

// Guards the lookups in which a blank search value would match unrelated employees.
bool EmBranco(const std::string& valor) { return plat::Trim(valor).empty(); }

// First field of the first row as text; empty when there is no row.
std::string PrimeiroTexto(plat::PgQuery& qry) { return qry.IsEmpty() ? "" : qry.Fields(0).AsString(); }

// Shared tail of both queries in VerificaPrazo. It ends at the equals sign, so a quoted
// registration number must follow directly.
const char* kJuncaoPrazos =
    " from     funcionario_prazo fpa inner join funcionarios fun on fun.idq = fpa.fpa_cd_funcionario    inner join "
    "prazos pra on pra.idq = fpa.fpa_cd_prazo  where fun.matr  = ";

}  // namespace

// Returns the employee's key, with 0 meaning that nobody matched. When pbLoginSemSenha is true the
// password is left out of the condition and senha is ignored.
int TFuncionarioDao::efetuaLogin(const std::string& matricula, const std::string& senha, bool pbLoginSemSenha) {
    std::string sql =
        " SELECT TFuncionario.fun_cd_funcionario  FROM TFuncionario  WHERE TFuncionario.fun_ds_referencia =  " +
        QuotedStr(matricula);
    if (!pbLoginSemSenha) sql += "   AND TFuncionario.fun_ds_senha = " + QuotedStr(senha);
    auto qry = executaSql(sql, false);
    return qry->IsEmpty() ? 0 : qry->Fields(0).AsInteger();
}

std::unique_ptr<TFuncionario> TFuncionarioDao::ReadReferencia(const std::string& pFunDsReferencia) {
    return ReadObject(
        " SELECT *  FROM TFuncionario  WHERE TFuncionario.fun_ds_referencia =  " + QuotedStr(pFunDsReferencia), true);
}

// Both sides are trimmed and put in upper case, so " ab1 " finds a stored "Ab1". A blank value
// would match employees whose reference is empty, hence the plain new object.
std::unique_ptr<TFuncionario> TFuncionarioDao::ReadReferenciaCofre(const std::string& pFunDsRefCofre) {
    if (EmBranco(pFunDsRefCofre)) return CreateInstance();
    return ReadObject(" SELECT *  FROM TFuncionario  WHERE UPPER( TRIM( TFuncionario.fun_ds_ref_cofre ) ) =  " +
                          QuotedStr(plat::UpperCase(plat::Trim(pFunDsRefCofre))),
                      true);
}

// Searches for the code anywhere in the card field: "12" becomes '%12%' and finds "A123". A blank
// code would become '%%' and match any card that is not null. The code is escaped before the outer
// wildcards are added, so its own % or _ counts as a plain character.
std::unique_ptr<TFuncionario> TFuncionarioDao::ReadIdentifid(const std::string& pcodigoIdentifid) {
    if (EmBranco(pcodigoIdentifid)) return CreateInstance();
    return ReadObject(" SELECT *  FROM TFuncionario  WHERE TFuncionario.fup_ds_identfid LIKE " +
                          QuotedStr("%" + EscaparLike(pcodigoIdentifid) + "%") +
                          "  AND TFuncionario.fun_fl_inativo = 'N' ",
                      true);
}

std::unique_ptr<TFuncionario> TFuncionarioDao::ReadPorCPF(const std::string& pCpf) {
    const std::string semMascara = RemoverMascara(pCpf);
    // Only mask characters would match an employee stored with an empty CPF.
    if (EmBranco(semMascara)) return CreateInstance();
    // The column may hold either form, so both are tried: 111.222.333-44 and 11122233344 find the
    // same employee, whichever was typed.
    return ReadObject(" SELECT *  FROM TFuncionario  WHERE TFuncionario.fun_ds_cpf in ( " +
                          QuotedStr(FormatarCpfCnpj(pCpf)) + " , " + QuotedStr(semMascara) + " ) ",
                      true);
}

std::unique_ptr<TFuncionario> TFuncionarioDao::ReadPorNome(const std::string& pNome) {
    return ReadObject(" SELECT *  FROM funcionarios  WHERE funcionarios.nome =" + QuotedStr(pNome), false);
}

// The column fun_ds_cod_sou_tag has no property in the mapping, so this query has to use the real
// names.
std::unique_ptr<TFuncionario> TFuncionarioDao::ConsultarSouTag(const std::string& CodigoSouTag) {
    return ReadObject("select     *  from     funcionarios f  where f.fun_ds_cod_sou_tag = " + QuotedStr(CodigoSouTag),
                      false);
}

std::vector<std::unique_ptr<TFuncionario>> TFuncionarioDao::getFuncionariosCadastroIdentifid() {
    // A card that is null or empty is left out by the coalesce. The external code must be null; an
    // empty text there already counts as registered.
    return readList(
        "select * from TFuncionario  where coalesce( TFuncionario.fup_ds_identfid ,'') <> ''    and "
        "TFuncionario.fup_ds_registro_cartao_identifid is null   and TFuncionario.fun_fl_inativo = 'N' ",
        true);
}

// Wider than the list above: it also takes inactive employees and those already registered.
std::vector<std::unique_ptr<TFuncionario>> TFuncionarioDao::getFuncionariosParaSincronizarIDF() {
    return readList("select * from TFuncionario  where coalesce( TFuncionario.fup_ds_identfid ,'') <> ''  ", true);
}

bool TFuncionarioDao::temMudancaNosCartoesIdentificao() {
    // A null fun_ds_md5_cartao_idf is read as empty and so counts as a change, while a null
    // fun_ds_md5 makes the comparison null and is not counted. The aggregate gives a row even when
    // nothing matches, so the result can be read without an empty test.
    auto qry = executaSql(
        "select count(*) > 0 as tem_mudanca from TFuncionario  where coalesce( TFuncionario.fup_ds_identfid ,'') <> "
        "''    and TFuncionario.fun_ds_md5 <> coalesce( TFuncionario.fun_ds_md5_cartao_idf ,'') ",
        false);
    return qry->Fields(0).AsBoolean();
}

// An employee without linked terms may use any; one with links may use only those. Linked to 01
// and 02, the first query gives false, then 02 is accepted and 03 refused. An unknown registration
// number has no links and so gives true.
bool TFuncionarioDao::VerificaPrazo(const std::string& pFuncionario, const std::string& pPrazo) {
    const std::string funcionario = QuotedStr(pFuncionario);
    {
        // The inner block closes this query before the second one is opened.
        auto semPrazos = executaNativa(std::string("select   count(*) = 0 as liberado") + kJuncaoPrazos + funcionario);
        if (semPrazos->Fields(0).AsBoolean()) return true;
    }
    auto vinculado = executaNativa(std::string("select   count(*) > 0 as liberado") + kJuncaoPrazos + funcionario +
                                   "  and pra.codpra = " + QuotedStr(pPrazo));
    return vinculado->Fields(0).AsBoolean();
}

// The table stores the waiter's registration number, not the key, hence the join on matr. A table
// without a matching waiter gives "" just like an unknown table.
std::string TFuncionarioDao::getNomeFuncioanrioMesa(int pCdMesa) {
    auto qry = executaSql(
        " select f.nome  from restaurante r inner join funcionarios f on f.matr = r.codigo_garcom WHERE r.mesa =  " +
            std::to_string(pCdMesa),
        false);
    return PrimeiroTexto(*qry);
}

std::string TFuncionarioDao::getNomeMesa(int pCdMesa) {
    auto qry =
        executaSql(" select r.referencia_mesa  from restaurante r WHERE r.mesa =  " + std::to_string(pCdMesa), false);
    return PrimeiroTexto(*qry);
}

std::unique_ptr<plat::PgQuery> TFuncionarioDao::Consultar() {
    // ORDER BY 2 means the second selected column, the registration number; reordering the select
    // list would change the sorting.
    return executaSql(
        " SELECT TFuncionario.fun_cd_funcionario as fun_cd_funcionario,  TFuncionario.fun_ds_referencia as "
        "fun_ds_referencia,  TFuncionario.fun_ds_funcionario as fun_ds_funcionario  FROM TFuncionario  WHERE "
        "TFuncionario.fun_fl_inativo = 'N'  ORDER BY 2 ",
        false);
}

std::string TFuncionarioDao::ListaFuncionario() {
    // IDQ is renamed to its property name, while the other two columns keep their table names in
    // the result.
    return ConsultarSql(
        " select FUNCIONARIOS.NOME, FUNCIONARIOS.MATR, IDQ as fun_cd_funcionario from FUNCIONARIOS where INATIVO = 'N' "
        "ORDER BY FUNCIONARIOS.NOME ",
        false, false);
}
