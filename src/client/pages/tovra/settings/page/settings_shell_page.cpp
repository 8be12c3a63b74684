/*
 * Starts the client-config load as a detached task on the shell, so load returns without waiting,
 * whatever load reason it is passed.
 */
#include "pages/tovra/settings/page/settings_shell_page.h"

#include "pages/tovra/account/tovra_shell_client_data.h"
#include "pages/tovra/account/tovra_shell_state.h"

using namespace Qt::StringLiterals;

namespace tovra::pages::settings {

void SettingsShellPage::load(account::TovraShellState& shell, account::ShellPageLoad)
{
    shell.startDetached(shell.clientData()->loadClientConfig(false), u"loadClientConfig"_s);
}

} // namespace tovra::pages::settings
