#pragma once
// The update check: the gateway's update operation, read into the update
// record the update prompt shows. It lives beside the gateway rather than in
// network's Request, which sits a floor below the gateway and cannot call it.
//
// The record is a JSON object with the keys, in this order: "tag_name",
// "body", "html_url", "force_update", "force_after", "force_at",
// "server_time", "remaining_seconds", "grace_days", "released_at",
// "min_supported", "current_version".
#include "common/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tovra {

class GatewayClient;

// The record for the installed version `current`; none when there is
// neither a newer version nor a forced update. A failure of the gateway or of
// reading its answer gives none too, after one warning in the client's log.
QCoro::Task<std::optional<Json>> checkForUpdate(GatewayClient& client, QString current);

// The record made from the data of the gateway's answer.
std::optional<Json> checkForUpdateFromGateway(const Json& data, const QString& current);

} // namespace tovra
