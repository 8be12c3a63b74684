#include "client_run.h"

#include "shell_navigator.h"

#include "actions/detached_task.h"
#include "app_view/app_attach.h"
#include "app_view/app_startup.h"
#include "app_view/application_view.h"
#include "app_view/connectivity_source.h"
#include "app_view/init_error_details.h"
#include "app_view/permissions.h"
#include "common/heap_release.h"
#include "common/print.h"
#include "common/traced_error.h"
#include "common/wait_for_task.h"
#include "gateway/gateway_client.h"
#include "gateway/http_overrides.h"
#include "l10n/locale_resolution.h"
#include "managers/app_state_manager.h"
#include "managers/connectivity_manager.h"
#include "managers/core_manager.h"
#include "managers/hot_key_manager.h"
#include "managers/proxy_manager.h"
#include "managers/system_tray.h"
#include "managers/theme_manager.h"
#include "managers/window_manager.h"
#include "models/log.h"
#include "pages/tovra/account/tovra_session_store.h"
#include "pages/tovra/account/tovra_shell_services.h"
#include "pages/tovra/brand/shell_locale.h"
#include "pages/tovra/brand/shell_theme_bridge.h"
#include "pages/tovra/settings/page/settings_platform.h"
#include "pages/tovra/shell/shell_run_services.h"
#include "platform/protected_storage/data_protection.h"
#include "preferences/preferences.h"
#include "platform/autostart/auto_launch.h"
#include "platform/channels/channel_system_proxy.h"
#include "platform/channels/native_plugins.h"
#include "platform/channels/window_ext_manager.h"
#include "platform/desktop/colour_source.h"
#include "platform/desktop/desktop_objects.h"
#include "platform/desktop/frame_hook.h"
#include "platform/desktop/url_launcher.h"
#include "platform/hotkeys/hot_key_facility.h"
#include "platform/main_window/quick_main_window.h"
#include "platform/main_window/render.h"
#include "platform/process/first_frame_report.h"
#include "platform/single_instance/app_link_server.h"
#include "platform/single_instance/link_manager.h"
#include "platform/single_instance/single_instance_lock.h"
#include "platform/url_scheme/protocol.h"
#include "providers/app_state_cells.h"
#include "providers/global_state.h"
#include "providers/settings_cells.h"
#include "providers/state_container.h"
#include "quor_api/quor_lib.h"
#include "views/dialog_host.h"
#include "views/frame_services.h"
#include "views/status_manager.h"
#include "views/window_header_controls.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QIcon>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(Tovra_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Tovra_PagesPlugin)

using namespace Qt::StringLiterals;

namespace tovra {

namespace {

// Log lines the client records are also echoed to the console.
void echoLog(StateContainer& cells, QObject* owner)
{
    cells.listen(logsProvider(), owner, [](const FixedList<Log>& logs) {
        if (logs.size() > 0)
            std::fprintf(stdout, "%s\n", qUtf8Printable(logs[logs.size() - 1].payload));
        std::fflush(stdout);
    });
}

// Errors the QML engine reports: printed the toolkit's way, and into the
// log after the next frame (the log must not change during one).
void installErrorHook(QQmlEngine* engine)
{
    QObject::connect(engine, &QQmlEngine::warnings, engine, [](const QList<QQmlError>& errors) {
        for (const QQmlError& error : errors) {
            qWarning().noquote() << error.toString();
            QTimer::singleShot(0, [text = error.toString()] {
                commonPrint().log(u"exception: "_s + text + u" stack: "_s, LogLevel::warning);
            });
        }
    });
}

// A change of the autostart setting, applied; a key store that cannot be
// written leaves the setting as the user left it, with a warning.
void applyAutoLaunch(bool enabled)
{
    platform::AutoLaunch* launch = platform::autoLaunch();
    if (!launch)
        return;
    try {
        launch->updateStatus(enabled);
    } catch (...) {
        commonPrint().log(u"updateAutoLaunch: "_s + errorText(std::current_exception()), LogLevel::warning);
    }
}

platform::WindowPlacement placementOf(const WindowProps& props)
{
    return {props.width, props.height, props.top, props.left};
}

} // namespace

ClientRun::ClientRun(QApplication& app, QObject* parent) : QObject(parent), app_(app)
{
    // Again, for a caller that made its application without: the paths take
    // the name, the first QML engine the style.
    prepareApplication();
    // The application's picture: every window of the run and the tray show
    // it.
    QGuiApplication::setWindowIcon(QIcon(u":/assets/images/icon.png"_s));
}

ClientRun::~ClientRun()
{
    // The title bar lets go of its controls, then the managers go (they
    // hold the window, its rendering and the cells), then the window, then
    // the state they all read.
    if (window_) {
        window_->setProperty("headerControls", QVariant::fromValue<QObject*>(nullptr));
        window_->setProperty("theme", QVariant::fromValue<QObject*>(nullptr));
    }
    view_.reset();
    navigator_.reset();
    mainWindow_.reset();
    render_.reset();
    engine_.reset();
    shellServices_.reset();
    sessions_.reset();
    shellTheme_.reset();
    shellLocale_.reset();
    if (platform::desktopObjects().proxy() == systemProxy_.get())
        platform::desktopObjects().setProxy(nullptr);
    systemProxy_.reset();
    plugins_.reset();
    errorEngine_.reset();
    if (data_ && globalState().container() == data_->container.get()) {
        globalState().setContainer(nullptr);
        globalState().setUrlLauncher(nullptr);
    }
    data_.reset();
}

void ClientRun::prepareApplication()
{
    // Before the render, GL and worker threads make their arenas.
    mapLargeBlocksApart();
    // Embedded-browser pages load the browser engine on first use, which
    // needs GL contexts shared from before the application object.
    if (!QCoreApplication::instance())
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QCoreApplication::setApplicationName(u"tovra"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(TOVRA_VERSION));
    QQuickStyle::setStyle(u"Material"_s);
}

std::optional<int> ClientRun::start(const ClientRunOptions& options)
{
    if (started_)
        return std::nullopt;
    started_ = true;

    platform::SingleInstanceLock* lock = platform::singleInstanceLock();
    const platform::SingleInstanceLock::Result locked = lock->acquire();
    if (locked.outcome == platform::SingleInstanceLock::Outcome::heldByOther) {
        if (!options.startLink.isEmpty())
            platform::forwardAppLink(platform::AppLinkServer::socketPathFor(lock->lockFilePath()), options.startLink);
        return 0;
    }
    if (locked.outcome == platform::SingleInstanceLock::Outcome::failed)
        // The lock reports its failure as a text: the trace is of where
        // start-up met it.
        return showInitError(new InitErrorDetails(locked.error, CallTrace::here().text()));

    linkServer_ =
        std::make_unique<platform::AppLinkServer>(platform::AppLinkServer::socketPathFor(lock->lockFilePath()));
    QString listenError;
    if (!linkServer_->listen(&listenError))
        qWarning().noquote() << "links of later launches are not received:" << listenError;
    connect(linkServer_.get(), &platform::AppLinkServer::linkReceived, platform::linkManager(),
            &platform::LinkManager::receive);
    if (!options.startLink.isEmpty())
        platform::linkManager()->receive(options.startLink);

    return startWindow();
}

std::optional<int> ClientRun::startWindow()
{
    try {
        // Waited so that a failure comes out as the exception it is (the
        // library's own wait never returns from a task that throws). Once
        // per process: a start-up tried again finds the bridge ready.
        if (!bridgeReady_) {
            waitForTask(quorLib().init());
            bridgeReady_ = true;
        }
        const int version = systemVersion();
        data_ =
            std::make_unique<StartupData>(waitForTask(initData(version, platform::qtColourSource(), systemLocale())));
        // The window: the URL schemes first (a key store that cannot be
        // written ends start-up here), then the frame, placed and shown.
        platform::protocol()->registerScheme(u"tovra"_s);
        platform::protocol()->registerScheme(u"tovrameta"_s);
        loadFrame();
        waitForTask(mainWindow_->init(placementOf(data_->container->read(windowSettingProvider()))));
        installHttpOverrides();
    } catch (...) {
        navigator_.reset();
        mainWindow_.reset();
        render_.reset();
        engine_.reset();
        return showInitError(InitErrorDetails::of(std::current_exception()));
    }
    buildView();
    return std::nullopt;
}

void ClientRun::loadFrame()
{
    // Addresses the client hands on (links in notices and settings, a
    // payment page opened outside, the update's page) go to the desktop's
    // browser; the shell may open one as soon as it starts.
    globalState().setUrlLauncher(&platform::qtUrlLauncher());

    // The shell starts its work as soon as the frame is built: its services,
    // its locale and its theme first.
    StateContainer& cells = *data_->container;
    shellLocale_ = std::make_unique<pages::brand::ShellLocale>(cells, systemPreferredLocales());
    shellTheme_ = std::make_unique<pages::brand::ShellThemeBridge>(globalState());
    sessions_ = std::make_unique<pages::account::TovraSessionStore>(preferencesStore(), platform::dataProtection(),
                                                                    gatewayClient());
    shellServices_ =
        std::make_unique<pages::account::TovraShellServices>(gatewayClient(), *sessions_, frame::runFrame());
    pages::shell::connectToRun(*shellServices_, cells);
    pages::settings::setLiveAutoLaunch([](bool wanted) {
        platform::AutoLaunch* launch = platform::autoLaunch();
        return launch && launch->updateStatus(wanted);
    });

    engine_ = std::make_unique<QQmlApplicationEngine>();
    provideSingleton(*engine_, *shellLocale_);
    provideSingleton(*engine_, *shellTheme_);
    provideSingleton(*engine_, *shellServices_);
    // The pages' module lies under its own resource prefix.
    engine_->addImportPath(u"qrc:/"_s);
    engine_->load(QUrl(u"qrc:/tovra/app/Main.qml"_s));
    if (!engine_->rootObjects().isEmpty())
        window_ = qobject_cast<QQuickWindow*>(engine_->rootObjects().first());
    if (!window_)
        throw TracedRuntimeError("the main window could not be built");
    render_ = std::make_unique<platform::Render>(window_);
    mainWindow_ = std::make_unique<platform::QuickMainWindow>(window_, *render_);
    auto* shell = window_->findChild<QQuickItem*>(u"TovraShell"_s);
    navigator_ = std::make_unique<ShellNavigator>(shell);
    // The render warm-up waits for the attach: its frames would hold this
    // thread, which the attach needs, each while a drawing routine compiles.
    if (shell)
        shell->setProperty("warmUpHeld", true);

    // Start-up measurements read the first frame's time (on the render
    // thread, as it happens; only the first call counts).
    connect(window_, &QQuickWindow::frameSwapped, window_, &platform::reportFirstFrame, Qt::DirectConnection);

    // After the first frame: the attach, once. Connected before the window
    // shows, so the first frame cannot pass unseen. Several frames can be
    // queued before the first of them reaches this thread, and the attach
    // (which starts the core) must not run twice.
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(
        window_, &QQuickWindow::frameSwapped, this,
        [this, once] {
            QObject::disconnect(*once);
            firstFrameSeen_ = true;
            maybeAttach();
        },
        Qt::QueuedConnection);
}

void ClientRun::buildView()
{
    StateContainer& cells = *data_->container;
    echoLog(cells, this);

    // The native ends of the channels and the system proxy over them.
    plugins_ = std::make_unique<platform::NativePlugins>();
    systemProxy_ = std::make_unique<platform::ChannelSystemProxy>();
    platform::desktopObjects().setProxy(systemProxy_.get());

    // The manager chain, from the outside in. The environment manager has
    // nothing to do here and the status manager is the frame's toast layer
    // (StatusManager in Main.qml), so the chain held here starts at the
    // theme. The parts of the chain the first frame does not need follow it
    // (addDesktopManagers).
    view_ = std::make_unique<ApplicationView>(cells);
    // Without a mounted navigator there is nothing the client could show:
    // the view's start ends the run then.
    view_->setNavigatorMounted([navigator = navigator_.get()] { return navigator && navigator->mounted(); });
    view_->followAppearance(systemPreferredLocales());
    platform::Render& render = *render_;
    auto* theme = new ThemeManager(cells);
    theme->followView(window_);
    view_->addManager(theme);
    window_->setProperty("theme", QVariant::fromValue<QObject*>(theme));
    view_->addManager(new WindowManager(cells, *mainWindow_, render, platform::windowExtManager(), &applyAutoLaunch));
    auto permissions = std::make_shared<Permissions>(cells);
    view_->addManager(new AppStateManager(
        cells, render, platform::qtFrameHook(), [permissions] { permissions->check(); }, window_));
    QPointer<QQuickWindow> window = window_;
    view_->addCoreManager([window] { return window && window->isActive(); });
    auto* header = new WindowHeaderControls(cells, window_, platform::windowExtManager());
    view_->addManager(header);
    window_->setProperty("headerControls", QVariant::fromValue<QObject*>(header));

    // Closing the last window ends the run in order; hiding to the tray
    // does not.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    ApplicationView* view = view_.get();
    connect(&app_, &QGuiApplication::lastWindowClosed, view_.get(),
            [view] { runDetached(view->dispose(), u"dispose"_s); });
    maybeAttach();
}

void ClientRun::addDesktopManagers()
{
    // The managers the first frame does not show anything of, in their chain
    // order: each costs start-up time (the tray icon, the hot keys' grabs on
    // the display, the system proxy's first record in the key store, the
    // network information's back end) that the window need not wait for.
    StateContainer& cells = *data_->container;
    platform::Render& render = *render_;
    auto* trayManager = new TrayManager(cells, [&render] { render.active(); });
    tray_ = trayManager->tray();
    view_->addManager(trayManager);
    view_->addManager(new HotKeyManager(cells, platform::hotKeyFacility()));
    view_->addManager(new ProxyManager(cells));
    ApplicationView* view = view_.get();
    auto* connectivity =
        new ConnectivityManager(cells, [view](const QStringList& kinds) { view->connectivityChanged(kinds); });
    view_->addManager(connectivity);
    auto* source = new ConnectivitySource(connectivity);
    connect(source, &ConnectivitySource::changed, connectivity, &ConnectivityManager::connectivityChanged);
}

void ClientRun::maybeAttach()
{
    // Both the first frame and the view are needed, in whichever order they
    // come.
    if (!firstFrameSeen_ || !view_ || attachScheduled_)
        return;
    attachScheduled_ = true;
    afterFirstFrame();
}

void ClientRun::afterFirstFrame()
{
    // The rest of the chain, before the attach that updates the tray.
    addDesktopManagers();
    AttachHooks hooks = attachHooksFor(*data_->container);
    QQmlEngine* engine = engine_.get();
    hooks.installErrorHook = [engine] { installErrorHook(engine); };
    QPointer self{this};
    QTimer::singleShot(0, this, [self, hooks] {
        if (!self || !self->view_)
            return;
        runDetached(
            [](QPointer<ClientRun> run, ApplicationView* view, AttachHooks hooks) -> QCoro::Task<void> {
                auto starting = view->start(std::move(hooks));
                co_await starting;
                if (!run)
                    co_return;
                if (QQuickItem* shell = run->window_ ? run->window_->findChild<QQuickItem*>(u"TovraShell"_s) : nullptr)
                    shell->setProperty("warmUpHeld", false);
                run->attached_ = true;
                Q_EMIT run->attached();
            }(self, self->view_.get(), hooks),
            u"attach"_s);
    });
}

void ClientRun::retryStart()
{
    // The screen's button asked, from inside its engine: the screen goes once
    // the click is over, and start-up runs again from the one-time state.
    QTimer::singleShot(0, this, [this] {
        if (!errorDetails_ || !errorDetails_->canRetry())
            return;
        errorEngine_.release()->deleteLater();
        errorDetails_->deleteLater();
        errorDetails_ = nullptr;
        if (const std::optional<int> code = startWindow())
            QCoreApplication::exit(*code);
    });
}

std::optional<int> ClientRun::showInitError(InitErrorDetails* details)
{
    details->setParent(this);
    errorDetails_ = details;
    connect(details, &InitErrorDetails::retryRequested, this, &ClientRun::retryStart);
    errorEngine_ = std::make_unique<QQmlApplicationEngine>();
    errorEngine_->setInitialProperties({{u"details"_s, QVariant::fromValue<QObject*>(details)}});
    errorEngine_->load(QUrl(u"qrc:/tovra/app/InitErrorScreen.qml"_s));
    if (errorEngine_->rootObjects().isEmpty()) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(details->report()));
        return 1;
    }
    return std::nullopt;
}

StateContainer* ClientRun::cells() const { return data_ && !errorDetails_ ? data_->container.get() : nullptr; }

QQuickWindow* ClientRun::window() const { return window_; }

SystemTray* ClientRun::tray() const { return tray_; }

StatusManagerState* ClientRun::toasts() const
{
    return window_ ? dynamic_cast<StatusManagerState*>(globalState().statusQueue()) : nullptr;
}

DialogHost* ClientRun::dialogs() const
{
    return window_ ? dynamic_cast<DialogHost*>(globalState().dialogPresenter()) : nullptr;
}

QString ClientRun::initError() const { return errorDetails_ ? errorDetails_->error() : QString(); }

} // namespace tovra
