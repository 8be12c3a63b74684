/*
 * Serves one fixed chat page through a loopback server whose handler needs nothing but the
 * request's target, so no state is kept between requests.
 */
#include "support_page.h"

#include "loopback_pages.h"

namespace tovra::fake {

namespace {

const QByteArray page = R"(<!doctype html>
<html lang="zh-CN">
<head><meta charset="utf-8"><title>tovra 在线客服</title>
<style>
body { font-family: sans-serif; margin: 0; padding: 24px; color: #1f2933; background: #f7f9fb; }
.bubble { max-width: 420px; padding: 12px 16px; border-radius: 14px; background: #fff; box-shadow: 0 1px 3px #0002; }
</style></head>
<body>
<div class="bubble">您好，这里是 tovra 演示客服。演示环境中的消息不会发送给任何人。<br>
Hello, this is the tovra demo's support chat. Nothing typed here leaves the machine.</div>
</body>
</html>
)";

} // namespace

DemoSupportPage::DemoSupportPage(QObject* parent)
    : QObject(parent), pages_(new LoopbackPages(
                           [](const GatewayLogEntry& request) {
                               // The whole target is compared, query included, so "/?a=1" gets the
                               // 404 too.
                               return request.target == "/" ? PageAnswer{"200 OK", "text/html; charset=utf-8", page}
                                                            : PageAnswer::notFound();
                           },
                           this))
{}

// With port 0 the port is chosen here, so url() is to be read only after this has succeeded.
bool DemoSupportPage::listen(quint16 port) { return pages_->listen(port); }

QString DemoSupportPage::url() const { return pages_->url(); }

} // namespace tovra::fake
