#pragma once
// Stand-ins for the window's services: a frame hook whose frames the test
// draws, fixed colours, a recording message queue, a dialog presenter that
// answers as told, a recording URL launcher and a page stack of a given depth.
#include "platform/desktop/colour_source.h"
#include "platform/desktop/dialog_presenter.h"
#include "platform/desktop/frame_hook.h"
#include "platform/desktop/route_navigator.h"
#include "platform/desktop/status_message_queue.h"
#include "platform/desktop/url_launcher.h"

#include <QList>
#include <QStringList>

namespace tovra::test {

class FakeFrameHook final : public platform::FrameHook {
public:
    void afterNextFrame(std::function<void()> work) override { pending.append(std::move(work)); }
    // Draws one frame: runs what was registered before it.
    void frame()
    {
        auto now = std::move(pending);
        pending.clear();
        for (auto& w : now)
            w();
    }
    QList<std::function<void()>> pending;
};

class FakeColourSource final : public platform::ColourSource {
public:
    bool isDark() const override { return dark; }
    std::optional<quint32> accentColour() const override { return accent; }
    std::optional<quint32> palettePrimary(bool isDark) const override
    {
        if (!palette)
            return std::nullopt;
        return isDark ? *palette | 0x1 : *palette;
    }
    bool dark = false;
    std::optional<quint32> accent;
    std::optional<quint32> palette;
};

class FakeStatusQueue final : public platform::StatusMessageQueue {
public:
    void message(const QString& text, const std::optional<platform::MessageAction>&) override { shown.append(text); }
    QStringList shown;
};

class FakeDialogPresenter final : public platform::DialogPresenter {
public:
    QCoro::Task<std::optional<QVariant>> show(platform::DialogRequest request) override
    {
        shown.append(request);
        co_return answer;
    }
    QList<platform::DialogRequest> shown;
    std::optional<QVariant> answer; // none: dismissed
};

class FakeUrlLauncher final : public platform::UrlLauncher {
public:
    bool open(const QUrl& url) override
    {
        opened.append(url);
        return true;
    }
    QList<QUrl> opened;
};

class FakeNavigator final : public platform::RouteNavigator {
public:
    bool canPop() const override { return depth > 1; }
    void popToFirst() override
    {
        depth = 1;
        ++pops;
    }
    int depth = 1; // pages on the stack
    int pops = 0;
};

} // namespace tovra::test
