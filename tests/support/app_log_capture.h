/*
 * Installs a log sink for the lifetime of an object and keeps each level and text in one static
 * list, which tests read through static methods.
 */
#pragma once
// The client's own log lines (commonPrint) while it lives.
#include "common/print.h"

#include <QList>
#include <QString>

#include <utility>

namespace tovra::test {

class AppLogCapture {
public:
    AppLogCapture() { setLogSink(&AppLogCapture::sink); }
    ~AppLogCapture()
    {
        // The sink is removed before the list is cleared, so the next capture starts empty.
        setLogSink(nullptr);
        lines().clear();
    }
    AppLogCapture(const AppLogCapture&) = delete;
    AppLogCapture& operator=(const AppLogCapture&) = delete;

    // Shared by all instances, since the sink is a plain function without an object; two captures
    // alive at once would mix.
    static QList<std::pair<LogLevel, QString>>& lines()
    {
        static QList<std::pair<LogLevel, QString>> captured;
        return captured;
    }
    // Whether a line holds `text`.
    static bool holds(const QString& text)
    {
        for (const auto& line : lines())
            if (line.second.contains(text))
                return true;
        return false;
    }

private:
    static void sink(LogLevel level, const QString& payload) { lines().append({level, payload}); }
};

} // namespace tovra::test
