#pragma once
// A page context for backends a test makes outside the shell: services
// handed the frame the test chooses (the run's unless it says otherwise, so
// transient messages reach the status queue the test set on the process
// state), over a session store in a home of its own and a gateway client
// nobody calls. Given an engine, it is provided to it, and what that engine
// makes finds it; a backend made in C++ joins it with adopt():
//
//   TestPageContext context;
//   ConnectControl control(cells, hooks);
//   context.adopt(control);   // control's messages go to the run's frame
#include "pages/tovra/account/tovra_session_store.h"
#include "pages/tovra/account/tovra_shell_services.h"

#include "common/preferences_store.h"
#include "gateway/gateway_base_urls.h"
#include "gateway/gateway_client.h"
#include "gateway/gateway_device_store.h"
#include "platform/protected_storage/sealed_file_storage.h"
#include "views/frame_services.h"
#include "views/qml_singleton.h"

#include <QQmlEngine>
#include <QTemporaryDir>

#include <memory>

namespace tovra::test {

class TestPageContext {
public:
    explicit TestPageContext(PageFrame& frame = frame::runFrame(), QQmlEngine* engine = nullptr)
        : engine_(engine ? engine : &own_)
    {
        GatewaySettings settings;
        settings.appVersion = QStringLiteral("1.0.0");
        // Nothing listens there; nothing here asks the gateway.
        settings.fallbackBaseUrl = QStringLiteral("https://127.0.0.1:9");
        client_ = std::make_unique<GatewayClient>(settings, devices_,
                                                  std::make_unique<InterimGatewayBaseUrls>(settings, systemGatewayClock()));
        sessions_ = std::make_unique<pages::account::TovraSessionStore>(prefs_.get(), secrets_, *client_);
        services_ = std::make_unique<pages::account::TovraShellServices>(*client_, *sessions_, frame);
        provideSingleton(*engine_, *services_);
    }
    TestPageContext(const TestPageContext&) = delete;
    TestPageContext& operator=(const TestPageContext&) = delete;

    // `backend` works in this context from now on.
    void adopt(QObject& backend) const { QQmlEngine::setContextForObject(&backend, engine_->rootContext()); }
    pages::account::TovraShellServices& services() const { return *services_; }

private:
    QTemporaryDir root_;
    std::unique_ptr<PreferencesStore> prefs_ = PreferencesStore::open(root_.path() + QStringLiteral("/prefs.json"));
    platform::SealedFileStorage secrets_{root_.path() + QStringLiteral("/keyring"),
                                         root_.path() + QStringLiteral("/protected")};
    GatewayDeviceStore devices_{prefs_.get(), secrets_};
    QQmlEngine own_;
    QQmlEngine* engine_;
    std::unique_ptr<GatewayClient> client_;
    std::unique_ptr<pages::account::TovraSessionStore> sessions_;
    std::unique_ptr<pages::account::TovraShellServices> services_;
};

} // namespace tovra::test
