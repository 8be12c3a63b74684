#pragma once
// The client's small platform facade: is the privileged helper there, the
// elevated authorisation of the core, and the system's version.
#include "enum/enum.h"
#include "helper/helper_client.h"
#include "helper/windows.h"

#include <qcoro/qcorotask.h>

namespace tovra {

class System {
public:
    // Both must outlive this object.
    System(HelperClient& helper, Windows& windows);

    // The helper service answers its ping.
    QCoro::Task<bool> checkIsAdmin();
    // Installs or repairs the helper service elevated: success when it runs
    // afterwards.
    QCoro::Task<AuthorizeCode> authorizeCore();
    // The major version of the running system.
    static int version();

private:
    HelperClient& helper_;
    Windows& windows_;
};

System& system();

} // namespace tovra
