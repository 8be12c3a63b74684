/*
 * Answers the client's questions about rights and system version by passing them on: the admin
 * check to the helper client, the authorisation to the Windows service registration.
 */
#include "helper/system.h"

#include <QOperatingSystemVersion>

namespace tovra {

System::System(HelperClient& helper, Windows& windows) : helper_(helper), windows_(windows) {}

QCoro::Task<bool> System::checkIsAdmin()
{
    // True means that the helper answers its ping; the rights of this process are not looked at.
    auto pinging = helper_.pingHelper();
    co_return co_await pinging;
}

QCoro::Task<AuthorizeCode> System::authorizeCore()
{
    auto registering = windows_.registerService();
    const bool registered = co_await registering;
    co_return registered ? AuthorizeCode::success : AuthorizeCode::error;
}

int System::version() { return QOperatingSystemVersion::current().majorVersion(); }

System& system()
{
    static System instance(helperClient(), windows());
    return instance;
}

} // namespace tovra
