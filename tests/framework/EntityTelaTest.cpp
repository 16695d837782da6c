/*
 * Checks how an entity fills its properties from the components of a window, using FakeForm in
 * place of a real one. Most tests start from Antes, add components to a form, call Preencher for
 * one property, or CarregarConteudoDaTela for all of them, and compare the members afterwards. The
 * component's name decides whether a property finds it, and its class together with the property's
 * type decides which of its values is read. A pair that is not supported leaves the start value,
 * while a value that cannot be converted gives zero or EConvertError, depending on type and
 * component. The last test covers FakeForm itself.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TestEntities.h"
#include "framework/ucEntity.h"
#include "platform/DateTime.h"
#include "platform/Exceptions.h"
#include "support/FakeForm.h"

namespace {

using plat::ControlClass;
using testsupport::FakeControl;
using testsupport::FakeForm;

// The start values of the window tests: no case's window gives one of them,
// so a property the window leaves alone shows it.
TTesteJson Antes() {
    TTesteJson e;
    e.Inteiro = -1;
    e.Grande = -1;
    e.Texto = "antes";
    e.Real = -1;
    e.Momento = TDateTime(1);
    e.Dia = TDate(1);
    e.Hora = TTime(0.25);
    return e;
}

// Seconds are not set, so dates built here match texts written to the minute, such as 29/02/2024
// 13:45.
plat::TDateTime Data(int a, int m, int d, int h = 0, int n = 0) {
    plat::DateTimeParts p;
    p.year = a, p.month = m, p.day = d, p.hour = h, p.minute = n;
    return plat::EncodeDateTime(p);
}

// Fills one property alone, so a case cannot pass through another property's component. prop must
// name a mapped property, since the look-up result is dereferenced directly.
void Preencher(TTesteJson& e, const std::string& prop, const FakeForm& form) {
    e.getValueDaTela(*e.Mapa().Propriedade(prop), form);
}

// The first of "cmp_", "edt_", "fra_", "edt" + NAME that the window has
// gives the value; the look-up ignores letter case.
TEST(EntityTela, PrefixosNaOrdem) {
    struct Caso {
        std::vector<std::string> componentes;
        std::string esperado;
    };
    // The first four cases each remove the winner of the case before, which proves the order of
    // the four prefixes. The later ones show that letter case is ignored, and that a bare name, a
    // doubled underscore or an unknown prefix finds nothing.
    const std::vector<Caso> casos = {
        {{"edtTEXTO", "fra_TEXTO", "edt_TEXTO", "cmp_TEXTO"}, "cmp_TEXTO"},
        {{"edtTEXTO", "fra_TEXTO", "edt_TEXTO"}, "edt_TEXTO"},
        {{"edtTEXTO", "fra_TEXTO"}, "fra_TEXTO"},
        {{"edtTEXTO"}, "edtTEXTO"},
        {{"edttexto"}, "edttexto"},
        {{"CMP_Texto", "edtTEXTO"}, "CMP_Texto"},
        {{"TEXTO", "edt__TEXTO", "lbl_TEXTO"}, "antes"},
        {{}, "antes"},
    };
    for (const auto& caso : casos) {
        FakeForm form;
        // Each component's text is its own name, so the value read tells which component was
        // chosen.
        for (const auto& nome : caso.componentes) form.Add(nome, ControlClass::TEdit).text = nome;
        auto e = Antes();
        Preencher(e, "Texto", form);
        EXPECT_EQ(e.Texto, caso.esperado) << ::testing::PrintToString(caso.componentes);
    }
}

// Every class the table knows, for each kind of property, and a class it
// does not know leaving the property as it was.
TEST(EntityTela, CadaLinhaDaTabelaDeComponentes) {
    // One row of the table: montar fills the component, conferir checks the entity, and descricao
    // goes only into the failure trace.
    struct Caso {
        std::string prop;
        ControlClass classe;
        std::function<void(FakeControl&)> montar;
        std::function<void(const TTesteJson&)> conferir;
        std::string descricao;
    };
    // These helpers return closures that run later, in the loop, so they capture their arguments
    // by value.
    auto texto = [](std::string t) { return [t](FakeControl& c) { c.text = t; }; };
    auto valor = [](double v, int casas = 2) {
        return [v, casas](FakeControl& c) {
            c.value = v;
            c.decimalPlaces = casas;
        };
    };
    // An empty optional stands for a null edit value, which gives 0 for an integer and empty text
    // for a string.
    auto editValue = [](std::optional<std::string> v) { return [v](FakeControl& c) { c.editValue = v; }; };
    auto inteiro = [](int n) { return [n](const TTesteJson& e) { EXPECT_EQ(e.Inteiro, n); }; };
    auto grande = [](std::int64_t n) { return [n](const TTesteJson& e) { EXPECT_EQ(e.Grande, n); }; };
    auto cadeia = [](std::string s) { return [s](const TTesteJson& e) { EXPECT_EQ(e.Texto, s); }; };
    auto real = [](double d) { return [d](const TTesteJson& e) { EXPECT_DOUBLE_EQ(e.Real, d); }; };
    const plat::TDateTime quando = Data(2024, 2, 29, 13, 45);
    // In the number and text rows, an expected -1 or "antes" means the component class is not read
    // for that type and the start value stayed; 0 means it was read but held no number. Currency
    // values go into a text only with 0 decimal places, rounded half to even: 12.6 gives 13, 12.5
    // gives 12, and with 2 places the text is left alone.
    const std::vector<Caso> casos = {
        // Integers.
        {"Inteiro", ControlClass::TcxCurrencyEdit, valor(5.0), inteiro(5), "currency 5.0"},
        {"Inteiro", ControlClass::TcxCurrencyEdit, valor(-12.0, 0), inteiro(-12), "currency -12"},
        {"Inteiro", ControlClass::TcxSpinEdit, valor(7), inteiro(7), "spin 7"},
        {"Inteiro", ControlClass::TcxSpinEdit, valor(2.5), inteiro(2), "spin 2.5 half to even"},
        {"Inteiro", ControlClass::TcxRadioGroup, editValue("3"), inteiro(3), "radio 3"},
        {"Inteiro", ControlClass::TcxRadioGroup, editValue("S"), inteiro(0), "radio not a number"},
        {"Inteiro", ControlClass::TcxRadioGroup, editValue(std::nullopt), inteiro(0), "radio null"},
        {"Inteiro", ControlClass::TEdit, texto("42"), inteiro(42), "edit 42"},
        {"Inteiro", ControlClass::TEdit, texto("abc"), inteiro(0), "edit abc"},
        {"Inteiro", ControlClass::TEdit, texto(""), inteiro(0), "edit empty"},
        {"Inteiro", ControlClass::TMaskEdit, texto("9"), inteiro(-1), "mask edit: not for integers"},
        {"Grande", ControlClass::TcxCurrencyEdit, valor(5e12), grande(5000000000000), "int64 currency"},
        {"Grande", ControlClass::TEdit, texto("9000000000"), grande(9000000000), "int64 edit"},
        {"Grande", ControlClass::TEdit, texto("x"), grande(0), "int64 edit abc"},
        // Texts.
        {"Texto", ControlClass::TEdit, texto("abc"), cadeia("abc"), "edit"},
        {"Texto", ControlClass::TEdit, texto(""), cadeia(""), "empty edit"},
        {"Texto", ControlClass::TMaskEdit, texto("12.345-678"), cadeia("12.345-678"), "mask edit"},
        {"Texto", ControlClass::TcxMaskEdit, texto("(11) 5555"), cadeia("(11) 5555"), "cx mask edit"},
        {"Texto", ControlClass::TcxLookupComboBox, editValue("17"), cadeia("17"), "lookup"},
        {"Texto", ControlClass::TcxLookupComboBox, editValue(std::nullopt), cadeia(""), "lookup null"},
        {"Texto", ControlClass::TcxCurrencyEdit, valor(12.6, 0), cadeia("13"), "currency 0 places"},
        {"Texto", ControlClass::TcxCurrencyEdit, valor(12.5, 0), cadeia("12"), "currency 0 places, half to even"},
        {"Texto", ControlClass::TcxCurrencyEdit, valor(12.6, 2), cadeia("antes"), "currency 2 places"},
        {"Texto", ControlClass::TcxSpinEdit, valor(3), cadeia("antes"), "spin: not for texts"},
        // Floats.
        {"Real", ControlClass::TcxCurrencyEdit, valor(3.25), real(3.25), "currency"},
        {"Real", ControlClass::TEdit, texto("1,5"), real(1.5), "edit, process separator"},
        {"Real", ControlClass::TEdit, texto("1.5"), real(0), "edit, other separator"},
        {"Real", ControlClass::TEdit, texto("abc"), real(0), "edit abc"},
        {"Real", ControlClass::TcxSpinEdit, valor(3), real(-1), "spin: not for floats"},
        // Dates and times.
        {"Momento", ControlClass::TcxDateEdit, [&](FakeControl& c) { c.date = quando; },
         [&](const TTesteJson& e) { EXPECT_DOUBLE_EQ(e.Momento, quando); }, "date edit"},
        {"Momento", ControlClass::TEdit, texto("29/02/2024 13:45"),
         [&](const TTesteJson& e) { EXPECT_DOUBLE_EQ(e.Momento, quando); }, "edit"},
        {"Dia", ControlClass::TEdit, texto("29/02/2024"),
         [&](const TTesteJson& e) { EXPECT_DOUBLE_EQ(e.Dia, Data(2024, 2, 29)); }, "date from edit"},
        {"Hora", ControlClass::TcxDateEdit, [](FakeControl& c) { c.date = 0.5; },
         [](const TTesteJson& e) { EXPECT_DOUBLE_EQ(e.Hora, 0.5); }, "time from date edit"},
        {"Dia", ControlClass::TMaskEdit, texto("29/02/2024"), [](const TTesteJson& e) { EXPECT_DOUBLE_EQ(e.Dia, 1); },
         "mask edit: not for dates"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.prop + ": " + caso.descricao);
        FakeForm form;
        // The component is named edt_ plus the property name, such as edt_Inteiro, so the name
        // resolves in each row and only the class decides the result.
        caso.montar(form.Add("edt_" + caso.prop, caso.classe));
        auto e = Antes();
        Preencher(e, caso.prop, form);
        caso.conferir(e);
    }
}

// A fraction or a value out of range cannot go into an integer property:
// the error names the property instead of truncating.
TEST(EntityTela, InteiroDeValorFracionarioFalha) {
    // 5.5 and 0.25 have fractions; 3e9 is above the int32 limit of 2147483647, and 1e19 above the
    // int64 limit of about 9.22e18.
    for (const auto& [prop, v] : std::vector<std::pair<std::string, double>>{
             {"Inteiro", 5.5}, {"Inteiro", 3e9}, {"Grande", 0.25}, {"Grande", 1e19}}) {
        FakeForm form;
        form.Add("cmp_" + prop, ControlClass::TcxCurrencyEdit).value = v;
        auto e = Antes();
        // Caught by hand because the message is checked too; ADD_FAILURE covers the case in which
        // nothing is thrown.
        try {
            Preencher(e, prop, form);
            ADD_FAILURE() << prop << " " << v;
        } catch (const plat::EConvertError& err) {
            EXPECT_NE(std::string(err.what()).find("property " + prop), std::string::npos) << err.what();
        }
        // The failed conversion must leave both integers at their start values.
        EXPECT_EQ(e.Inteiro, -1);
        EXPECT_EQ(e.Grande, -1);
    }
}

TEST(EntityTela, EditVazioParaDataFalha) {
    for (const std::string prop : {"Momento", "Dia", "Hora"}) {
        FakeForm form;
        // An empty edit gives 0 for an integer property, but for these three types it is an error.
        form.Add("edt_" + prop, ControlClass::TEdit).text = "";
        auto e = Antes();
        EXPECT_THROW(Preencher(e, prop, form), plat::EConvertError) << prop;
    }
}

// Booleans are never read from the window; bytes are refused only when the
// window shows them.
TEST(EntityTela, BooleanoEBytesIntocados) {
    FakeForm form;
    // Text, value and edit value all say true, so a read through any of them would show.
    auto& chk = form.Add("cmp_ATIVO", ControlClass::TEdit);
    chk.text = "True";
    chk.value = 1;
    chk.editValue = "1";
    auto e = Antes();
    Preencher(e, "Ativo", form);
    EXPECT_FALSE(e.Ativo);
    // The second pass starts from true, so the test also catches a fill that writes false.
    e.Ativo = true;
    Preencher(e, "Ativo", form);
    EXPECT_TRUE(e.Ativo);

    // Bytes are an object reference: never filled, with or without a component.
    e.Bytes = {7};
    Preencher(e, "Bytes", form);
    form.Add("edtBYTES", ControlClass::TEdit).text = "AQI=";
    Preencher(e, "Bytes", form);
    EXPECT_EQ(e.Bytes, TBytes{7});
}

TEST(EntityTela, CarregarConteudoDaTelaPreencheTodas) {
    FakeForm form;
    form.Add("edt_INTEIRO", ControlClass::TcxSpinEdit).value = 9;
    form.Add("edt_GRANDE", ControlClass::TEdit).text = "77";
    form.Add("cmp_TEXTO", ControlClass::TcxLookupComboBox).editValue = "Posto";
    form.Add("edtREAL", ControlClass::TcxCurrencyEdit).value = 10.75;
    form.Add("edt_ATIVO", ControlClass::TEdit).text = "1";
    form.Add("fra_MOMENTO", ControlClass::TcxDateEdit).date = Data(2025, 1, 2, 3, 4);
    // Day comes first: this is 5 June 2025, as the expectation below shows.
    form.Add("edt_DIA", ControlClass::TEdit).text = "05/06/2025";
    auto e = Antes();
    e.CarregarConteudoDaTela(form);
    EXPECT_EQ(e.Inteiro, 9);
    EXPECT_EQ(e.Grande, 77);
    EXPECT_EQ(e.Texto, "Posto");
    EXPECT_DOUBLE_EQ(e.Real, 10.75);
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
    // Own returns the container, so the calls chain, and Children lists them in this order: item,
    // indicator, edit.
    lc.Own(item).Own(ind).Own(edt);
    const auto filhos = lc.Children();
    ASSERT_EQ(filhos.size(), 3u);
    EXPECT_EQ(filhos[0]->Class(), ControlClass::TdxCustomLayoutItem);
    // filhos holds pointers to the form's own controls, so disabling through one is seen on edt.
    filhos[2]->SetEnabled(false);
    EXPECT_FALSE(edt.enabled);
    filhos[1]->StopIndicator();
    // Stopping an edit is accepted and does not touch the indicator, whose count stays at 1.
    edt.StopIndicator();
    EXPECT_EQ(ind.stopCount, 1);
    EXPECT_EQ(form.FindComponent("EDT_nome"), &edt);
    EXPECT_EQ(form.FindComponent("edt_nomeX"), nullptr);
    form.SetBusyCursor(true);
    form.SetBusyCursor(false);
    EXPECT_EQ(form.CursorChanges(), (std::vector<bool>{true, false}));
}

}  // namespace
