#pragma once
// The shell theme a test's QML engine is handed, as the run hands its own:
// over the process-wide state's theme builds (a test changes the look with
// globalState().buildTheme). One for the process, made on first use and
// never destroyed, so it outlives every engine it is given to.
#include "pages/tovra/brand/shell_theme_bridge.h"
#include "providers/global_state.h"
#include "views/qml_singleton.h"

#include <QQmlEngine>

namespace tovra::test {

inline void provideShellTheme(QQmlEngine& engine)
{
    static auto* const theme = new pages::brand::ShellThemeBridge(globalState());
    provideSingleton(engine, *theme);
}

} // namespace tovra::test
