/*
 * Checks how message box flags are decoded and how dialogs behave when nobody can answer them. The
 * logging dialogs pass one line per box to a callback and return the answer of a dismissed box. A
 * recording subclass shows which flags ShowMessage hands on to MessageBox.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Dialogs.h"

namespace {

using plat::DialogButton;
using plat::DialogIcon;
using plat::DialogResult;

TEST(DecodeMessageBoxFlags, ReadsButtonsIconDefaultAndTopMost) {
    using B = DialogButton;
    // The flags are sums of independent fields. 262179 is 0x40023: 0x40000 for top-most, 0x20 for
    // the question icon and 3 for Yes, No and Cancel.
    struct Caso {
        uint32_t flags;
        // True when the low four bits name no known button set, as with 7 and 0xF. The buttons are
        // then empty, but icon and top-most are still decoded, as 0x4002F shows.
        bool refused;
        std::vector<B> buttons;
        DialogIcon icon;
        // Zero-based: 0x100 gives 1 and 0x200 gives 2. A default past the last button falls back
        // to 0, as in 0x231, which asks for the third of two buttons.
        size_t defaultButton;
        bool topMost;
    };
    const Caso casos[] = {
        {262179, false, {B::Yes, B::No, B::Cancel}, DialogIcon::Question, 0, true},
        {262208, false, {B::OK}, DialogIcon::Information, 0, true},
        {262144, false, {B::OK}, DialogIcon::None, 0, true},
        {262436, false, {B::Yes, B::No}, DialogIcon::Question, 1, true},
        {16, false, {B::OK}, DialogIcon::Error, 0, false},
        {0x302, false, {B::Abort, B::Retry, B::Ignore}, DialogIcon::None, 0, false},
        {0x231, false, {B::OK, B::Cancel}, DialogIcon::Warning, 0, false},
        {0x206, false, {B::Cancel, B::TryAgain, B::Continue}, DialogIcon::None, 2, false},
        {0x55, false, {B::Retry, B::Cancel}, DialogIcon::None, 0, false},  // 0x50: no icon
        {0x80000004, false, {B::Yes, B::No}, DialogIcon::None, 0, false},  // other bits ignored
        {7, true, {}, DialogIcon::None, 0, false},
        {0x4002F, true, {}, DialogIcon::Question, 0, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.flags);
        const plat::MessageBoxStyle s = plat::DecodeMessageBoxFlags(c.flags);
        EXPECT_EQ(s.refused, c.refused);
        EXPECT_EQ(s.buttons, c.buttons);
        EXPECT_EQ(s.icon, c.icon);
        EXPECT_EQ(s.defaultButton, c.defaultButton);
        EXPECT_EQ(s.topMost, c.topMost);
    }
    EXPECT_EQ(plat::ResultOf(B::Yes), DialogResult::Yes);
    // TryAgain and Continue have no result of their own and share Other.
    EXPECT_EQ(plat::ResultOf(B::TryAgain), DialogResult::Other);
    EXPECT_EQ(plat::ResultOf(B::Continue), DialogResult::Other);
}

struct Gravados {
    std::vector<std::string> linhas;
    // The callback captures this object's address, so a copy of Gravados would still write to the
    // original's lines.
    plat::LoggingDialogs dialogs{[this](const std::string& l) { linhas.push_back(l); }};
};

// The answer depends only on whether the set has a Cancel button: 5 is Retry and Cancel and gives
// Cancel, while 262180 is Yes and No and gives Other. A caller therefore never takes an unattended
// box for a Yes or an OK.
TEST(LoggingDialogs, AnswersAsADismissedBoxNeverWithTheDefaultButton) {
    struct Caso {
        uint32_t flags;
        DialogResult esperado;
    };
    const Caso casos[] = {
        {262179, DialogResult::Cancel}, {5, DialogResult::Cancel},     {1, DialogResult::Cancel},
        {6, DialogResult::Cancel},      {262180, DialogResult::Other}, {262436, DialogResult::Other},
        {0, DialogResult::Other},       {2, DialogResult::Other},
    };
    for (const Caso& c : casos) {
        // A fresh recorder per case, so the count below is that of a single box.
        Gravados g;
        EXPECT_EQ(g.dialogs.MessageBox("texto", "titulo", c.flags), c.esperado) << c.flags;
        EXPECT_EQ(g.linhas.size(), 1u) << c.flags;
    }
}

TEST(LoggingDialogs, WritesOneLinePerBoxWithTheAnswer) {
    Gravados g;
    g.dialogs.MessageBox("Confirma?", "Moskari Automação", 262179);
    g.dialogs.MessageBox("Aviso", "Pumptagio", 262144);
    g.dialogs.ShowMessage("Falhou", "Pumptagio", DialogIcon::Error);
    g.dialogs.ShowMessage("Pronto", "Pumptagio", DialogIcon::Information);
    g.dialogs.ShowMessage("Cuidado", "Pumptagio", DialogIcon::Warning);
    // A refused button set shows no box.
    EXPECT_EQ(g.dialogs.MessageBox("nada", "Pumptagio", 7), DialogResult::Other);
    // Six calls leave five lines, in call order, because the refused set writes none.
    EXPECT_EQ(g.linhas, (std::vector<std::string>{
                            "Mensagem [PERGUNTA] Moskari Automação: Confirma? -> Cancelar",
                            "Mensagem [SEM ICONE] Pumptagio: Aviso -> sem resposta",
                            "Mensagem [ERRO] Pumptagio: Falhou -> sem resposta",
                            "Mensagem [INFO] Pumptagio: Pronto -> sem resposta",
                            "Mensagem [AVISO] Pumptagio: Cuidado -> sem resposta",
                        }));
}

TEST(LoggingDialogs, InputBoxGivesNoneAndWritesOneLine) {
    Gravados g;
    EXPECT_EQ(g.dialogs.InputBox("Configuração", "IP do Servidor", "localhost"), std::nullopt);
    // The proposed text "localhost" is logged but not returned, so a caller can't mistake it for
    // something the user entered.
    EXPECT_EQ(g.linhas, std::vector<std::string>{"Entrada [Configuração] IP do Servidor: localhost -> Cancelar"});
}

TEST(Dialogs, ShowMessageIsATopMostOkBoxWithItsIcon) {
    // Overrides MessageBox to capture the flags, which makes the inherited ShowMessage observable
    // without showing a box.
    struct Gravador : plat::Dialogs {
        std::vector<uint32_t> flags;
        DialogResult MessageBox(const std::string&, const std::string&, uint32_t f) override {
            flags.push_back(f);
            return DialogResult::OK;
        }
        std::optional<std::string> InputBox(const std::string&, const std::string&, const std::string&) override {
            return std::nullopt;
        }
    } d;
    for (DialogIcon i :
         {DialogIcon::None, DialogIcon::Information, DialogIcon::Warning, DialogIcon::Error, DialogIcon::Question})
        d.ShowMessage("t", "c", i);
    // The OK set is 0, so each value is 0x40000 plus the icon: 0x40040 for information, 0x40010
    // for error.
    EXPECT_EQ(d.flags, (std::vector<uint32_t>{0x40000, 0x40040, 0x40030, 0x40010, 0x40020}));
}

}  // namespace
