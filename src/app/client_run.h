#pragma once
// One run of the client in this process, from the single-instance lock to the
// window and the managers around it. In this order, each step finished
// before the next:
//   1. the single-instance lock, before anything touches the home directory:
//      a second launch hands its link to the running client and ends with
//      exit code 0 (only then; any other lock failure is a start-up error);
//   2. the bridge library, the system version, the one-time state (settings
//      migration, preferences, database, profiles, catalogue);
//   3. the window: the URL schemes registered, the frame loaded, placed from
//      the saved geometry and shown;
//   4. the process-wide HTTP overrides;
//   5. the application view and the managers the first frame needs (theme,
//      window, app state, core, title bar); after the first frame, the rest
//      of the chain (tray, hot keys, system proxy, connectivity), then the
//      attach.
// A failure in steps 1 to 4 shows the start-up error screen instead, and the
// process stays up until it is closed. Where the failure can pass on its own
// (another program holding the database locked), the screen's Retry runs
// steps 2 to 5 again.
//
// The entry point, and anything else that wants the whole client in a
// process (the screenshot harness), does:
//
//   ClientRun::prepareApplication();
//   QApplication app(argc, argv);   // the tray needs widgets
//   ClientRun run(app);
//   if (auto code = run.start({.startLink = link}))
//       return *code;
//   return app.exec();
//
// A caller that looks at the client waits for attached() (or isAttached())
// with the event loop running; before it leaves without the exit path, it
// destroys the core link (the stand-in core is the run's child). The exit
// path itself ends the process.
//
// One run per process: the lock, the global state and the desktop objects
// are the process's own.
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QApplication;
class QQmlApplicationEngine;
class QQuickWindow;

namespace tovra {

class ApplicationView;
class DialogHost;
class InitErrorDetails;
class StateContainer;
class StatusManagerState;
class SystemTray;
class ShellNavigator;
struct StartupData;
namespace pages::brand {
class ShellLocale;
class ShellThemeBridge;
} // namespace pages::brand
namespace pages::account {
class TovraSessionStore;
class TovraShellServices;
} // namespace pages::account
namespace platform {
class AppLinkServer;
class ChannelSystemProxy;
class NativePlugins;
class QuickMainWindow;
class Render;
} // namespace platform

struct ClientRunOptions {
    // A link of the client's schemes the launch was given, or empty.
    QString startLink;
};

class ClientRun : public QObject {
    Q_OBJECT
public:
    // Needs a QApplication (the tray is a widget); the caller keeps `app`
    // alive longer than the run.
    explicit ClientRun(QApplication& app, QObject* parent = nullptr);
    ~ClientRun() override;

    // The application's name, version and style, and the shared GL contexts
    // the browser engine needs; before the QApplication is made (the
    // constructor sets the rest again, for callers that did not).
    static void prepareApplication();

    // Start-up to the shown window; the attach follows the first frame.
    // Returns an exit code when the run must end now: 0 for a second
    // instance, 1 when even the error screen cannot show. Otherwise none:
    // either the client runs or its start-up error screen shows, and the
    // caller returns app.exec(). Called once.
    std::optional<int> start(const ClientRunOptions& options);

    // Null before start-up made them, and after a start-up error.
    StateContainer* cells() const;
    ApplicationView* view() const { return view_.get(); }
    QQuickWindow* window() const;
    SystemTray* tray() const;           // also null before the first frame and when the desktop has no tray
    StatusManagerState* toasts() const; // the mounted toast queue
    DialogHost* dialogs() const;        // the mounted dialog presenter
    QQmlApplicationEngine* engine() const { return engine_.get(); }

    // The start-up error shown on the error screen; empty while none.
    QString initError() const;
    bool isAttached() const { return attached_; }

Q_SIGNALS:
    // After the attach's end ("tovra.startup" logged).
    void attached();

private:
    // Steps 2 to 5; a failure shows the error screen.
    std::optional<int> startWindow();
    // The error screen's Retry: steps 2 to 5 again, in place of the screen.
    void retryStart();
    std::optional<int> showInitError(InitErrorDetails* details);
    void loadFrame();
    void buildView();
    void addDesktopManagers();
    void maybeAttach();
    void afterFirstFrame();

    QApplication& app_;
    bool started_ = false;
    bool bridgeReady_ = false;
    bool firstFrameSeen_ = false;
    bool attachScheduled_ = false;
    bool attached_ = false;
    std::unique_ptr<platform::AppLinkServer> linkServer_;
    std::unique_ptr<StartupData> data_;
    std::unique_ptr<platform::NativePlugins> plugins_;
    std::unique_ptr<platform::ChannelSystemProxy> systemProxy_;
    // What the shell's QML reaches through the engine; outlives the engine.
    std::unique_ptr<pages::brand::ShellLocale> shellLocale_;
    std::unique_ptr<pages::brand::ShellThemeBridge> shellTheme_;
    std::unique_ptr<pages::account::TovraSessionStore> sessions_;
    std::unique_ptr<pages::account::TovraShellServices> shellServices_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    QPointer<QQuickWindow> window_;
    std::unique_ptr<platform::Render> render_;
    std::unique_ptr<platform::QuickMainWindow> mainWindow_;
    std::unique_ptr<ShellNavigator> navigator_;
    std::unique_ptr<ApplicationView> view_;
    QPointer<SystemTray> tray_;
    std::unique_ptr<QQmlApplicationEngine> errorEngine_;
    QPointer<InitErrorDetails> errorDetails_;
};

} // namespace tovra
