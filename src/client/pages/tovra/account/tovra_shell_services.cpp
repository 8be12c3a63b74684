#include "pages/tovra/account/tovra_shell_services.h"

#include <QDateTime>

namespace tovra::shell {

TovraShellServices::TovraShellServices(GatewayClient& gateway, TovraSessionStore& sessions, QObject* parent)
    : QObject(parent), nowMs([] { return QDateTime::currentMSecsSinceEpoch(); }), gateway_(gateway), sessions_(sessions)
{}

} // namespace tovra::shell
