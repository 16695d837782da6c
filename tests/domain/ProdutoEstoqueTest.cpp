/*
 * Checks how stock is reported and withdrawn for plain products and kits, including the inputs
 * that must be refused before anything is written. Withdrawals run on the fixture's connection,
 * and their effect is read back over a separate one, so only committed data counts. A StatementLog
 * shows which statements had gone out when an error was raised. The remaining tests cover customer
 * and vehicle product lists, kit composition, image folders and employee roles.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ProdutoFixture.h"
#include "domain/ucProdutoDao.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/TextCodec.h"
#include "support/LogCapture.h"
#include "support/PgTestDatabase.h"
#include "support/StatementLog.h"
#include "support/TestSupport.h"

class ProdutoEstoqueTest : public ::testing::Test {
protected:
    testsupport::TempRoot root;
    testsupport::LogCapture log;
    testsupport::PgTestDatabase db;
    std::unique_ptr<plat::PgConnection> con = db.Connect();
    TProdutoDao dao{*con};

    void SetUp() override { CarregarCatalogo(db); }

    // Returns the first column of the first row as text, or "" when there is no row. It opens its
    // own connection, so its queries never show up in a StatementLog attached to con.
    std::string Ler(const std::string& sql) const {
        auto outra = db.Connect();
        plat::PgQuery q(*outra);
        q.Open(sql);
        return q.Eof() ? "" : q.Fields(0).AsString();
    }
};

TEST_F(ProdutoEstoqueTest, AvailableStock) {
    // 9999999 is the answer when stock sets no limit. Product 10 holds 10, 5 and 100 in stocks 1,
    // 2 and 3, and stock 3 never counts because it is not sold at the PDV: stock 0 gives 10 + 5 =
    // 15, "> 1" leaves only the 5 of stock 2, and "<> 2" only the 10 of stock 1. Spaces around the
    // comparator are accepted.
    struct Caso {
        int idq, estoque;
        bool pdvBloqueia;
        const char* comparador;
        double esperado;
    } casos[] = {
        {40, 1, true, "=", 9999999},   // a kit, whatever its stock
        {30, 1, false, "=", 9999999},  // sells without stock, the PDV allows it
        {10, 1, true, "=", 10},        // its stock's balance
        {10, 0, true, "=", 15},        // every stock sold at the PDV (not stock 3)
        {10, 1, false, " > ", 5},      // the product blocks; stocks after 1
        {10, 2, true, "<=", 15},      {10, 2, true, "<>", 10},
    };
    for (const auto& c : casos)
        EXPECT_DOUBLE_EQ(dao.QuantidadeDisponivelEmEstoque(c.idq, c.estoque, c.pdvBloqueia, c.comparador), c.esperado)
            << c.idq << " " << c.estoque << " " << c.comparador;

    // An operator cannot be a bound parameter, so it has to go into the SQL text. That is why
    // anything but a known comparator must raise before a statement is sent.
    for (const char* ruim : {"= 0 or 1=1 --", "", "like", "=="}) {
        testsupport::StatementLog sent(*con);
        EXPECT_THROW(dao.QuantidadeDisponivelEmEstoque(10, 1, true, ruim), plat::EConvertError) << ruim;
        EXPECT_TRUE(sent.sent.empty()) << ruim;
    }
}

TEST_F(ProdutoEstoqueTest, KitWithdrawsItsComponents) {
    // Three kits take 3 x 2 = 6 of 00010, so both its qtdeat and its balance in stock 1 fall from
    // 10 to 4, while stock 2 keeps its 5.
    dao.atualizaEstoque("KIT1", 40, 1, 3, false);
    EXPECT_EQ(Ler("select qtdeat from produtos where codpro = '00010'"), "4");
    EXPECT_EQ(Ler("select sle_vl_estoque from saldo_estoque where sle_cd_produto = 10 and sle_cd_estoque = 1"), "4");
    EXPECT_EQ(Ler("select sle_vl_estoque from saldo_estoque where sle_cd_produto = 10 and sle_cd_estoque = 2"), "5");
    EXPECT_EQ(Ler("select qtdeat from produtos where codpro = '00020'"), "8");  // the variable slot is not withdrawn
    // The whole list is compared, so order and count matter: the kit first, then its component
    // with the multiplied quantity, then the balance calculation. One more or one fewer message
    // fails the test.
    EXPECT_EQ(log.Messages(),
              (std::vector<std::string>{
                  "Atualizacao saldo estoque -> Produto: KIT1 - piCdProduto: 40 - piCdEstoque: 1 - pdQuantidade: 3",
                  "Atualizacao saldo estoque -> Produto: 00010 - piCdProduto: 10 - piCdEstoque: 1 - pdQuantidade: 6",
                  "Atualizacao saldo_estoque -> Produto: 00010 - Saldo anterior: 10 - Quantidade Vendida: 6 - Saldo "
                  "calculado: 4"}));
}

TEST_F(ProdutoEstoqueTest, PlainProductAndVariableKit) {
    testsupport::StatementLog sent(*con);
    // With an empty reference the product is found by its number: 8 - 1.5 leaves 6.5.
    dao.atualizaEstoque("", 20, 1, 1.5, false);  // by its number
    EXPECT_EQ(Ler("select qtdeat from produtos where codpro = '00020'"), "6,5");
    EXPECT_EQ(Ler("select sle_vl_estoque from saldo_estoque where sle_cd_produto = 20"), "6,5");
    // The quantity is written into the SQL with a point, although values read back show a comma.
    // Ler uses another connection, so the last entry here is still the DAO's own statement.
    EXPECT_EQ(sent.Texts().back(),
              " update saldo_estoque  set sle_vl_estoque = sle_vl_estoque - 1.5 where sle_cd_produto = 20   and "
              "sle_cd_estoque = 1");
    sent.Clear();
    dao.atualizaEstoque("KIT1", 40, 1, 3, true);  // variable stock: nothing
    dao.atualizaEstoque("", 0, 1, 3, false);      // nothing given: nothing read
    // Covers both calls above. The single statement belongs to KIT1; the call with neither
    // reference nor number sends none.
    EXPECT_EQ(sent.Texts().size(), 1u);
    EXPECT_EQ(Ler("select qtdeat from produtos where codpro = '00010'"), "10");
}

TEST_F(ProdutoEstoqueTest, KitLeadingBackToItselfRaisesBeforeWriting) {
    testsupport::StatementLog sent(*con);
    try {
        // KITA contains KITB, which contains KITA again, so following the components without a
        // check would never end. The message must name the kit.
        dao.atualizaEstoque("KITA", 41, 1, 1, false);
        FAIL() << "no error";
    } catch (const plat::EConvertError& e) {
        EXPECT_NE(std::string(e.what()).find("KITA"), std::string::npos) << e.what();
    }
    // A first word of SELECT in each statement shows that the error came before any write.
    for (const auto& s : sent.Texts()) EXPECT_EQ(plat::UpperCase(plat::Trim(s).substr(0, 6)), "SELECT") << s;
    // "is distinct from" also counts a null qtdeat, which a plain <> would pass over.
    EXPECT_EQ(Ler("select count(*) from produtos where qtdeat is distinct from 0 and codpro like 'KIT%'"), "0");
}

// A quantity that is not a finite number has no SQL text: refused as the
// generic object refuses such a value, before any statement, for a product
// and for a kit; a kit whose component's share overflows is refused before
// that component is written.
TEST_F(ProdutoEstoqueTest, NonFiniteQuantityIsRefusedBeforeAnythingIsSent) {
    // Fetches the generic object's own message for a value, so the stock update can be held to the
    // same wording. If nothing is thrown, the fallback text makes the comparison below fail.
    auto recusa = [](double d) {
        try {
            TGenericDAOBase::GetValueFieldSql(TValor(d), 0, false, false, false);
        } catch (const plat::EConvertError& e) {
            return std::string(e.what());
        }
        return std::string("(nothing thrown)");
    };
    // In the last case 1e308 is itself finite, but the kit needs 2 of the component, and 2 * 1e308
    // overflows to infinity. The refusal therefore comes one level down, after the kit has been
    // read.
    struct Caso {
        const char* referencia;
        int idq;
        double quantidade;
        double recusado;  // the value refused: the component's share for the last
    } casos[] = {
        {"00020", 20, std::nan(""), std::nan("")},
        {"", 20, HUGE_VAL, HUGE_VAL},
        {"KIT1", 40, -HUGE_VAL, -HUGE_VAL},
        {"KIT1", 40, 1e308, 2 * 1e308},
    };
    for (const Caso& c : casos) {
        testsupport::StatementLog sent(*con);
        const std::string mensagem = recusa(c.recusado);
        // Pins the reference message itself; otherwise two equally wrong texts would agree.
        EXPECT_EQ(mensagem, "'" + plat::FloatToStr(c.recusado, '.') + "' is not a finite floating point value");
        try {
            dao.atualizaEstoque(c.referencia, c.idq, 1, c.quantidade, false);
            // ADD_FAILURE, unlike FAIL, does not leave the test, so the remaining cases still run.
            ADD_FAILURE() << c.referencia << " " << c.quantidade;
        } catch (const plat::EConvertError& e) {
            EXPECT_EQ(e.what(), mensagem);
        }
        // Only the kit's reads went before its component's refusal.
        if (std::isfinite(c.quantidade))
            for (const auto& t : sent.Texts()) EXPECT_EQ(plat::UpperCase(plat::Trim(t).substr(0, 6)), "SELECT") << t;
        else
            EXPECT_TRUE(sent.Texts().empty()) << c.referencia;
    }
    EXPECT_EQ(Ler("select qtdeat from produtos where codpro = '00020'"), "8");
    EXPECT_EQ(Ler("select qtdeat from produtos where codpro = '00010'"), "10");
    EXPECT_EQ(Ler("select sle_vl_estoque from saldo_estoque where sle_cd_produto = 10 and sle_cd_estoque = 1"), "10");
}

TEST_F(ProdutoEstoqueTest, CustomerAndVehicleLists) {
    db.Exec(
        "INSERT INTO cliente_veiculo_produto (cvp_ds_cliente_referencia, cvp_cd_cliente_veiculo, "
        "cvp_ds_produto_referencia) VALUES ('000002', 7, '00020');"
        "INSERT INTO clientes_produtos (cliente, codpro) VALUES ('000002', '00020')");
    // Customer 000001 has no rows in either table, and without a list nothing is restricted.
    EXPECT_TRUE(dao.ProdutosLiberadoParaOCliente("000001", "00010", 0));  // no lists
    EXPECT_TRUE(dao.ProdutosLiberadoParaOCliente("000001", "00010", 7));

    // Cleared first, so that finding it true below proves the refused call set this global.
    ProdutoBloqueadoPorVeiculo = false;
    EXPECT_FALSE(dao.ProdutosLiberadoParaOCliente("000002", "00010", 7));
    EXPECT_TRUE(ProdutoBloqueadoPorVeiculo);
    EXPECT_TRUE(dao.ProdutosLiberadoParaOCliente("000002", "00020", 7));

    // Vehicle 0 means no vehicle, so the customer's own list decides. The flag must then read
    // false, or a refusal by the customer's list would look like one by the vehicle's. Vehicle 8
    // has no list and ends up at the customer's list too.
    EXPECT_FALSE(dao.ProdutosLiberadoParaOCliente("000002", "00010", 0));  // the customer's list
    EXPECT_FALSE(ProdutoBloqueadoPorVeiculo);
    EXPECT_FALSE(dao.ProdutosLiberadoParaOCliente("000002", "00010", 8));  // vehicle without a list
    EXPECT_TRUE(dao.ProdutosLiberadoParaOCliente("000002", "00020", 0));
}

TEST_F(ProdutoEstoqueTest, KitComposition) {
    auto v = dao.ConsultarVinculoInsumo("KIT1");
    // ASSERT stops here when the size is wrong, before v[0] and v[1] are read. The first entry
    // comes from codpro_insumo, the second from the JSON in itens_variavel.
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].TipoInsumo, "fixo");
    EXPECT_EQ(v[0].NomeInsumo, "LUBRIFICANTE 1L");
    EXPECT_EQ(v[0].CodigoInsumo, "00010");
    // The link is the component's brp_ds_ean_br, not one of its bar codes. PosicaoLivre, by
    // contrast, belongs to the kit and is repeated in each entry.
    EXPECT_EQ(v[0].VinculoInsumoFixo, "789100010010");
    EXPECT_EQ(v[0].VinculoInsumoVariavel, "");  // a fixed component has no variable product
    EXPECT_EQ(v[0].PosicaoLivre, "P1");
    EXPECT_EQ(v[1].TipoInsumo, "variavel");
    EXPECT_EQ(v[1].NomeInsumo, "FILTRO DE OLEO");
    EXPECT_EQ(v[1].CodigoInsumo, "00020");
    EXPECT_EQ(v[1].VinculoInsumoFixo, "");
    EXPECT_EQ(v[1].VinculoInsumoVariavel, "789100020020");
    EXPECT_EQ(v[1].PosicaoLivre, "P1");
    EXPECT_TRUE(dao.ConsultarVinculoInsumo("00010").empty());  // not a kit
}

TEST_F(ProdutoEstoqueTest, ImageFolders) {
    dao.CriarPastaImagens();
    EXPECT_TRUE(std::filesystem::is_directory(root.path() + "/IMAGENS"));
    EXPECT_TRUE(std::filesystem::is_directory(root.path() + "/IMAGENS/Reduzida"));

    testsupport::TempDir outra;
    // A plain file where the root folder should be makes creating a folder below it fail whatever
    // rights the user has, so the test does not depend on permissions.
    const std::string arquivo = outra.path() + "/raiz";
    testsupport::WriteFile(arquivo, "not a folder");
    setenv("MOSKARI_ROOT", arquivo.c_str(), 1);
    EXPECT_THROW(dao.CriarPastaImagens(), plat::EInOutError);
    // With the same unusable root, ConsultaImagem must not let an error out.
    EXPECT_NO_THROW(dao.ConsultaImagem());
    // Puts the process-wide variable back. The checks above are EXPECTs, which carry on after a
    // failure, so this line is still reached.
    setenv("MOSKARI_ROOT", root.path().c_str(), 1);
}

// The employee's role (fun_cd_cargo) linked to the product group.
TEST_F(ProdutoEstoqueTest, EmployeeRoleLinkedToGroup) {
    // Role 3 is linked to group 50 and role 4 is not. 0007 and 0008 share role 3 and differ only
    // in inativo, so the second check isolates that condition.
    db.Exec(
        "INSERT INTO funcionarios (matr, inativo, fun_cd_cargo) VALUES ('0007', 'N', 3), ('0008', 'S', 3), "
        "('0009', 'N', 4);"
        "INSERT INTO funcionario_cargo_grupo (fcg_cd_cargo, fcg_cd_grupo) VALUES (3, 50)");
    testsupport::StatementLog sent(*con);
    EXPECT_TRUE(dao.VinculoFuncionarioCodigoGrupo("0007", 50));
    EXPECT_FALSE(dao.VinculoFuncionarioCodigoGrupo("0008", 50));  // inactive
    EXPECT_FALSE(dao.VinculoFuncionarioCodigoGrupo("0009", 50));  // another role
    EXPECT_FALSE(dao.VinculoFuncionarioCodigoGrupo("0007", 51));
    ASSERT_FALSE(sent.sent.empty());
    // The registration and the group both travel as bound values, the number as text.
    EXPECT_EQ(sent.sent[0].params, (std::vector<std::optional<std::string>>{"0007", "50"}));
}
