// The screen controls a client dataset disables while it waits for an answer.
#include <gtest/gtest.h>

#include "jsonrest/JsonClientDataSet.h"
#include "support/FakeForm.h"

using plat::ControlClass;
using testsupport::FakeControl;

namespace {

// Checks how a client dataset switches off the controls inside a container, puts them back and
// stops an activity indicator. The struct builds the form shared by the tests: the panel owns most
// controls, the layout control owns a further level, and one edit belongs to neither. Disabling
// returns the two lists of controls it changed, and enabling takes that same record to undo the
// change.
struct Tela {
    testsupport::FakeForm form;
    FakeControl& painel = form.Add("painel", ControlClass::Other);
    FakeControl& edt = form.Add("edt_nome", ControlClass::TEdit);
    FakeControl& data = form.Add("edt_data", ControlClass::TcxDateEdit);
    FakeControl& desligado = form.Add("edt_off", ControlClass::TEdit);
    FakeControl& indicador = form.Add("ind1", ControlClass::TdxActivityIndicator);
    FakeControl& indicador2 = form.Add("ind2", ControlClass::TdxActivityIndicator);
    FakeControl& layout = form.Add("lc", ControlClass::TdxLayoutControl);
    FakeControl& item = form.Add("li", ControlClass::TdxCustomLayoutItem);
    FakeControl& fora = form.Add("edt_fora", ControlClass::TEdit);

    Tela() {
        desligado.enabled = false;
        layout.Own(item).Own(data);
        painel.Own(edt).Own(desligado).Own(indicador).Own(layout).Own(indicador2);
    }
};

}  // namespace

TEST(JcdsTela, DisablesTheEnabledControlsAndLayoutItemsInsideTheContainer) {
    Tela t;
    TJsonClientDataSet cds;
    TComponentesDesabilitados d = cds.DesabilitarComponentes(&t.painel);
    // The vectors compare in order: the edit owned by the panel comes before the date edit, which
    // is reached one level down through the layout control.
    EXPECT_EQ(d.Componentes, (std::vector<plat::Control*>{&t.edt, &t.data}));
    EXPECT_EQ(d.ComponentesLayoutControl, (std::vector<plat::Control*>{&t.item}));
    EXPECT_FALSE(t.edt.enabled);
    EXPECT_FALSE(t.item.enabled);
    EXPECT_FALSE(t.data.enabled);
    // The indicator keeps turning, the layout control itself stays, and what
    // lies outside the container is not touched.
    EXPECT_TRUE(t.indicador.enabled);
    EXPECT_TRUE(t.layout.enabled);
    EXPECT_TRUE(t.fora.enabled);
    // A control that was already off is neither written nor recorded, so enabling later leaves it
    // off.
    EXPECT_EQ(t.desligado.enabledWrites, 0);

    cds.HabilitarComponentes(d);
    EXPECT_TRUE(t.edt.enabled);
    EXPECT_TRUE(t.item.enabled);
    EXPECT_TRUE(t.data.enabled);
    EXPECT_FALSE(t.desligado.enabled);
    // Enabling also empties the lists, so the record is spent afterwards.
    EXPECT_TRUE(d.Componentes.empty());
    EXPECT_TRUE(d.ComponentesLayoutControl.empty());
}

TEST(JcdsTela, EnablingGoesOnPastAControlThatFails) {
    Tela t;
    TJsonClientDataSet cds;
    TComponentesDesabilitados d = cds.DesabilitarComponentes(&t.painel);
    // Set after disabling, so that enabling is what fails. This edit is first in its list, so the
    // date edit behind it shows that the loop continued.
    t.edt.failOnEnable = true;
    cds.HabilitarComponentes(d);
    EXPECT_FALSE(t.edt.enabled);
    EXPECT_TRUE(t.data.enabled);
    EXPECT_TRUE(t.item.enabled);
}

TEST(JcdsTela, StopsOnlyTheFirstIndicatorAndAcceptsNoContainer) {
    Tela t;
    TJsonClientDataSet cds;
    cds.PararIndicadorAtividade(&t.painel);
    EXPECT_EQ(t.indicador.stopCount, 1);
    EXPECT_EQ(t.indicador2.stopCount, 0);
    cds.PararIndicadorAtividade(nullptr);
    EXPECT_TRUE(cds.DesabilitarComponentes(nullptr).Componentes.empty());
}
