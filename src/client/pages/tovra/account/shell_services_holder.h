#pragma once
// An object that carries the context it was handed: the shell state does,
// so the flows it owns (its children) work in its context, whatever engine
// made them. The services' lookup asks each parent through this, and so
// needs to know nothing of the state.
#include <QtPlugin>

namespace tovra::pages::account {

class TovraShellServices;

class ShellServicesHolder {
public:
    virtual ~ShellServicesHolder() = default;
    // The context handed over; none before it was.
    virtual TovraShellServices* services() const = 0;
};

} // namespace tovra::pages::account

Q_DECLARE_INTERFACE(tovra::pages::account::ShellServicesHolder, "tovra.pages.account.ShellServicesHolder")
