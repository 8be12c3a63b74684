#pragma once
// A window with a dialog host over all of it, as the shell has, in which a
// test opens a dialog by its URL as the flows do (DialogHost::open) and
// reads whether it has closed and what it gave.
#include "views/dialog_host.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QUrl>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

namespace tovra::test {

class DialogHostScene {
public:
    DialogHostScene() = default;
    DialogHostScene(const DialogHostScene&) = delete;
    DialogHostScene& operator=(const DialogHostScene&) = delete;
    // The window goes first: its host ends the open dialog's wait.
    ~DialogHostScene() { reset(); }

    // Makes the window in `engine` (which imports qrc:/); the component's
    // errors when it could not.
    std::optional<QString> make(QQmlEngine& engine, int width = 900, int height = 700)
    {
        reset();
        QQmlComponent component(&engine);
        component.setData(R"(
import QtQuick
import QtQuick.Window
import Tovra.Views

Window {
    visible: true
    property var result: undefined
    property bool closed: false
    property alias host: host
    Item {
        id: place
        anchors.fill: parent
    }
    DialogHost {
        id: host
        presenter: false
        dialogParent: place
    }
})",
                          QUrl(QStringLiteral("qrc:/dialog_host_scene.qml")));
        created_.reset(component.createWithInitialProperties({{QStringLiteral("width"), width},
                                                              {QStringLiteral("height"), height}}));
        window_ = qobject_cast<QQuickWindow*>(created_.get());
        if (!window_)
            return component.errorString();
        return std::nullopt;
    }

    // Opens the dialog at `url` with `properties` in the host, for at most
    // an hour; what an earlier dialog closed with is forgotten.
    void open(const QUrl& url, QVariantMap properties = {})
    {
        if (created_) {
            created_->setProperty("closed", false);
            created_->setProperty("result", QVariant());
        }
        opening_.emplace(show(created_.get(), url, std::move(properties)));
    }

    QQuickWindow* window() const { return window_; }
    // Whether the dialog has closed, and the value it closed with (invalid
    // while it is open and when it was dismissed).
    bool closed() const { return created_ && created_->property("closed").toBool(); }
    QVariant result() const { return created_ ? created_->property("result") : QVariant(); }

    void reset()
    {
        window_ = nullptr;
        created_.reset();
    }

private:
    static QCoro::Task<void> show(QObject* scene, QUrl url, QVariantMap properties)
    {
        QPointer<QObject> window{scene};
        auto* host = scene ? scene->property("host").value<DialogHost*>() : nullptr;
        if (!host)
            co_return;
        auto showing = host->open(url, std::move(properties), std::chrono::minutes(60));
        const std::optional<QVariant> answer = co_await std::move(showing);
        if (!window)
            co_return;
        window->setProperty("result", answer.value_or(QVariant()));
        window->setProperty("closed", true);
    }

    std::optional<QCoro::Task<void>> opening_;
    std::unique_ptr<QObject> created_;
    QQuickWindow* window_ = nullptr;
};

} // namespace tovra::test
