#pragma once
// Follows the computer's connections for the run: on every change it keeps
// the joined Wi-Fi network's name in the current-SSID cell (which decides
// suspension on excluded networks) and hands the list of connection kinds to
// the application view's callback, without waiting for the name.

#include <QObject>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace tovra {

class StateContainer;

class ConnectivityManager final : public QObject {
    Q_OBJECT
public:
    // A connection kind as the platform reports it: "wifi", "ethernet",
    // "vpn", "mobile", "bluetooth", "other" or "none".
    static inline const QString wifi = QStringLiteral("wifi");

    using Callback = std::function<void(const QStringList& kinds)>;
    // The joined Wi-Fi network's name, none when there is none; may throw.
    using SsidSource = std::function<QCoro::Task<std::optional<QString>>()>;

    // `cells` must outlive the manager. Without an SSID source the
    // "wifi_ssid" channel is asked.
    ConnectivityManager(StateContainer& cells, Callback onChanged, SsidSource ssid = {}, QObject* parent = nullptr);
    ~ConnectivityManager() override;

    // One connectivity event: the current connection kinds.
    void connectivityChanged(const QStringList& kinds);

private:
    QCoro::Task<void> fetchSsid();

    StateContainer& cells_;
    Callback onChanged_;
    SsidSource ssid_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace tovra
