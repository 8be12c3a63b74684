#pragma once
// The store's entry in the shell's list of pages: chosen, it loads the
// plans when none are held; while the shell warms the page shown, it loads
// them afresh.
#include "pages/tovra/account/shell_page.h"

#include <QtQml/qqmlregistration.h>

namespace tovra::pages::store {

class StoreShellPage : public account::ShellPage {
    Q_OBJECT
    QML_ELEMENT
public:
    using account::ShellPage::ShellPage;
    void load(account::TovraShellState& shell, account::ShellPageLoad why) override;
};

} // namespace tovra::pages::store
