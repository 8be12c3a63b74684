/*
 * Requests plans on every warm-up, otherwise only while the list is empty, so an empty result is
 * requested again.
 */
#include "pages/tovra/store/store_shell_page.h"

#include "pages/tovra/account/tovra_shell_state.h"

namespace tovra::pages::store {

void StoreShellPage::load(account::TovraShellState& shell, account::ShellPageLoad why)
{
    if (why == account::ShellPageLoad::warmUp || shell.planList().isEmpty())
        shell.loadPlans();
}

} // namespace tovra::pages::store
