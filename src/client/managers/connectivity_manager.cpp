/*
 * Reacts to one connectivity event by updating the SSID cell and passing the kinds on. With Wi-Fi
 * among the kinds the name is fetched by a coroutine, so the callback may run before the cell
 * changes; without it the cell is cleared first.
 */
#include "managers/connectivity_manager.h"

#include "common/print.h"
#include "platform/channels/wifi_ssid_manager.h"
#include "providers/app_state_cells.h"
#include "providers/state_container.h"

using namespace Qt::StringLiterals;

namespace tovra {

ConnectivityManager::ConnectivityManager(StateContainer& cells, Callback onChanged, SsidSource ssid, QObject* parent)
    : QObject(parent), cells_(cells), onChanged_(std::move(onChanged)), ssid_(std::move(ssid))
{
    if (!ssid_)
        ssid_ = [] { return platform::wifiSsidManager()->getSsid(); };
}

ConnectivityManager::~ConnectivityManager() { *alive_ = false; }

void ConnectivityManager::connectivityChanged(const QStringList& kinds)
{
    if (kinds.contains(wifi)) {
        (void)fetchSsid();
    } else {
        cells_.set(currentSSIDProvider(), std::nullopt);
    }
    if (onChanged_)
        onChanged_(kinds);
}

QCoro::Task<void> ConnectivityManager::fetchSsid()
{
    // The coroutine keeps its own share of the flag, which therefore outlives the manager; after
    // the wait, the flag must be checked before cells_ is touched.
    const auto alive = alive_;
    std::optional<QString> ssid;
    try {
        auto asking = ssid_();
        ssid = co_await asking;
    } catch (...) {
        // The cell keeps its value; the callback has run already.
        co_return;
    }
    if (!*alive)
        co_return;
    cells_.set(currentSSIDProvider(), ssid);
    commonPrint().log(u"Wi-fi SSID: "_s + ssid.value_or(QString()) + u" "_s);
}

} // namespace tovra
