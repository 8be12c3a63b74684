#pragma once
// The demo's payment provider, on 127.0.0.1 over plain HTTP, for the orders
// of one FakeStore (set as the store's payment page):
//   "pay?trade_no=T"            the order and a "确认支付" button (id payButton);
//   "pay/confirm?trade_no=T"    marks the order paid and moves on to
//   "payment/return?trade_no=T" the provider's return page;
//   "pay/endless"               a page that never finishes loading;
//   "pay/hostile"               a page that tries to leave for a local file,
//                               a script address, another application's
//                               scheme and a download, and sets its title to
//                               "tried" once every attempt has had its time.
// closedLoopbackUrl() gives an address nobody answers.
#include "fake_store.h"
#include "loopback_pages.h"

#include <QObject>
#include <QString>

namespace tovra::fake {

class DemoPaymentPage : public QObject {
public:
    // `store` must outlive the page.
    explicit DemoPaymentPage(FakeStore& store, QObject* parent = nullptr);

    bool listen(quint16 port = 0);
    // "http://127.0.0.1:<port>/"
    QString url() const { return pages_->url(); }

private:
    PageAnswer answer(const GatewayLogEntry& request);

    FakeStore& store_;
    LoopbackPages* pages_;
};

} // namespace tovra::fake
