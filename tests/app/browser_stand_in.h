#pragma once
// The desktop's browser for the web schemes while it lives: what the client
// asked it to open, in order; nothing leaves the test.
#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>

namespace tovra::test {

class BrowserStandIn : public QObject {
    Q_OBJECT
public:
    BrowserStandIn()
    {
        for (const char* scheme : {"http", "https"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~BrowserStandIn() override
    {
        for (const char* scheme : {"http", "https"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl& url) { opened.append(url); }
};

} // namespace tovra::test
