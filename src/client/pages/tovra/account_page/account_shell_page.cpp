/*
 * Starts the shell's account actions for the page: a warm-up asks for the account records alone
 * and returns, while a load for another reason refreshes the account, then its orders and traffic
 * records.
 */
#include "pages/tovra/account_page/account_shell_page.h"

#include "pages/tovra/account/shell_account_actions.h"
#include "pages/tovra/account/tovra_shell_state.h"

namespace tovra::pages::account_page {

void AccountShellPage::load(account::TovraShellState& shell, account::ShellPageLoad why)
{
    account::ShellAccountActions& actions = *shell.accountActions();
    if (why == account::ShellPageLoad::warmUp) {
        actions.startLoadAccountRecords();
        return;
    }
    actions.startRefreshAccount();
    actions.startLoadOrders(true);
    actions.startLoadTrafficRecords(true);
}

} // namespace tovra::pages::account_page
