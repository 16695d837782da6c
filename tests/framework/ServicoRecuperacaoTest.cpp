/*
 * Checks ConfigurarRecuperacaoServico against a fake service manager that logs each call. The
 * function queries the restart settings and stops there if they are complete; otherwise it
 * installs a drop-in and queries again to confirm. It returns true only when the settings are in
 * place, and a failure with a manager present gives one error message through the dialogs passed
 * in or, without any, the global ones.
 */
#include <gtest/gtest.h>

#include "framework/ucServicoRecuperacao.h"
#include "platform/Dialogs.h"
#include "support/FakeServiceManager.h"
#include "support/TestSupport.h"

namespace {

// Keeps the texts for the tests and checks the icon inside the call, so a box with another icon
// fails whichever test showed it.
struct RecordingDialogs : plat::Dialogs {
    std::vector<std::string> shown;
    plat::DialogResult MessageBox(const std::string& text, const std::string&, uint32_t flags) override {
        shown.push_back(text);
        EXPECT_EQ(plat::DecodeMessageBoxFlags(flags).icon, plat::DialogIcon::Error);
        return plat::DialogResult::OK;
    }
    std::optional<std::string> InputBox(const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }
};

TEST(ConfigurarRecuperacaoServico, LeavesCompleteSettingsAndAddsMissingOnes) {
    testsupport::TempRoot root;
    testsupport::FakeServiceManager sm;
    auto dialogs = std::make_shared<RecordingDialogs>();

    EXPECT_FALSE(ConfigurarRecuperacaoServico(nullptr, "ServicoSemParar", dialogs));  // no manager: nothing
    EXPECT_TRUE(sm.calls.empty());

    // Complete settings must lead to a single query and no installation, so a service already set
    // up is left untouched.
    sm.restart["ServicoSemParar"] = testsupport::FakeServiceManager::Complete();
    EXPECT_TRUE(ConfigurarRecuperacaoServico(&sm, "ServicoSemParar", dialogs));
    EXPECT_EQ(sm.calls, (std::vector<std::string>{"QueryRestart ServicoSemParar"}));

    sm.calls.clear();
    // One differing field is enough to make the settings incomplete; the others keep their
    // complete values.
    sm.restart["ServicoSemParar"].restart = "on-failure";
    EXPECT_TRUE(ConfigurarRecuperacaoServico(&sm, "ServicoSemParar", dialogs));
    // The second query is required: success rests on reading the settings back, not on the
    // installation call having returned.
    EXPECT_EQ(sm.calls,
              (std::vector<std::string>{"QueryRestart ServicoSemParar", "InstallRestartDropIn ServicoSemParar",
                                        "QueryRestart ServicoSemParar"}));
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST(ConfigurarRecuperacaoServico, ShowsTheMessageWhenTheSettingsCannotBePut) {
    testsupport::TempRoot root;
    const std::string message = "Não foi possivel colocar as configurações de Recuperação.\r\nFavor fazer manualmente.";
    struct Case {
        const char* failing;
        bool takesEffect;
    };
    // Three ways to fail: the installation fails, the query fails, or both calls work but the
    // settings stay as they were. The last has an empty name, meaning that no call is made to
    // fail.
    for (const Case c : {Case{"InstallRestartDropIn", true}, Case{"QueryRestart", true}, Case{"", false}}) {
        testsupport::FakeServiceManager sm;
        sm.restart["ServicoSemParar"].restart = "no";
        if (*c.failing) sm.failing.insert(c.failing);
        sm.dropInTakesEffect = c.takesEffect;
        auto dialogs = std::make_shared<RecordingDialogs>();
        EXPECT_FALSE(ConfigurarRecuperacaoServico(&sm, "ServicoSemParar", dialogs)) << c.failing;
        // Compares the whole list, so showing the message twice for one failure would also be an
        // error.
        EXPECT_EQ(dialogs->shown, std::vector<std::string>{message}) << c.failing;
    }
}

TEST(ConfigurarRecuperacaoServico, TheDefaultDialogsOnlyLogAndDoNotBlock) {
    testsupport::TempRoot root;
    std::vector<std::string> logged;
    plat::SetDialogs(std::make_shared<plat::LoggingDialogs>([&](const std::string& t) { logged.push_back(t); }));
    testsupport::FakeServiceManager sm;
    sm.failing.insert("QueryRestart");
    // Passes no dialogs, so the message goes through the global ones set above.
    EXPECT_FALSE(ConfigurarRecuperacaoServico(&sm));
    // Removes the logging dialogs while logged, which their callback refers to, still exists.
    plat::SetDialogs(nullptr);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("Favor fazer manualmente."), std::string::npos);
}

}  // namespace
