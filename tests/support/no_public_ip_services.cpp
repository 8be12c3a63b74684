// Linked into every test program that holds the client: its IP check asks no
// service, whatever the build names, so no test reaches the public
// IP-information services. A test that checks the IP check hands the request
// its own stand-ins on 127.0.0.1 and puts this empty table back after.
#include "network/request.h"

#include <QCoreApplication>

namespace {

void askNoPublicIpService() { tovra::request().setIpServices({}); }

} // namespace

Q_COREAPP_STARTUP_FUNCTION(askNoPublicIpService)
