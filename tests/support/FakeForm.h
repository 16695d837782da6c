#pragma once
// A window without a display: components are plain records the test fills
// and reads back, so the screen routines run against what a test set up.
//
//   testsupport::FakeForm form;
//   auto& edt = form.Add("edt_NOME", plat::ControlClass::TEdit);
//   edt.text = "abc";
//   auto& layout = form.Add("lc", plat::ControlClass::TdxLayoutControl);
//   layout.Own(form.Add("li", plat::ControlClass::TdxCustomLayoutItem));
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/FormControls.h"
#include "platform/TextCodec.h"

namespace testsupport {

class FakeControl : public plat::Control {
public:
    FakeControl(std::string name, plat::ControlClass cls) : name_(std::move(name)), class_(cls) {}

    // What the routines read; set them freely.
    std::string text;
    double value = 0;
    plat::TDateTime date = 0;
    int decimalPlaces = 2;
    std::optional<std::string> editValue;
    bool enabled = true;
    // How often StopIndicator ran, and how often enabled was written.
    int stopCount = 0;
    int enabledWrites = 0;
    // When set, SetEnabled throws (a control already gone).
    bool failOnEnable = false;

    // This component owns c (c stays owned by the form, which keeps it alive).
    FakeControl& Own(FakeControl& c) {
        children_.push_back(&c);
        return *this;
    }

    std::string Name() const override { return name_; }
    plat::ControlClass Class() const override { return class_; }
    std::string Text() const override { return text; }
    double Value() const override { return value; }
    plat::TDateTime Date() const override { return date; }
    int DecimalPlaces() const override { return decimalPlaces; }
    std::optional<std::string> EditValue() const override { return editValue; }
    bool Enabled() const override { return enabled; }
    void SetEnabled(bool e) override {
        ++enabledWrites;
        if (failOnEnable && e) throw std::runtime_error("control " + name_ + " is gone");
        enabled = e;
    }
    std::vector<plat::Control*> Children() const override { return {children_.begin(), children_.end()}; }
    void StopIndicator() override {
        if (class_ == plat::ControlClass::TdxActivityIndicator) ++stopCount;
    }

private:
    std::string name_;
    plat::ControlClass class_;
    std::vector<FakeControl*> children_;
};

class FakeForm : public plat::Form {
public:
    // A new component of the form; the reference lives as long as the form.
    FakeControl& Add(const std::string& name, plat::ControlClass cls) {
        controls_.push_back(std::make_unique<FakeControl>(name, cls));
        return *controls_.back();
    }
    // The component of that exact name (test side); null when none.
    FakeControl* Get(const std::string& name) const {
        for (const auto& c : controls_)
            if (c->Name() == name) return c.get();
        return nullptr;
    }

    plat::Control* FindComponent(const std::string& name) const override {
        const std::string wanted = plat::LowerCase(name);
        for (const auto& c : controls_)
            if (plat::LowerCase(c->Name()) == wanted) return c.get();
        return nullptr;
    }
    void SetBusyCursor(bool busy) override {
        busy_ = busy;
        cursorChanges_.push_back(busy);
    }
    bool BusyCursor() const override { return busy_; }
    // Every SetBusyCursor call, in order.
    const std::vector<bool>& CursorChanges() const { return cursorChanges_; }

private:
    std::vector<std::unique_ptr<FakeControl>> controls_;
    bool busy_ = false;
    std::vector<bool> cursorChanges_;
};

}  // namespace testsupport
