#pragma once
// The queue of transient messages the window shows in turn, each for 3 s.
// The view that shows them registers itself while it is mounted.

#include <QString>

#include <functional>
#include <optional>

namespace tovra::platform {

// An action offered beside a message ("Undo", "Open").
struct MessageAction {
    QString label;
    std::function<void()> onTriggered;
};

// What a message reports, which its icon and colour show. byText reads it
// from the words of a text the client fixes itself; a text that comes from
// elsewhere (a service's answer, an error) is given the kind of what
// happened, so that a refusal never looks like a success.
enum class MessageKind { byText, info, success, failure };

class StatusMessageQueue {
public:
    virtual ~StatusMessageQueue() = default;
    virtual void message(const QString& text, const std::optional<MessageAction>& action,
                         MessageKind kind = MessageKind::byText) = 0;
};

} // namespace tovra::platform
