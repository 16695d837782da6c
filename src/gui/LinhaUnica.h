#pragma once
// Line edits whose text becomes a settings value: CR, LF and NUL are dropped
// from what is typed, pasted or set, so a pasted line break can never start
// a line of its own in a settings file.
#include <QValidator>

class QLineEdit;

namespace gui {

class LinhaUnica : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// Gives the line edit a LinhaUnica of its own (owned by the line edit).
void AceitarUmaLinha(QLineEdit* edit);

}  // namespace gui
