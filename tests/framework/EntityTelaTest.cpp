#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/ucEntity.h"
#include "platform/DateTime.h"
#include "platform/Exceptions.h"
#include "support/FakeForm.h"

namespace {

using plat::ControlClass;
using testsupport::FakeControl;
using testsupport::FakeForm;

class TTesteTela : public TEntidade<TTesteTela> {
public:
    int Codigo = -1;
    std::int64_t Grande = -1;
    std::string Nome = "antes";
    double Valor = -1;
    bool Ativo = false;
    TDateTime Momento = TDateTime(1);
    TDate Dia = TDate(1);
    TTime Hora = TTime(0.25);
    TBytes Foto;

    static TMapaEntidade Mapeamento() {
        return TMapa<TTesteTela>("TTesteTela")
            .Prop("Codigo", &TTesteTela::Codigo)
            .Prop("Grande", &TTesteTela::Grande)
            .Prop("Nome", &TTesteTela::Nome)
            .Prop("Valor", &TTesteTela::Valor)
            .Prop("Ativo", &TTesteTela::Ativo)
            .Prop("Momento", &TTesteTela::Momento)
            .Prop("Dia", &TTesteTela::Dia)
            .Prop("Hora", &TTesteTela::Hora)
            .Prop("Foto", &TTesteTela::Foto);
    }
};

plat::TDateTime Data(int a, int m, int d, int h = 0, int n = 0) {
    plat::DateTimeParts p;
    p.year = a, p.month = m, p.day = d, p.hour = h, p.minute = n;
    return plat::EncodeDateTime(p);
}

void Preencher(TTesteTela& e, const std::string& prop, const FakeForm& form) {
    e.getValueDaTela(*e.Mapa().Propriedade(prop), form);
}

// The first of "cmp_", "edt_", "fra_", "edt" + NAME that the window has
// gives the value; the look-up ignores letter case.
TEST(EntityTela, PrefixosNaOrdem) {
    struct Caso {
        std::vector<std::string> componentes;
        std::string esperado;
    };
    const std::vector<Caso> casos = {
        {{"edtNOME", "fra_NOME", "edt_NOME", "cmp_NOME"}, "cmp_NOME"},
        {{"edtNOME", "fra_NOME", "edt_NOME"}, "edt_NOME"},
        {{"edtNOME", "fra_NOME"}, "fra_NOME"},
        {{"edtNOME"}, "edtNOME"},
        {{"edtnome"}, "edtnome"},
        {{"CMP_Nome", "edtNOME"}, "CMP_Nome"},
        {{"NOME", "edt__NOME", "lbl_NOME"}, "antes"},
        {{}, "antes"},
    };
    for (const auto& caso : casos) {
        FakeForm form;
        for (const auto& nome : caso.componentes) form.Add(nome, ControlClass::TEdit).text = nome;
        TTesteTela e;
        Preencher(e, "Nome", form);
        EXPECT_EQ(e.Nome, caso.esperado) << ::testing::PrintToString(caso.componentes);
    }
}

// Every class the table knows, for each kind of property, and a class it
// does not know leaving the property as it was.
TEST(EntityTela, CadaLinhaDaTabelaDeComponentes) {
    struct Caso {
        std::string prop;
        ControlClass classe;
        std::function<void(FakeControl&)> montar;
        std::function<void(const TTesteTela&)> conferir;
        std::string descricao;
    };
    auto texto = [](std::string t) { return [t](FakeControl& c) { c.text = t; }; };
    auto valor = [](double v, int casas = 2) {
        return [v, casas](FakeControl& c) {
            c.value = v;
            c.decimalPlaces = casas;
        };
    };
    auto editValue = [](std::optional<std::string> v) { return [v](FakeControl& c) { c.editValue = v; }; };
    auto codigo = [](int n) { return [n](const TTesteTela& e) { EXPECT_EQ(e.Codigo, n); }; };
    auto grande = [](std::int64_t n) { return [n](const TTesteTela& e) { EXPECT_EQ(e.Grande, n); }; };
    auto nome = [](std::string s) { return [s](const TTesteTela& e) { EXPECT_EQ(e.Nome, s); }; };
    auto real = [](double d) { return [d](const TTesteTela& e) { EXPECT_DOUBLE_EQ(e.Valor, d); }; };
    const plat::TDateTime quando = Data(2024, 2, 29, 13, 45);
    const std::vector<Caso> casos = {
        // Integers.
        {"Codigo", ControlClass::TcxCurrencyEdit, valor(5.0), codigo(5), "currency 5.0"},
        {"Codigo", ControlClass::TcxCurrencyEdit, valor(-12.0, 0), codigo(-12), "currency -12"},
        {"Codigo", ControlClass::TcxSpinEdit, valor(7), codigo(7), "spin 7"},
        {"Codigo", ControlClass::TcxSpinEdit, valor(2.5), codigo(2), "spin 2.5 half to even"},
        {"Codigo", ControlClass::TcxRadioGroup, editValue("3"), codigo(3), "radio 3"},
        {"Codigo", ControlClass::TcxRadioGroup, editValue("S"), codigo(0), "radio not a number"},
        {"Codigo", ControlClass::TcxRadioGroup, editValue(std::nullopt), codigo(0), "radio null"},
        {"Codigo", ControlClass::TEdit, texto("42"), codigo(42), "edit 42"},
        {"Codigo", ControlClass::TEdit, texto("abc"), codigo(0), "edit abc"},
        {"Codigo", ControlClass::TEdit, texto(""), codigo(0), "edit empty"},
        {"Codigo", ControlClass::TMaskEdit, texto("9"), codigo(-1), "mask edit: not for integers"},
        {"Grande", ControlClass::TcxCurrencyEdit, valor(5e12), grande(5000000000000), "int64 currency"},
        {"Grande", ControlClass::TEdit, texto("9000000000"), grande(9000000000), "int64 edit"},
        {"Grande", ControlClass::TEdit, texto("x"), grande(0), "int64 edit abc"},
        // Texts.
        {"Nome", ControlClass::TEdit, texto("abc"), nome("abc"), "edit"},
        {"Nome", ControlClass::TEdit, texto(""), nome(""), "empty edit"},
        {"Nome", ControlClass::TMaskEdit, texto("12.345-678"), nome("12.345-678"), "mask edit"},
        {"Nome", ControlClass::TcxMaskEdit, texto("(11) 5555"), nome("(11) 5555"), "cx mask edit"},
        {"Nome", ControlClass::TcxLookupComboBox, editValue("17"), nome("17"), "lookup"},
        {"Nome", ControlClass::TcxLookupComboBox, editValue(std::nullopt), nome(""), "lookup null"},
        {"Nome", ControlClass::TcxCurrencyEdit, valor(12.6, 0), nome("13"), "currency 0 places"},
        {"Nome", ControlClass::TcxCurrencyEdit, valor(12.5, 0), nome("12"), "currency 0 places, half to even"},
        {"Nome", ControlClass::TcxCurrencyEdit, valor(12.6, 2), nome("antes"), "currency 2 places"},
        {"Nome", ControlClass::TcxSpinEdit, valor(3), nome("antes"), "spin: not for texts"},
        // Floats.
        {"Valor", ControlClass::TcxCurrencyEdit, valor(3.25), real(3.25), "currency"},
        {"Valor", ControlClass::TEdit, texto("1,5"), real(1.5), "edit, process separator"},
        {"Valor", ControlClass::TEdit, texto("1.5"), real(0), "edit, other separator"},
        {"Valor", ControlClass::TEdit, texto("abc"), real(0), "edit abc"},
        {"Valor", ControlClass::TcxSpinEdit, valor(3), real(-1), "spin: not for floats"},
        // Dates and times.
        {"Momento", ControlClass::TcxDateEdit, [&](FakeControl& c) { c.date = quando; },
         [&](const TTesteTela& e) { EXPECT_DOUBLE_EQ(e.Momento, quando); }, "date edit"},
        {"Momento", ControlClass::TEdit, texto("29/02/2024 13:45"),
         [&](const TTesteTela& e) { EXPECT_DOUBLE_EQ(e.Momento, quando); }, "edit"},
        {"Dia", ControlClass::TEdit, texto("29/02/2024"),
         [&](const TTesteTela& e) { EXPECT_DOUBLE_EQ(e.Dia, Data(2024, 2, 29)); }, "date from edit"},
        {"Hora", ControlClass::TcxDateEdit, [](FakeControl& c) { c.date = 0.5; },
         [](const TTesteTela& e) { EXPECT_DOUBLE_EQ(e.Hora, 0.5); }, "time from date edit"},
        {"Dia", ControlClass::TMaskEdit, texto("29/02/2024"), [](const TTesteTela& e) { EXPECT_DOUBLE_EQ(e.Dia, 1); },
         "mask edit: not for dates"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.prop + ": " + caso.descricao);
        FakeForm form;
        caso.montar(form.Add("edt_" + caso.prop, caso.classe));
        TTesteTela e;
        Preencher(e, caso.prop, form);
        caso.conferir(e);
    }
}

// A fraction or a value out of range cannot go into an integer property:
// the error names the property instead of truncating.
TEST(EntityTela, InteiroDeValorFracionarioFalha) {
    for (const auto& [prop, v] : std::vector<std::pair<std::string, double>>{
             {"Codigo", 5.5}, {"Codigo", 3e9}, {"Grande", 0.25}, {"Grande", 1e19}}) {
        FakeForm form;
        form.Add("cmp_" + prop, ControlClass::TcxCurrencyEdit).value = v;
        TTesteTela e;
        try {
            Preencher(e, prop, form);
            ADD_FAILURE() << prop << " " << v;
        } catch (const plat::EConvertError& err) {
            EXPECT_NE(std::string(err.what()).find("property " + prop), std::string::npos) << err.what();
        }
        EXPECT_EQ(e.Codigo, -1);
        EXPECT_EQ(e.Grande, -1);
    }
}

TEST(EntityTela, EditVazioParaDataFalha) {
    for (const std::string prop : {"Momento", "Dia", "Hora"}) {
        FakeForm form;
        form.Add("edt_" + prop, ControlClass::TEdit).text = "";
        TTesteTela e;
        EXPECT_THROW(Preencher(e, prop, form), plat::EConvertError) << prop;
    }
}

// Booleans are never read from the window; bytes are refused only when the
// window shows them.
TEST(EntityTela, BooleanoIntocadoEBytesRecusados) {
    FakeForm form;
    auto& chk = form.Add("cmp_ATIVO", ControlClass::TEdit);
    chk.text = "True";
    chk.value = 1;
    chk.editValue = "1";
    TTesteTela e;
    Preencher(e, "Ativo", form);
    EXPECT_FALSE(e.Ativo);
    e.Ativo = true;
    Preencher(e, "Ativo", form);
    EXPECT_TRUE(e.Ativo);

    Preencher(e, "Foto", form);  // no component: nothing
    form.Add("edtFOTO", ControlClass::TEdit);
    try {
        Preencher(e, "Foto", form);
        ADD_FAILURE();
    } catch (const plat::Exception& err) {
        EXPECT_STREQ(err.what(), "Tipo não suportado");
    }
}

TEST(EntityTela, CarregarConteudoDaTelaPreencheTodas) {
    FakeForm form;
    form.Add("edt_CODIGO", ControlClass::TcxSpinEdit).value = 9;
    form.Add("edt_GRANDE", ControlClass::TEdit).text = "77";
    form.Add("cmp_NOME", ControlClass::TcxLookupComboBox).editValue = "Posto";
    form.Add("edtVALOR", ControlClass::TcxCurrencyEdit).value = 10.75;
    form.Add("edt_ATIVO", ControlClass::TEdit).text = "1";
    form.Add("fra_MOMENTO", ControlClass::TcxDateEdit).date = Data(2025, 1, 2, 3, 4);
    form.Add("edt_DIA", ControlClass::TEdit).text = "05/06/2025";
    TTesteTela e;
    e.CarregarConteudoDaTela(form);
    EXPECT_EQ(e.Codigo, 9);
    EXPECT_EQ(e.Grande, 77);
    EXPECT_EQ(e.Nome, "Posto");
    EXPECT_DOUBLE_EQ(e.Valor, 10.75);
    EXPECT_FALSE(e.Ativo);
    EXPECT_DOUBLE_EQ(e.Momento, Data(2025, 1, 2, 3, 4));
    EXPECT_DOUBLE_EQ(e.Dia, Data(2025, 6, 5));
    EXPECT_DOUBLE_EQ(e.Hora, 0.25);  // no component
}

// What the fake window gives the routines that disable a container's
// components: its owned controls and layout items, and stopping an indicator.
TEST(EntityTela, FakeFormConteinerEIndicador) {
    FakeForm form;
    auto& lc = form.Add("lcPrincipal", ControlClass::TdxLayoutControl);
    auto& item = form.Add("liNome", ControlClass::TdxCustomLayoutItem);
    auto& ind = form.Add("aiCarregando", ControlClass::TdxActivityIndicator);
    auto& edt = form.Add("edt_NOME", ControlClass::TEdit);
    lc.Own(item).Own(ind).Own(edt);
    const auto filhos = lc.Children();
    ASSERT_EQ(filhos.size(), 3u);
    EXPECT_EQ(filhos[0]->Class(), ControlClass::TdxCustomLayoutItem);
    filhos[2]->SetEnabled(false);
    EXPECT_FALSE(edt.enabled);
    filhos[1]->StopIndicator();
    edt.StopIndicator();
    EXPECT_EQ(ind.stopCount, 1);
    EXPECT_EQ(form.FindComponent("EDT_nome"), &edt);
    EXPECT_EQ(form.FindComponent("edt_nomeX"), nullptr);
    form.SetBusyCursor(true);
    form.SetBusyCursor(false);
    EXPECT_EQ(form.CursorChanges(), (std::vector<bool>{true, false}));
}

}  // namespace
