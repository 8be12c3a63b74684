/*
 * Answers a checkout as a payment provider would, from the orders of the one store it is given.
 * listen() opens the port and hands the resulting address to the store; from then on requests
 * reach answer(), which looks the order up in the store again and keeps nothing between requests.
 * Paying takes plain links: /pay shows the button, /pay/confirm completes the order and redirects
 * to /payment/return. The endless, hostile and download paths answer fixed content and need no
 * order.
 */
#include "payment_page.h"

#include <QUrl>

namespace tovra::fake {

namespace {

// Escapes before encoding: "<script>" becomes "&lt;script&gt;", so echoed text stays text in the
// page.
QByteArray escaped(const QString& text) { return text.toHtmlEscaped().toUtf8(); }

// Title and content go in as they stand, so callers pass text from an order or a request through
// escaped() first.
QByteArray page(const QByteArray& title, const QByteArray& content)
{
    return R"(<!doctype html>
<html lang="zh-CN">
<head><meta charset="utf-8"><title>)"
           + title + R"(</title>
<style>
body { font-family: sans-serif; margin: 0; padding: 32px; color: #1f2933; background: #f4f7fb; }
.card { max-width: 420px; margin: 0 auto; padding: 24px; border-radius: 16px; background: #fff; box-shadow: 0 2px 8px #0002; }
.amount { font-size: 32px; font-weight: 800; margin: 12px 0 20px; }
.pay { display: block; text-align: center; padding: 14px; border-radius: 12px; background: #1677ff; color: #fff;
       font-size: 18px; font-weight: 700; text-decoration: none; }
.muted { color: #7b8794; font-size: 13px; }
</style></head>
<body><div class="card">)"
           + content + "</div></body>\n</html>\n";
}

// Takes cents and shows yuan with two decimals: 2520 gives "¥25.20".
QByteArray money(double cents) { return "¥" + QByteArray::number(cents / 100.0, 'f', 2); }

} // namespace

DemoPaymentPage::DemoPaymentPage(FakeStore& store, QObject* parent)
    : QObject(parent), store_(store),
      pages_(new LoopbackPages([this](const GatewayLogEntry& request) { return answer(request); }, this))
{}

bool DemoPaymentPage::listen(quint16 port)
{
    // Listening comes first because with port 0 the address is known only afterwards; on failure
    // the store's payment page is left as it was.
    if (!pages_->listen(port))
        return false;
    store_.setPaymentPage(pages_->url());
    return true;
}

PageAnswer DemoPaymentPage::answer(const GatewayLogEntry& request)
{
    const QByteArray path = request.path();
    // An absent trade_no becomes an empty string and is looked up like any other.
    const QString tradeNo = QString::fromUtf8(request.query("trade_no").value_or(QByteArray()));
    const std::optional<FakeOrder> order = store_.order(tradeNo);
    if (path == "/pay") {
        if (!order)
            return PageAnswer{"404 Not Found", "text/html; charset=utf-8",
                              page("订单不存在", "<h2>订单不存在</h2><p class=\"muted\">请回到客户端重新下单。</p>")};
        // Only status "0" gets the pay button; any other, such as the "3" of a completed order,
        // gets a notice instead.
        if (order->status != u"0")
            return PageAnswer{
                "200 OK", "text/html; charset=utf-8",
                page("订单已处理", "<h2>订单已处理</h2><p class=\"muted\">订单号 " + escaped(order->tradeNo) + "</p>")};
        // Percent-encoding keeps the trade number one query value and leaves no character special
        // to HTML, so the link needs no escaped().
        const QByteArray confirm = "pay/confirm?trade_no=" + QUrl::toPercentEncoding(order->tradeNo);
        return PageAnswer{
            "200 OK", "text/html; charset=utf-8",
            page("tovra 演示收银台", "<h2>tovra 演示收银台</h2><p>" + escaped(order->planName)
                                         + "</p><p class=\"muted\">订单号 " + escaped(order->tradeNo)
                                         + "</p><div class=\"amount\">" + money(order->totalAmount)
                                         + "</div><a id=\"payButton\" class=\"pay\" href=\"/" + confirm
                                         + "\">确认支付</a><p class=\"muted\">演示环境：不会产生任何真实扣款。</p>")};
    }
    if (path == "/pay/confirm") {
        if (!order)
            return PageAnswer::notFound();
        // Completed before the redirect, so the store already shows the order paid when the
        // browser asks for the return page.
        store_.complete(order->tradeNo);
        // Only ever back to the provider's own return page.
        return PageAnswer::redirect("/payment/return?trade_no=" + QUrl::toPercentEncoding(order->tradeNo));
    }
    // Echoes the request's own trade_no without needing an order, hence escaped().
    if (path == "/payment/return")
        return PageAnswer{"200 OK", "text/html; charset=utf-8",
                          page("支付完成", "<h2>支付完成</h2><p class=\"muted\">订单号 " + escaped(tradeNo)
                                               + "</p><p>正在返回客户端……</p>")};
    // The last two values are no extra headers and endless = true; the body stops without closing
    // tags.
    if (path == "/pay/endless")
        return PageAnswer{
            "200 OK", "text/html; charset=utf-8", "<!doctype html><html><body><p>正在连接支付通道", {}, true};
    // The links can be clicked by id; the script makes its own attempts at 50, 100 and 150 ms,
    // leaving 550 ms before the title changes.
    if (path == "/pay/hostile")
        return PageAnswer{"200 OK", "text/html; charset=utf-8", page("tovra 演示收银台", R"(<h2>请稍候</h2>
<a id="file" href="file:///etc/passwd">file</a>
<a id="script" href="javascript:document.title='script ran'">script</a>
<a id="scheme" href="tovra://install-config?url=http%3A%2F%2F127.0.0.1%2Fx">scheme</a>
<a id="download" href="/pay/download">download</a>
<script>
setTimeout(function () { location.href = "file:///etc/passwd"; }, 50);
setTimeout(function () { location.href = "tovrameta://install-config?url=x"; }, 100);
setTimeout(function () { location.href = "/pay/download"; }, 150);
// Said once every attempt above has had its time; a page that was left never says it.
setTimeout(function () { document.title = "tried"; }, 700);
</script>)")};
    // The attachment header makes this a download rather than a page; the body is 4096 letters x
    // whatever the file name says.
    if (path == "/pay/download")
        return PageAnswer{"200 OK",
                          "application/octet-stream",
                          QByteArray(4096, 'x'),
                          {{"Content-Disposition", "attachment; filename=\"setup.exe\""}}};
    return PageAnswer::notFound();
}

} // namespace tovra::fake
