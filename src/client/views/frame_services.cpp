#include "views/frame_services.h"

#include "display/display_kit.h"
#include "providers/global_state.h"

namespace tovra::frame {

void showNotifier(const QString& text) { globalState().showNotifier(text); }

QCoro::Task<std::optional<bool>> showMessage(QString text, MessageOptions options)
{
    return globalState().showMessage(std::move(text), std::move(options));
}

QCoro::Task<void> openUrl(QString url) { return globalState().openUrl(std::move(url)); }

QCoro::Task<void> openUrlReported(QString url)
{
    auto opening = globalState().safeRun([url]() -> QCoro::Task<void> { return globalState().openUrl(url); });
    co_await std::move(opening);
}

StateContainer* cells() { return globalState().container(); }

QString appVersion() { return globalState().packageInfo.version; }

QString coreDigest() { return globalState().coreSHA256; }

GlobalState& themeSource() { return globalState(); }

const DisplayScheme& themeScheme(GlobalState& source) { return source.theme().scheme(); }

void addThemeListener(GlobalState& source, QObject* owner, std::function<void()> listener)
{
    source.addThemeListener(owner, std::move(listener));
}

} // namespace tovra::frame
