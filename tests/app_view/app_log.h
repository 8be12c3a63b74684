#pragma once
// The app log as a test sees it: lines reach it only while the given state
// is attached, as they reach the logs cell of a running client.
#include "common/print.h"
#include "providers/global_state.h"

#include <QStringList>

namespace tovra::test {

class AppLog {
public:
    explicit AppLog(const GlobalState& state)
    {
        state_ = &state;
        lines_ = &lines;
        setLogSink([](LogLevel, const QString& payload) {
            if (state_->attached())
                lines_->append(payload);
        });
    }
    ~AppLog() { setLogSink(nullptr); }
    AppLog(const AppLog&) = delete;
    AppLog& operator=(const AppLog&) = delete;

    bool has(const QString& part) const
    {
        for (const QString& line : lines)
            if (line.contains(part))
                return true;
        return false;
    }

    QStringList lines;

private:
    static inline const GlobalState* state_ = nullptr;
    static inline QStringList* lines_ = nullptr;
};

} // namespace tovra::test
