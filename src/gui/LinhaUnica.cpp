/*
 * Cleans the text in place while Qt validates it, and accepts whatever remains, even an empty
 * string.
 */
#include "gui/LinhaUnica.h"

#include <QLineEdit>

namespace gui {

QValidator::State LinhaUnica::validate(QString& input, int& pos) const {
    int removidosAntes = 0;
    QString limpo;
    limpo.reserve(input.size());
    for (int i = 0; i < input.size(); ++i) {
        const QChar c = input[i];
        if (c == u'\r' || c == u'\n' || c == QChar(0)) {
            // Only characters dropped left of the cursor move it: in "a\nb", position 3 becomes 2.
            if (i < pos) ++removidosAntes;
            continue;
        }
        limpo += c;
    }
    if (limpo.size() != input.size()) {
        input = limpo;
        pos -= removidosAntes;
    }
    return Acceptable;
}

void AceitarUmaLinha(QLineEdit* edit) { edit->setValidator(new LinhaUnica(edit)); }

}  // namespace gui
