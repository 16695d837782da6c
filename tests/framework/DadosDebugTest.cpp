/*
 * Checks the debug dump of a dataset to an XML and an SQL file, and the conversion of a dataset
 * packet to JSON. Both tests use the same one-row dataset; the first also forces the dump setting
 * off and then on, so its order of calls matters.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "framework/ucGlobal.h"
#include "platform/Exceptions.h"
#include "platform/MemDataset.h"
#include "platform/Paths.h"
#include "support/DadosDebugLock.h"
#include "support/TestSupport.h"

namespace {

std::unique_ptr<plat::MemDataset> Um() {
    auto cds = std::make_unique<plat::MemDataset>();
    cds->FieldDefs().Add("CODIGO", plat::FieldType::ftInteger);
    cds->FieldDefs().Add("NOME", plat::FieldType::ftString, 60);
    cds->CreateDataSet();
    cds->Append();
    cds->Fields(0).SetAsInteger(1);
    cds->Fields(1).SetAsString("a");
    cds->Post();
    return cds;
}

}  // namespace

TEST(DadosDebug, SeamOnWritesThePacketOffWritesNothing) {
    // Held until the test ends, because the file names below are fixed and another run in the same
    // folder would touch the same files.
    testsupport::DadosDebugLock vez;
    const std::filesystem::path pasta = plat::ExecutableFolder() + "/_Dados";
    const auto arquivo = pasta / "ConsultaRPS.xml";
    // A file left from an earlier run would make the check for "nothing written" fail.
    std::filesystem::remove(arquivo);
    std::filesystem::remove(pasta / "ConsultaRPS.sql");
    auto cds = Um();

    SetDepuradorSalvarDadosParaTeste(false);
    SalvarDadosDebug(cds.get(), "ConsultaRPS", "select 1");
    EXPECT_FALSE(std::filesystem::exists(arquivo));

    SetDepuradorSalvarDadosParaTeste(true);
    SalvarDadosDebug(cds.get(), "ConsultaRPS", "select 1");
    // Ends the forced setting before the checks, so that later tests in this process do not
    // inherit it.
    SetDepuradorSalvarDadosParaTeste(std::nullopt);
    EXPECT_EQ(testsupport::ReadFile(arquivo.string()), cds->XMLData());
    // The SQL file gains a line end that the argument did not have.
    EXPECT_EQ(testsupport::ReadFile((pasta / "ConsultaRPS.sql").string()), "select 1\r\n");
    std::filesystem::remove(arquivo);
    std::filesystem::remove(pasta / "ConsultaRPS.sql");
}

TEST(DadosDebug, XmlParaJsonGivesTheRowsUnderTheProperty) {
    auto cds = Um();
    EXPECT_EQ(XmlParaJson(cds->XMLData(), "OBJ"), R"({"OBJ":[{"CODIGO":1,"NOME":"a"}]})");
    // Text that is not XML comes back unchanged, while XML without a dataset packet throws.
    EXPECT_EQ(XmlParaJson("texto", "OBJ"), "texto");
    EXPECT_THROW(XmlParaJson("<?xml version=\"1.0\"?><x/>", "OBJ"), plat::EXmlError);
}
