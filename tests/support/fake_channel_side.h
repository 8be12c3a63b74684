#pragma once
// A side of a method channel for tests: records the calls it gets and
// answers as told, after an optional delay (a slow native side).
#include "platform/channels/method_channel.h"

#include <QList>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <functional>

namespace tovra::test {

class FakeChannelSide final : public platform::MethodCallHandler {
public:
    QCoro::Task<std::optional<QVariant>> onMethodCall(platform::MethodCall call) override
    {
        calls.append(call);
        ++running;
        maxRunning = std::max(maxRunning, running);
        if (delay.count() > 0)
            co_await QCoro::sleepFor(delay);
        --running;
        ++finished;
        if (answer)
            co_return answer(call); // may throw, as a failing side does
        co_return std::nullopt;
    }

    QStringList methods() const
    {
        QStringList out;
        for (const auto& c : calls)
            out << c.method;
        return out;
    }

    QList<platform::MethodCall> calls;
    std::function<std::optional<QVariant>(const platform::MethodCall&)> answer;
    std::chrono::milliseconds delay{0};
    int running = 0;
    int maxRunning = 0;
    int finished = 0;
};

} // namespace tovra::test
