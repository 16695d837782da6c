#pragma once
// Data-access object of the employees: login, look-ups by registration
// number, safe reference, card, CPF, name and tag, the card synchronisation
// lists, payment-term permissions and restaurant-table waiters. Values enter
// the statements as quoted literals or decimal integers; what is returned
// belongs to the caller. A look-up by a blank value finds nobody without
// asking the database, so an employee stored with an empty value never
// answers for it.
#include <memory>
#include <string>
#include <vector>

#include "domain/ucFuncionario.h"
#include "framework/ucGenericDao.h"
#include "platform/PgQuery.h"

class TFuncionarioDao : public TGenericDAO<TFuncionario> {
public:
    using TGenericDAO<TFuncionario>::TGenericDAO;

    // The IDQ of the first employee of that registration number (and, unless
    // pbLoginSemSenha, that password); 0 when none. Never logged: the
    // statement carries the password.
    int efetuaLogin(const std::string& matricula, const std::string& senha, bool pbLoginSemSenha);
    // Each gives the first matching employee, or empty values (code 0).
    std::unique_ptr<TFuncionario> ReadReferencia(const std::string& pFunDsReferencia);
    // Letter case and surrounding blanks ignored on both sides.
    std::unique_ptr<TFuncionario> ReadReferenciaCofre(const std::string& pFunDsRefCofre);
    // An active employee whose card number contains the code, taken as it is
    // (LIKE wildcards in it match only themselves).
    std::unique_ptr<TFuncionario> ReadIdentifid(const std::string& pcodigoIdentifid);
    // The CPF stored formatted or as digits only.
    std::unique_ptr<TFuncionario> ReadPorCPF(const std::string& pCpf);
    std::unique_ptr<TFuncionario> ReadPorNome(const std::string& pNome);
    std::unique_ptr<TFuncionario> ConsultarSouTag(const std::string& CodigoSouTag);
    // Active employees with a card number whose card is not registered yet.
    std::vector<std::unique_ptr<TFuncionario>> getFuncionariosCadastroIdentifid();
    // Employees with a card number.
    std::vector<std::unique_ptr<TFuncionario>> getFuncionariosParaSincronizarIDF();
    // Some employee with a card number has a digest that differs from the
    // one last sent with the cards.
    bool temMudancaNosCartoesIdentificao();
    // True when the employee has no payment terms linked, else whether that
    // term is one of them.
    bool VerificaPrazo(const std::string& pFuncionario, const std::string& pPrazo);
    // The waiter of a restaurant table and the table's reference; empty when none.
    std::string getNomeFuncioanrioMesa(int pCdMesa);
    std::string getNomeMesa(int pCdMesa);
    // Open query of the active employees: fun_cd_funcionario,
    // fun_ds_referencia, fun_ds_funcionario, by registration number.
    std::unique_ptr<plat::PgQuery> Consultar();
    // XML data packet of the active employees (NOME, MATR, fun_cd_funcionario), by name.
    std::string ListaFuncionario();
};
