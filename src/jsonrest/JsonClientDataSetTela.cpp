// Screen controls while an asynchronous request runs: the container's
// controls are disabled so the user cannot change what the answer will
// replace, and enabled again by the completion.
#include <functional>
#include <set>

#include "jsonrest/JsonClientDataSet.h"
#include "platform/FormControls.h"

namespace {

// Every component inside the container, depth first in creation order. A
// window may nest its components (a layout control owning its items), so
// the whole tree counts as what the container owns; each one once.
void Percorrer(plat::Control* c, std::set<plat::Control*>& vistos, const std::function<void(plat::Control*)>& fn) {
    for (plat::Control* filho : c->Children()) {
        if (!filho || !vistos.insert(filho).second) continue;
        fn(filho);
        Percorrer(filho, vistos, fn);
    }
}

void ParaCadaComponente(plat::Control* Container, const std::function<void(plat::Control*)>& fn) {
    if (!Container) return;
    std::set<plat::Control*> vistos{Container};
    Percorrer(Container, vistos, fn);
}

}  // namespace

TComponentesDesabilitados TJsonClientDataSet::DesabilitarComponentes(plat::Control* Container) {
    TComponentesDesabilitados desabilitados;
    ParaCadaComponente(Container, [&](plat::Control* c) {
        switch (c->Class()) {
            case plat::ControlClass::TdxActivityIndicator:
            case plat::ControlClass::TdxLayoutControl:
                // The indicator keeps turning and the layout stays usable
                // through its items.
                return;
            case plat::ControlClass::TdxCustomLayoutItem:
                if (!c->Enabled()) return;
                c->SetEnabled(false);
                desabilitados.ComponentesLayoutControl.push_back(c);
                return;
            default:
                if (!c->Enabled()) return;
                c->SetEnabled(false);
                desabilitados.Componentes.push_back(c);
                return;
        }
    });
    return desabilitados;
}

void TJsonClientDataSet::HabilitarComponentes(TComponentesDesabilitados& Componentes) {
    for (auto* lista : {&Componentes.Componentes, &Componentes.ComponentesLayoutControl}) {
        for (plat::Control* c : *lista) {
            try {
                c->SetEnabled(true);
            } catch (...) {
                // A control that went away meanwhile: the others still come back.
            }
        }
        lista->clear();
    }
}

void TJsonClientDataSet::PararIndicadorAtividade(plat::Control* Container) {
    plat::Control* indicador = nullptr;
    ParaCadaComponente(Container, [&](plat::Control* c) {
        if (!indicador && c->Class() == plat::ControlClass::TdxActivityIndicator) indicador = c;
    });
    if (indicador) indicador->StopIndicator();
}
