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

class StatusMessageQueue {
public:
    virtual ~StatusMessageQueue() = default;
    virtual void message(const QString& text, const std::optional<MessageAction>& action) = 0;
};

} // namespace tovra::platform
