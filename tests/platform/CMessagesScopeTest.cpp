/*
 * Runs twenty short-lived threads one after another, each checking that a scope switches the
 * thread to a messages locale named C. Nested and later scopes must reuse the same locale object,
 * and the thread's earlier locale must be back after each outer scope.
 */
#include <gtest/gtest.h>
#include <langinfo.h>
#include <locale.h>

#include <string>
#include <thread>

#include "platform/PgConnection.h"

using plat::CMessagesScope;

namespace {

std::string MessagesLocaleName(locale_t loc) { return nl_langinfo_l(NL_LOCALE_NAME(LC_MESSAGES), loc); }

}  // namespace

TEST(CMessagesScope, OneCMessagesLocalePerThreadSwitchedToOnlyInsideTheScope) {
    for (int i = 0; i < 20; ++i) {  // each thread frees its own at its end
        std::thread([] {
            // A null argument makes uselocale only report the current locale, so these checks
            // change nothing.
            const locale_t fora = uselocale(static_cast<locale_t>(0));
            locale_t primeira;
            {
                CMessagesScope scope;
                primeira = uselocale(static_cast<locale_t>(0));
                EXPECT_NE(primeira, fora);
                EXPECT_EQ(MessagesLocaleName(primeira), "C");
                {
                    CMessagesScope inner;
                    EXPECT_EQ(uselocale(static_cast<locale_t>(0)), primeira);
                }
                // The inner scope's end must not switch back to the thread's earlier locale.
                EXPECT_EQ(uselocale(static_cast<locale_t>(0)), primeira);
            }
            EXPECT_EQ(uselocale(static_cast<locale_t>(0)), fora);
            {
                CMessagesScope again;
                EXPECT_EQ(uselocale(static_cast<locale_t>(0)), primeira) << "made once per thread";
            }
            EXPECT_EQ(uselocale(static_cast<locale_t>(0)), fora);
        }).join();
    }
}
