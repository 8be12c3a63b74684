#pragma once
// The account page's entry in the shell's list of pages: chosen, it
// refreshes the account and quietly reloads the orders and the traffic
// records; while the shell warms the page shown, it loads the account's
// records.
#include "pages/tovra/account/shell_page.h"

#include <QtQml/qqmlregistration.h>

namespace tovra::pages::account_page {

class AccountShellPage : public account::ShellPage {
    Q_OBJECT
    QML_ELEMENT
public:
    using account::ShellPage::ShellPage;
    void load(account::TovraShellState& shell, account::ShellPageLoad why) override;
};

} // namespace tovra::pages::account_page
