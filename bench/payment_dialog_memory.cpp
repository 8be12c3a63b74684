// The payment dialog with the embedded browser opened on a loopback payment
// page and closed ten times in one run: resident memory after the tenth
// close beside that after the first (this process and the browser's
// processes together), which should stay within 1.1 times.
#include "pages/common/shell_theme_provided.h"
#include "pages/tovra/brand/shell_locale.h"
#include "pages/tovra/checkout/payment_web_dialog_state.h"
#include "support/dialog_host_scene.h"
#include "support/loopback_http_server.h"
#include "support/quick_items.h"
#include "support/test_locale_cell.h"
#include "support/wait_until.h"
#include "views/qml_singleton.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include <unistd.h>

using namespace tovra;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

// A process's resident set in MiB, 0 when it is gone.
double residentMiB(const QString& pid)
{
    QFile statm(u"/proc/"_s + pid + u"/statm"_s);
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// The resident sets of this process and of the browser's processes below
// it, in MiB.
double residentMiB()
{
    QHash<QString, QStringList> children;
    for (const QString& pid : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        QFile stat(u"/proc/"_s + pid + u"/stat"_s);
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // The parent is the second field after the name, which ends at the last ")".
        const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 1)
            children[QString::fromLatin1(rest[1])].append(pid);
    }
    double total = 0;
    QStringList pending{QString::number(::getpid())};
    while (!pending.isEmpty()) {
        const QString pid = pending.takeLast();
        total += residentMiB(pid);
        pending.append(children.value(pid));
    }
    return total;
}

// Opens the dialog on the page, waits for it to load, closes it and waits
// until it is gone.
bool openAndClose(QQmlEngine& engine, const QString& address)
{
    GatewayOrder order;
    order.tradeNo = u"T123"_s;
    order.planName = u"季付套餐"_s;
    order.totalAmount = 5800;
    auto payment = std::make_unique<pages::checkout::PaymentWebDialogState>(
        order, address, []() -> QCoro::Task<bool> { co_return false; });
    DialogHostScene scene;
    if (scene.make(engine))
        return false;
    QQuickWindow* window = scene.window();
    scene.open(QUrl(u"qrc:/Tovra/Pages/Checkout/PaymentWebDialog.qml"_s),
               {{u"payment"_s, QVariant::fromValue(payment.get())}});
    const auto part = [&](const char* name) { return findItem(window->contentItem(), QString::fromLatin1(name)); };
    if (!waitUntil([&] { return part("paymentClose") != nullptr && payment->progress() == 100; },
                   std::chrono::seconds(60)))
        return false;
    QMetaObject::invokeMethod(part("paymentClose"), "clicked");
    if (!waitUntil([&] { return scene.closed() && part("paymentHeader") == nullptr; }))
        return false;
    scene.reset();
    payment.reset();
    // Let deferred deletes and the browser's own clean-up run.
    waitUntil([] { return false; }, std::chrono::milliseconds(500));
    return true;
}

void OpenAndCloseTenTimes(benchmark::State& state)
{
    StateContainer cells;
    pages::brand::ShellLocale locale{cells, testLocaleCell()};
    LoopbackHttpServer server;
    server.answer("/pay",
                  {200, "<html><body><h1>收银台</h1><p>订单 T123 · ¥58</p><button>确认支付</button></body></html>",
                   "text/html; charset=utf-8"});
    const QString address = server.url(u"/pay?order=T123"_s);
    for (auto _ : state) {
        QQmlEngine engine;
        provideSingleton(engine, locale);
        provideShellTheme(engine);
        engine.addImportPath(u"qrc:/"_s);
        double first = 0;
        double last = 0;
        for (int i = 1; i <= 10; ++i) {
            if (!openAndClose(engine, address)) {
                state.SkipWithError("the payment dialog did not open and close");
                return;
            }
            const double now = residentMiB();
            if (i == 1)
                first = now;
            last = now;
        }
        state.counters["rss_after_first_MiB"] = first;
        state.counters["rss_after_tenth_MiB"] = last;
        state.counters["ratio"] = first > 0 ? last / first : 0;
    }
}

BENCHMARK(OpenAndCloseTenTimes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

// As the client: contexts shared before the application object, so the
// browser can be loaded later from QML; its sandbox is off only as root.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (::geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        std::fprintf(stderr, "running as root: the browser's sandbox is off (QTWEBENGINE_DISABLE_SANDBOX=1)\n");
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
