#pragma once
// The demo's support chat: a page served over plain HTTP on 127.0.0.1, which
// the demo's client settings name, so the embedded browser loads it (a page
// of the stand-in gateway itself would need its test certificate trusted by
// the browser). "/" answers the page, anything else 404.
#include "loopback_pages.h"

#include <QObject>
#include <QString>

namespace tovra::fake {

class DemoSupportPage : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype maxRequestBytes = LoopbackPages::maxRequestBytes;

    explicit DemoSupportPage(QObject* parent = nullptr);

    // Listens on 127.0.0.1 (port 0: any free port).
    bool listen(quint16 port = 0);
    // "http://127.0.0.1:<port>/"
    QString url() const;

private:
    LoopbackPages* pages_;
};

} // namespace tovra::fake
