// Collects the log lines of the core link while it lives.
#pragma once

#include <QStringList>
#include <QtGlobal>

#include <cstring>

namespace tovra::test {

class LogCapture {
public:
    LogCapture()
    {
        current() = this;
        previous_ = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines;
    int count(const QString& prefix) const
    {
        int n = 0;
        for (const auto& line : lines)
            n += line.startsWith(prefix) ? 1 : 0;
        return n;
    }

private:
    static LogCapture*& current()
    {
        static LogCapture* instance = nullptr;
        return instance;
    }
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        if (current() && context.category && std::strcmp(context.category, "tovra.core") == 0)
            current()->lines.append(message);
    }
    QtMessageHandler previous_ = nullptr;
};

} // namespace tovra::test
