/*
 * Checks the message functions of TMensagens by putting a recording dialog object in place of the
 * real one and reading back text, caption and flags. The recorder also plays the user: its button
 * and its list of answers decide what the question and input functions receive. The fixture resets
 * the application state around each test, since the caption comes from state that
 * InicializacaoVariaveis fills in. The last test swaps in the logging dialogs to show what happens
 * when nobody can answer.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/ucGlobal.h"
#include "platform/Dialogs.h"
#include "support/LogCapture.h"
#include "support/RecordingDialogs.h"
#include "support/TestSupport.h"

namespace {

class TMensagensTest : public ::testing::Test {
protected:
    // The reset comes first so that each test starts without an application record, which the
    // empty-caption check relies on.
    void SetUp() override {
        ResetAplicacaoForTesting();
        plat::SetDialogs(dialogs);
    }
    // Detaches the recorder, or whatever dialogs the test installed, before the next test runs.
    void TearDown() override {
        plat::SetDialogs(nullptr);
        ResetAplicacaoForTesting();
    }
    testsupport::TempRoot root;
    testsupport::LogCapture log;
    std::shared_ptr<testsupport::RecordingDialogs> dialogs = std::make_shared<testsupport::RecordingDialogs>();
};

TEST_F(TMensagensTest, BoxesCarryTheirFlagsAndTheProductNameAsCaption) {
    TMensagens::MensagemErro("sem registro");  // no application record yet: empty caption
    InicializacaoVariaveis();
    TMensagens::MensagemAviso("aviso");
    TMensagens::MensagemErro("x");
    TMensagens::MensagemSistema("sistema");
    ASSERT_EQ(dialogs->boxes.size(), 4u);
    EXPECT_EQ(dialogs->boxes[0].caption, "");
    EXPECT_EQ(dialogs->boxes[0].flags, 262208u);
    struct Esperado {
        const char* texto;
        uint32_t flags;
    };
    const Esperado esperados[] = {{"aviso", 262208}, {"x", 262208}, {"sistema", 262144}};
    // Box 0 was shown before the initialisation and is checked above, so case i is compared with
    // box i + 1.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(dialogs->boxes[i + 1].text, esperados[i].texto);
        EXPECT_EQ(dialogs->boxes[i + 1].caption, "Pumptagio");
        EXPECT_EQ(dialogs->boxes[i + 1].flags, esperados[i].flags);
    }
}

TEST_F(TMensagensTest, BlankMessagesShowNothingButAQuestionIsAlwaysAsked) {
    for (const char* branco : {"", "   ", "\t\r\n"}) {
        TMensagens::MensagemAviso(branco);
        TMensagens::MensagemErro(branco);
        TMensagens::MensagemSistema(branco);
    }
    EXPECT_TRUE(dialogs->boxes.empty());

    struct Caso {
        bool simPadrao;
        plat::DialogResult resposta;
        bool esperado;
    };
    // Just Yes counts as consent. The last case matters most: with simPadrao set, an OK is still
    // false, so the preselected button never stands in for the answer.
    const Caso casos[] = {
        {false, plat::DialogResult::Yes, true},     {false, plat::DialogResult::No, false},
        {false, plat::DialogResult::Cancel, false}, {false, plat::DialogResult::Other, false},
        {true, plat::DialogResult::Yes, true},      {true, plat::DialogResult::OK, false},
    };
    for (const Caso& c : casos) {
        // Cleared for each case, so a size of 1 proves that this very question was shown although
        // its text is empty.
        dialogs->boxes.clear();
        dialogs->button = c.resposta;
        EXPECT_EQ(TMensagens::MensagemConfirmacao("", c.simPadrao), c.esperado);
        ASSERT_EQ(dialogs->boxes.size(), 1u);
        // The preselected button changes the flags by 256 (262436 - 262180) and nothing in the
        // result.
        EXPECT_EQ(dialogs->boxes[0].flags, c.simPadrao ? 262180u : 262436u);
    }
}

TEST_F(TMensagensTest, MensagemDigitarGivesTheTypedTextOrTheInitialOneOnCancel) {
    dialogs->answers.push_back("digitado");
    EXPECT_EQ(TMensagens::MensagemDigitar("T", "S", "abc"), "digitado");
    dialogs->answers.push_back("");
    EXPECT_EQ(TMensagens::MensagemDigitar("T", "S", "abc"), "");  // OK with the field emptied
    // An empty optional means Cancel and an empty string means OK on an empty field. Testing the
    // text for emptiness would merge the two and bring "abc" back after the user erased it.
    dialogs->answers.push_back(std::nullopt);
    EXPECT_EQ(TMensagens::MensagemDigitar("T", "S", "abc"), "abc");
    EXPECT_EQ(dialogs->prompts, std::vector<std::string>(3, "T|S|abc"));
    EXPECT_TRUE(dialogs->boxes.empty());
}

TEST_F(TMensagensTest, UnattendedAQuestionIsNotAnsweredYes) {
    std::vector<std::string> linhas;
    // The callback holds linhas by reference; TearDown replaces these dialogs before another test
    // can log through it.
    plat::SetDialogs(std::make_shared<plat::LoggingDialogs>([&](const std::string& l) { linhas.push_back(l); }));
    // Even with Yes preselected, a question nobody answers gives false, so an unattended run does
    // not go ahead with a deletion.
    EXPECT_FALSE(TMensagens::MensagemConfirmacao("Apagar?", true));
    EXPECT_EQ(TMensagens::MensagemDigitar("T", "S", "abc"), "abc");
    EXPECT_EQ(linhas, (std::vector<std::string>{"Mensagem [PERGUNTA] : Apagar? -> sem resposta",
                                                "Entrada [T] S: abc -> Cancelar"}));
}

}  // namespace
