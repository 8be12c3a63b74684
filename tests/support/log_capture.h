// Collects the log lines of the core link while it lives, or with
// `warnings` every warning Qt and QML print (a scene that loads and paints
// cleanly leaves none).
#pragma once

#include <QStringList>
#include <QtGlobal>

#include <cstring>

namespace tovra::test {

class LogCapture {
public:
    enum class What { coreLink, warnings };

    explicit LogCapture(What what = What::coreLink) : what_(what)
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
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        LogCapture* capture = current();
        if (!capture)
            return;
        const bool wanted = capture->what_ == What::warnings
                                ? type != QtDebugMsg && type != QtInfoMsg
                                : context.category && std::strcmp(context.category, "tovra.core") == 0;
        if (wanted)
            capture->lines.append(message);
    }
    What what_;
    QtMessageHandler previous_ = nullptr;
};

} // namespace tovra::test
