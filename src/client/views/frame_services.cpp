#include "views/frame_services.h"

#include "display/display_kit.h"
#include "providers/global_state.h"

namespace tovra::frame {

namespace {

class RunFrame : public PageFrame {
public:
    void showNotifier(const QString& text, platform::MessageKind kind) override
    {
        globalState().showNotifier(text, kind);
    }

    QCoro::Task<std::optional<bool>> showMessage(QString text, MessageOptions options) override
    {
        return globalState().showMessage(std::move(text), std::move(options));
    }

    QCoro::Task<std::optional<QVariant>> showCommonDialog(platform::DialogRequest request) override
    {
        return globalState().showCommonDialog(std::move(request));
    }

    QCoro::Task<void> openUrl(QString url) override { return globalState().openUrl(std::move(url)); }

    QCoro::Task<void> openUrlReported(QString url) override
    {
        auto opening = globalState().safeRun([url]() -> QCoro::Task<void> { return globalState().openUrl(url); });
        co_await std::move(opening);
    }

    StateContainer* cells() const override { return globalState().container(); }

    QString appVersion() const override { return globalState().packageInfo.version; }

    QString coreDigest() const override { return globalState().coreSHA256; }
};

} // namespace

PageFrame& runFrame()
{
    static RunFrame frame;
    return frame;
}

GlobalState& themeSource() { return globalState(); }

const DisplayScheme& themeScheme(GlobalState& source) { return source.theme().scheme(); }

void addThemeListener(GlobalState& source, QObject* owner, std::function<void()> listener)
{
    source.addThemeListener(owner, std::move(listener));
}

} // namespace tovra::frame
