// A scene of the pages module whose shell texts speak the language of a
// locale cell of the test's own (Simplified Chinese until the test sets it).
#pragma once

#include "pages/common/pages_scene.h"
#include "pages/tovra/brand/shell_locale.h"
#include "providers/state_container.h"
#include "support/test_locale_cell.h"
#include "views/qml_singleton.h"

namespace tovra::test {

class LocalizedPagesScene : public PagesScene {
protected:
    LocalizedPagesScene() { provideSingleton(engine, locale); }
    void setLanguage(const QString& language) { state.set(testLocaleCell(), Locale{language, {}, QString()}); }

    StateContainer state;
    pages::brand::ShellLocale locale{state, testLocaleCell()};
};

} // namespace tovra::test
