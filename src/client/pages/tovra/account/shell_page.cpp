/*
 * Holds a sidebar entry's icon, label and page component for QML; the base load() does nothing.
 */
#include "pages/tovra/account/shell_page.h"

#include "pages/tovra/account/assign_and_notify.h"

namespace tovra::pages::account {

void ShellPage::setIcon(const QString& icon) { assignAndNotify(this, icon_, icon, &ShellPage::iconChanged); }

void ShellPage::setLabel(const QString& label) { assignAndNotify(this, label_, label, &ShellPage::labelChanged); }

void ShellPage::setComponent(QQmlComponent* component)
{
    // A destroyed component reads as null through the QPointer, so setting null after that emits
    // nothing.
    if (component_ == component)
        return;
    component_ = component;
    Q_EMIT componentChanged();
}

void ShellPage::load(TovraShellState&, ShellPageLoad) {}

} // namespace tovra::pages::account
