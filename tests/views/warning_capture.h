// Collects the warnings Qt and QML print while it lives, so a test can show
// a scene loaded and painted cleanly.
#pragma once

#include <QStringList>
#include <QtGlobal>

namespace tovra::test {

class WarningCapture {
public:
    WarningCapture()
    {
        current() = this;
        previous_ = qInstallMessageHandler(&WarningCapture::handle);
    }
    ~WarningCapture()
    {
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    WarningCapture(const WarningCapture&) = delete;
    WarningCapture& operator=(const WarningCapture&) = delete;

    QStringList lines;

private:
    static WarningCapture*& current()
    {
        static WarningCapture* instance = nullptr;
        return instance;
    }
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        if (current() && type != QtDebugMsg && type != QtInfoMsg)
            current()->lines.append(message);
    }
    QtMessageHandler previous_ = nullptr;
};

} // namespace tovra::test
