// The navigator the global state sees exists exactly while the shell's item
// is mounted: the run ends at its first frame without one.
#include "shell_navigator.h"

#include "providers/global_state.h"

#include <QQuickItem>

#include <gtest/gtest.h>

#include <memory>

namespace tovra {
namespace {

TEST(ShellNavigatorTest, IsTheNavigatorOnlyWhileTheShellIsMounted)
{
    auto shell = std::make_unique<QQuickItem>();
    {
        ShellNavigator navigator(shell.get());
        EXPECT_EQ(globalState().navigator(), &navigator);
        EXPECT_FALSE(navigator.canPop());
        shell.reset();
        EXPECT_FALSE(navigator.mounted());
        EXPECT_EQ(globalState().navigator(), nullptr);
    }

    ShellNavigator none(nullptr);
    EXPECT_FALSE(none.mounted());
    EXPECT_EQ(globalState().navigator(), nullptr);

    // Gone before its shell: it does not stay registered.
    shell = std::make_unique<QQuickItem>();
    std::make_unique<ShellNavigator>(shell.get()).reset();
    EXPECT_EQ(globalState().navigator(), nullptr);
}

} // namespace
} // namespace tovra
