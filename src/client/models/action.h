#pragma once
// A request from the client to the core. A parameter record travels as the
// JSON text of its object, not as a nested object (see paramsData).
#include "common/record.h"
#include "enum/enum.h"

#include <QString>

namespace tovra {

struct Action {
    using Self = Action;
    static constexpr std::string_view recordName = "Action";

    ActionMethod method = ActionMethod::message;
    Json data; // null when the request has no argument
    QString id;

    bool operator==(const Action&) const = default;
    static constexpr auto fields() { return std::tuple{TOVRA_FIELD(method), TOVRA_FIELD(data), TOVRA_FIELD(id)}; }
};

// The `data` of a request whose argument is a parameter record: the record's
// JSON object encoded as one JSON text.
template <JsonRecord P>
Json paramsData(const P& params)
{
    return toJson(params).dump();
}

} // namespace tovra
