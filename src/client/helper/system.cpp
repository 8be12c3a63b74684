#include "helper/system.h"

#include <QOperatingSystemVersion>

namespace tovra {

System::System(HelperClient& helper, Windows& windows) : helper_(helper), windows_(windows) {}

QCoro::Task<bool> System::checkIsAdmin() { co_return co_await helper_.pingHelper(); }

QCoro::Task<AuthorizeCode> System::authorizeCore()
{
    co_return co_await windows_.registerService() ? AuthorizeCode::success : AuthorizeCode::error;
}

int System::version() { return QOperatingSystemVersion::current().majorVersion(); }

System& system()
{
    static System instance(helperClient(), windows());
    return instance;
}

} // namespace tovra
