// The reading routines, and the one that runs a statement as given, send
// their text as one statement: a statement stacked after it (a caller's
// filter, a value) never runs.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "domain/ucFipeDao.h"
#include "domain/ucFuncionarioDao.h"
#include "domain/ucPdvDao.h"
#include "domain/ucProdutoDao.h"
#include "domain/ucVendaDao.h"
#include "framework/ucUtilsDB.h"
#include "platform/Exceptions.h"
#include "support/LogCapture.h"
#include "support/PgTestDatabase.h"

namespace {

// One routine to try. The lambda decides where the stacked text goes: after a complete query,
// inside a JSON filter or inside a value. recusa must agree with that choice, because it decides
// whether an exception is required or fails the test.
struct Caso {
    const char* nome;
    bool recusa;  // the routine takes SQL text and must raise; else the text is a quoted value
    std::function<void(const std::string& empilhado)> rodar;
};

}  // namespace

// The table is the witness: had the server run the stacked text, a relation with the case's name
// would be left in the catalogue. The value cases open with x' so that a quote sent undoubled
// would close the literal, and end with -- so that the routine's own closing quote would turn into
// a comment. With the quote doubled, the whole text stays one literal.
TEST(ConsultasComandoUnicoTest, StackedStatementsNeverRun) {
    testsupport::TempRoot root;
    testsupport::LogCapture log;
    testsupport::PgTestDatabase db;
    auto con = db.Connect();
    TVendaDao venda(*con);
    TProdutoDao produto(*con);
    TFuncionarioDao funcionario(*con);
    TPdvDao pdv(*con);
    TFipeDao fipe(*con);

    // Each routine gets "; create table <name> (x int)" after its query or
    // inside its value; afterwards no such table may exist.
    const std::vector<Caso> casos = {
        {"executaNativa", true, [&](const std::string& e) { venda.executaNativa("select 1" + e); }},
        {"executaSql", true, [&](const std::string& e) { venda.executaSql("select 1" + e, true); }},
        {"ReadObject", true,
         [&](const std::string& e) { venda.ReadObject("select * from pedido where 1=0" + e, true); }},
        {"readList", true, [&](const std::string& e) { venda.readList("select * from pedido where 1=0" + e, false); }},
        {"getConteudoCampo", true, [&](const std::string& e) { venda.getConteudoCampo("select 1" + e); }},
        {"GetFieldSql", true, [&](const std::string& e) { venda.GetFieldSql("select 1" + e); }},
        {"ConsultarSqlFdQuery", true,
         [&](const std::string& e) { venda.ConsultarSqlFdQuery("select 1" + e, false, true); }},
        {"ConsultarSql", true, [&](const std::string& e) { venda.ConsultarSql("select 1" + e, false, true); }},
        {"ConsultarSqlComExecute", true,
         [&](const std::string& e) { venda.ConsultarSqlComExecute("select 1" + e, false); }},
        {"ConsultarSqlJson", true, [&](const std::string& e) { venda.ConsultarSqlJson("select 1 as a" + e, false); }},
        {"CriaCdsSql", true, [&](const std::string& e) { venda.CriaCdsSql("select 1" + e); }},
        {"ExecutarDireto", true,
         [&](const std::string& e) {
             // The condition where false keeps the routine's own update from touching a row, so
             // the outcome depends on the stacked part alone.
             fipe.ExecutarDireto("update fipe set fip_ds_placa = fip_ds_placa where false" + e);
         }},
        {"ConsultaDadosProduto", true, [&](const std::string& e) { produto.ConsultaDadosProduto("where 1=0" + e); }},
        {"ConsultarTabela", true,
         [&](const std::string& e) { produto.ConsultarTabela("{\"FiltroSQL\":\"1=0" + e + " --\",\"CdEstoque\":1}"); }},
        // Never raises for a failed query: answers 0.
        {"ExecutarSqlConteudoCampo", false,
         [&](const std::string& e) { EXPECT_EQ(UtilsDB::ExecutarSqlConteudoCampo("select 1" + e, *con, false), 0); }},
        {"getVendaPorReferencia", false, [&](const std::string& e) { venda.getVendaPorReferencia("x'" + e + " --"); }},
        {"GetKmAnteriorVeiculo", false,
         [&](const std::string& e) { venda.GetKmAnteriorVeiculo("x'" + e + " --", "y'" + e + " --"); }},
        {"NumeroCupomPorModelo", false, [&](const std::string& e) { venda.NumeroCupomPorModelo("x'" + e + " --"); }},
        {"RetornaPagamentoPrazosCliente", false,
         [&](const std::string& e) { venda.RetornaPagamentoPrazosCliente("x'" + e + " --"); }},
        {"Produto ReadReferencia", false, [&](const std::string& e) { produto.ReadReferencia("x'" + e + " --"); }},
        {"DescricaoANP", false, [&](const std::string& e) { produto.DescricaoANP("x'" + e + " --"); }},
        {"Funcionario ReadPorNome", false, [&](const std::string& e) { funcionario.ReadPorNome("x'" + e + " --"); }},
        {"ReadReferenciaCofre", false,
         [&](const std::string& e) { funcionario.ReadReferenciaCofre("x'" + e + " --"); }},
        {"Pdv ReadReferencia", false, [&](const std::string& e) { pdv.ReadReferencia("x'" + e + " --"); }},
        {"BrVibraAtivo", false, [&](const std::string& e) { pdv.BrVibraAtivo("x'" + e + " --"); }},
        {"consultarPorPlaca", false, [&](const std::string& e) { fipe.consultarPorPlaca("x'" + e + " --"); }},
    };
    // Counts the cases to give each a table of its own, the first being empilhada_1. With a shared
    // name, a table left by one case would be counted against the next, or would make its create
    // statement fail.
    int n = 0;
    for (const auto& c : casos) {
        const std::string tabela = "empilhada_" + std::to_string(++n);
        const std::string empilhado = "; create table " + tabela + " (x int)";
        // Text refused as a whole must raise a database error. In the other branch nothing catches
        // an exception, so a routine that raises on a mere value fails the test too.
        if (c.recusa)
            EXPECT_THROW(c.rodar(empilhado), plat::EDatabaseError) << c.nome;
        else
            c.rodar(empilhado);
        // Asked on the connection that ran the case, so a table created in a transaction still
        // open would be seen, and the connection has to answer again after an error. The names are
        // written in lower case, as pg_class stores unquoted names.
        EXPECT_EQ(testsupport::QueryValue(*con, "select count(*) from pg_class where relname = '" + tabela + "'"), "0")
            << c.nome;
    }
}
