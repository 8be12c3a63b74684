// The client's entry point. In this order, each step finished before the
// next:
//   1. the single-instance lock, before anything touches the home directory:
//      a second launch hands its link to the running client and ends with
//      exit code 0 (only then; any other lock failure is a start-up error);
//   2. the bridge library, the system version, the one-time state (settings
//      migration, preferences, database, profiles, catalogue);
//   3. the process-wide HTTP overrides;
//   4. the frame: one Material window around the shell, and the application
//      view, which attaches after the first frame.
// A failure in any step shows the start-up error screen instead, and the
// process stays up until it is closed; when even that screen cannot show,
// the error and its trace go to the error output and the exit code is 1.
#include "actions/detached_task.h"
#include "app_view/app_attach.h"
#include "app_view/app_startup.h"
#include "app_view/application_view.h"
#include "app_view/connectivity_source.h"
#include "app_view/init_error_details.h"
#include "common/app_path.h"
#include "common/print.h"
#include "gateway/http_overrides.h"
#include "models/log.h"
#include "platform/desktop/desktop_objects.h"
#include "platform/process/first_frame_report.h"
#include "platform/single_instance/app_link_server.h"
#include "platform/single_instance/link_manager.h"
#include "platform/single_instance/single_instance_lock.h"
#include "providers/app_state_cells.h"
#include "providers/global_state.h"
#include "providers/state_container.h"
#include "quor_api/quor_lib.h"

#include <QCoro/QCoroTask>
#include <QGuiApplication>
#include <QPalette>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;
using namespace tovra;

namespace {

// The start-up error screen; the process stays up until it is closed.
int showInitError(QGuiApplication& app, InitErrorDetails* details)
{
    details->setParent(&app);
    QQmlApplicationEngine engine;
    engine.setInitialProperties({{u"details"_s, QVariant::fromValue<QObject*>(details)}});
    engine.load(QUrl(u"qrc:/tovra/app/InitErrorScreen.qml"_s));
    if (engine.rootObjects().isEmpty()) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(details->report()));
        return 1;
    }
    return app.exec();
}

Brightness platformBrightness()
{
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128 ? Brightness::dark : Brightness::light;
}

Locale platformLocale()
{
    const QLocale system = QLocale::system();
    Locale locale;
    locale.languageCode = QLocale::languageToCode(system.language());
    if (system.territory() != QLocale::AnyTerritory)
        locale.countryCode = QLocale::territoryToCode(system.territory());
    return locale;
}

// Log lines the client records are also echoed to the console.
void echoLog(StateContainer& cells, QObject* owner)
{
    cells.listen(logsProvider(), owner, [](const FixedList<Log>& logs) {
        const QList<Log> lines = logs.list();
        if (!lines.isEmpty())
            std::fprintf(stdout, "%s\n", qUtf8Printable(lines.last().payload));
        std::fflush(stdout);
    });
}

QCoro::Task<void> showWindow(QPointer<QQuickWindow> window)
{
    if (!window)
        throw std::runtime_error("the main window is gone");
    window->show();
    window->raise();
    window->requestActivate();
    co_return;
}

} // namespace

int main(int argc, char* argv[])
{
    // Embedded-browser pages load Qt WebEngine on first use, which needs GL contexts shared from the start.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(u"tovra"_s);
    QGuiApplication::setApplicationVersion(QStringLiteral(TOVRA_VERSION));
    QQuickStyle::setStyle(u"Material"_s);
    const QString startLink = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();

    platform::SingleInstanceLock* lock = platform::singleInstanceLock();
    const platform::SingleInstanceLock::Result locked = lock->acquire();
    if (locked.outcome == platform::SingleInstanceLock::Outcome::heldByOther) {
        if (!startLink.isEmpty())
            platform::forwardAppLink(platform::AppLinkServer::socketPathFor(lock->lockFilePath()), startLink);
        return 0;
    }
    if (locked.outcome == platform::SingleInstanceLock::Outcome::failed)
        return showInitError(app, new InitErrorDetails(locked.error, {}));

    platform::AppLinkServer linkServer(platform::AppLinkServer::socketPathFor(lock->lockFilePath()));
    QString listenError;
    if (!linkServer.listen(&listenError))
        qWarning().noquote() << "links of later launches are not received:" << listenError;
    QObject::connect(&linkServer, &platform::AppLinkServer::linkReceived, platform::linkManager(),
                     &platform::LinkManager::receive);
    if (!startLink.isEmpty())
        platform::linkManager()->receive(startLink);

    StartupData data;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QPointer<QQuickWindow> window;
    try {
        auto loading = quorLib().init();
        QCoro::waitFor(loading);
        const int version = systemVersion();
        auto initialising = initData(version, platformBrightness(), platformLocale());
        data = QCoro::waitFor(initialising);
        installHttpOverrides();
        engine = std::make_unique<QQmlApplicationEngine>();
        engine->load(QUrl(u"qrc:/tovra/app/Main.qml"_s));
        if (!engine->rootObjects().isEmpty())
            window = qobject_cast<QQuickWindow*>(engine->rootObjects().first());
        if (!window)
            throw std::runtime_error("the main window could not be built");
        QObject::connect(window, &QQuickWindow::frameSwapped, window, &platform::reportFirstFrame,
                         Qt::DirectConnection);
    } catch (...) {
        engine.reset();
        return showInitError(app, InitErrorDetails::of(std::current_exception()));
    }
    StateContainer& cells = *data.container;
    echoLog(cells, &app);

    ApplicationView view(cells);
    view.addCoreManager([&window] { return window && window->isActive(); });
    ConnectivitySource connectivity;
    QObject::connect(&connectivity, &ConnectivitySource::changed, &view, &ApplicationView::connectivityChanged);

    AttachHooks hooks = attachHooksFor(cells);
    hooks.installErrorHook = [&engine] {
        QObject::connect(engine.get(), &QQmlEngine::warnings, engine.get(), [](const QList<QQmlError>& errors) {
            for (const QQmlError& error : errors) {
                // Printed the toolkit's way, and into the log after the next
                // frame (the log must not change during one).
                qWarning().noquote() << error.toString();
                QTimer::singleShot(0, [text = error.toString()] {
                    commonPrint().log(u"exception: "_s + text + u" stack: "_s, LogLevel::warning);
                });
            }
        });
    };
    hooks.showWindow = [&window] { return showWindow(window); };
    window->show();

    // Closing the window ends the run in order (until the window's own
    // managers take this over).
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &view,
                     [&view] { runDetached(view.dispose(), u"dispose"_s); });

    // After the first frame: the attach, once.
    auto conn = std::make_shared<QMetaObject::Connection>();
    *conn = QObject::connect(
        window, &QQuickWindow::frameSwapped, &view,
        [&view, hooks, conn] {
            QObject::disconnect(*conn);
            QTimer::singleShot(0, &view, [&view, hooks] { runDetached(view.start(hooks), u"attach"_s); });
        },
        Qt::QueuedConnection);

    return app.exec();
}
