#pragma once
// The settings page's entry in the shell's list of pages: shown, it loads
// the service's client settings.
#include "pages/tovra/account/shell_page.h"

#include <QtQml/qqmlregistration.h>

namespace tovra::pages::settings {

class SettingsShellPage : public account::ShellPage {
    Q_OBJECT
    QML_ELEMENT
public:
    using account::ShellPage::ShellPage;
    void load(account::TovraShellState& shell, account::ShellPageLoad why) override;
};

} // namespace tovra::pages::settings
