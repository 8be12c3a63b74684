#pragma once
// One transient message of the status queue, with an optional action button.
#include "common/duration_codec.h"
#include "common/record.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tovra {

using namespace Qt::StringLiterals;

// A button label and what pressing it runs. Two actions are equal when they
// have the same label and the same operation (the same object, not a copy of
// the code).
struct MessageAction {
    QString label;
    std::shared_ptr<const std::function<void()>> onPressed;

    bool operator==(const MessageAction&) const = default;
};

template <>
struct JsonCodec<MessageAction> {
    static QString show(const MessageAction& v) { return u"MessageAction(label: "_s + v.label + u')'; }
};

struct CommonMessage {
    using Self = CommonMessage;
    static constexpr std::string_view recordName = "CommonMessage";

    QString id;
    QString text;
    std::chrono::microseconds duration = std::chrono::seconds(3);
    std::optional<MessageAction> actionState;

    bool operator==(const CommonMessage&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(id), TOVRA_FIELD(text), TOVRA_FIELD(duration), TOVRA_FIELD(actionState)};
    }
};

} // namespace tovra
