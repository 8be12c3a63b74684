#pragma once
// Stand-ins for the window's services: a frame hook whose frames the test
// draws, fixed colours, a recording message queue, a dialog presenter that
// answers as told (at once, or when the test closes it), a recording URL
// launcher, a page stack of a given depth, and a tray, window and system
// proxy that note their calls in one shared journal (so the order shows) and
// can be told to fail or to hang until released.
#include "core/wake_list.h"
#include "platform/desktop/colour_source.h"
#include "platform/desktop/dialog_presenter.h"
#include "platform/desktop/frame_hook.h"
#include "platform/desktop/proxy.h"
#include "platform/desktop/route_navigator.h"
#include "platform/desktop/status_message_queue.h"
#include "platform/desktop/tray.h"
#include "platform/desktop/url_launcher.h"
#include "platform/desktop/window.h"

#include <QList>
#include <QStringList>

#include <any>
#include <chrono>
#include <functional>
#include <stdexcept>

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
    std::optional<quint32> accentColour() const override
    {
        if (failing)
            throw std::runtime_error("no colours");
        return accent;
    }
    std::optional<quint32> palettePrimary(bool isDark) const override
    {
        if (failing)
            throw std::runtime_error("no colours");
        if (!palette)
            return std::nullopt;
        return isDark ? *palette | 0x1 : *palette;
    }
    bool dark = false;
    std::optional<quint32> accent;
    std::optional<quint32> palette;
    // Asking for a colour throws.
    bool failing = false;
};

class FakeStatusQueue final : public platform::StatusMessageQueue {
public:
    void message(const QString& text, const std::optional<platform::MessageAction>&,
                 platform::MessageKind kind) override
    {
        shown.append(text);
        kinds.append(kind);
    }
    QStringList shown;
    QList<platform::MessageKind> kinds;
};

class FakeDialogPresenter final : public platform::DialogPresenter {
public:
    QCoro::Task<std::optional<QVariant>> show(platform::DialogRequest request) override
    {
        shown.append(request);
        // A copy: the task would move a member handed to co_return, and the
        // next dialog answers the same.
        std::optional<QVariant> given = answer;
        co_return given;
    }
    QList<platform::DialogRequest> shown;
    std::optional<QVariant> answer; // none: dismissed
};

// A dialog presenter whose dialogs stay open until the test closes them; they
// then answer as told.
class HeldDialogPresenter final : public platform::DialogPresenter {
public:
    QCoro::Task<std::optional<QVariant>> show(platform::DialogRequest request) override
    {
        shown.append(request);
        ++open;
        const bool closed = co_await closing_.wait(std::chrono::milliseconds(-1));
        if (!closed) // the presenter went away
            co_return std::nullopt;
        --open;
        std::optional<QVariant> given = answer;
        co_return given;
    }
    void closeAll() { closing_.wakeAll(); }
    QList<platform::DialogRequest> shown;
    std::optional<QVariant> answer; // none: dismissed
    int open = 0;

private:
    WakeList closing_;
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

// What a fake desktop object does when called: answer, fail, or hang until
// released (or until the fake goes).
class FakeDesktopStep {
public:
    enum class Behaviour { answer, fail, hang };

    explicit FakeDesktopStep(QStringList* journal) : journal_(journal) {}
    Behaviour behaviour = Behaviour::answer;
    void release() { hung_.wakeAll(); }

protected:
    QCoro::Task<void> step(QString call)
    {
        if (journal_)
            journal_->append(call);
        if (behaviour == Behaviour::fail)
            throw std::runtime_error(call.toStdString() + " failed");
        if (behaviour == Behaviour::hang)
            co_await hung_.wait(std::chrono::milliseconds(-1));
    }

private:
    QStringList* journal_;
    WakeList hung_;
};

class FakeTray final : public platform::Tray, public FakeDesktopStep {
public:
    using FakeDesktopStep::FakeDesktopStep;
    QCoro::Task<void> update(std::any trayState) override
    {
        states.append(trayState);
        auto called = step(u"tray.update"_qs);
        co_await called;
    }
    QCoro::Task<void> destroy() override
    {
        auto called = step(u"tray.destroy"_qs);
        co_await called;
    }
    QList<std::any> states;
};

class FakeWindow final : public platform::Window, public FakeDesktopStep {
public:
    using FakeDesktopStep::FakeDesktopStep;
    QCoro::Task<void> init(platform::WindowPlacement) override
    {
        auto called = step(u"window.init"_qs);
        co_await called;
    }
    QCoro::Task<void> show() override
    {
        auto called = step(u"window.show"_qs);
        co_await called;
        visible = true;
    }
    QCoro::Task<void> hide() override
    {
        auto called = step(u"window.hide"_qs);
        co_await called;
        visible = false;
    }
    QCoro::Task<void> close() override
    {
        auto called = step(u"window.close"_qs);
        co_await called;
        visible = false;
        if (onClose)
            onClose();
    }
    QCoro::Task<std::optional<bool>> isVisible() override
    {
        auto called = step(u"window.isVisible"_qs);
        co_await called;
        co_return answersVisible ? std::optional<bool>(visible) : std::nullopt;
    }
    bool visible = true;
    bool answersVisible = true;
    // What the desktop does as the last window closes.
    std::function<void()> onClose;
};

class FakeProxy final : public platform::Proxy, public FakeDesktopStep {
public:
    using FakeDesktopStep::FakeDesktopStep;
    QCoro::Task<std::optional<bool>> startProxy(int port, QStringList bypassDomains) override
    {
        auto called = step(u"proxy.start %1 %2"_qs.arg(port).arg(bypassDomains.join(u';')));
        co_await called;
        co_return true;
    }
    QCoro::Task<std::optional<bool>> stopProxy() override
    {
        auto called = step(u"proxy.stop"_qs);
        co_await called;
        co_return true;
    }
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
