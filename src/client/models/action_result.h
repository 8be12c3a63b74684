#pragma once
// A reply of the core. A reply with the empty id carries an event (CoreEvent)
// as its data.
#include "common/record.h"
#include "enum/enum.h"
#include "models/result.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tovra {

struct ActionResult {
    using Self = ActionResult;
    static constexpr std::string_view recordName = "ActionResult";

    ActionMethod method = ActionMethod::message;
    Json data;
    std::optional<QString> id;
    ResultType code = ResultType::success;
    // The data as JSON text, for a reply whose operation reads it straight
    // into records (see readCoreMessage); `data` is then null. Not part of
    // the JSON form.
    QByteArray rawData;

    bool operator==(const ActionResult&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(method).required(), TOVRA_FIELD(data), TOVRA_FIELD(id), TOVRA_FIELD(code)};
    }

    // Success holds the data; an error's message is the data's text form (a
    // text as it is, "null" for no data, other values as JSON text).
    Result<Json> toResult() const;
};

} // namespace tovra
