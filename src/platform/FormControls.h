#pragma once
// The screen as the entity-to-screen routines and the asynchronous client
// datasets see it: a window finds its components by name and each component
// tells its class and gives its contents. A window implements these; tests
// use tests/support/FakeForm.h, so none of this needs a display.
#include <optional>
#include <string>
#include <vector>

#include "platform/DateTime.h"

namespace plat {

// The component classes the routines tell apart; anything else is Other.
enum class ControlClass {
    TcxDateEdit,
    TEdit,
    TMaskEdit,
    TcxMaskEdit,
    TcxLookupComboBox,
    TcxCurrencyEdit,
    TcxSpinEdit,
    TcxRadioGroup,
    TdxActivityIndicator,
    TdxLayoutControl,
    TdxCustomLayoutItem,  // an item of a layout control
    Other
};

// One component of a window: a control or a layout item. Owned by its
// window; the pointers handed out stay valid while the window lives.
class Control {
public:
    virtual ~Control() = default;

    virtual std::string Name() const = 0;
    virtual ControlClass Class() const = 0;

    // The text shown (edits, mask edits).
    virtual std::string Text() const = 0;
    // The numeric value (currency and spin edits).
    virtual double Value() const = 0;
    // The date (date edits).
    virtual TDateTime Date() const = 0;
    // Decimal places shown (currency edits).
    virtual int DecimalPlaces() const = 0;
    // The edit value as text (lookup combo boxes, radio groups); none when
    // the edit value is null.
    virtual std::optional<std::string> EditValue() const = 0;

    virtual bool Enabled() const = 0;
    virtual void SetEnabled(bool enabled) = 0;

    // The controls and layout items this component owns (a container's), in
    // creation order; empty for plain controls.
    virtual std::vector<Control*> Children() const = 0;
    // Stops an activity indicator's animation; other components ignore it.
    virtual void StopIndicator() = 0;
};

class Form {
public:
    virtual ~Form() = default;
    // The component of that name, letter case ignored; null when none.
    virtual Control* FindComponent(const std::string& name) const = 0;
    // The busy (hourglass) cursor while work runs, and back.
    virtual void SetBusyCursor(bool busy) = 0;
    virtual bool BusyCursor() const = 0;
};

}  // namespace plat
