// A QML scene of the views module in an offscreen window, and a dialog
// opened through the client's entry that records how it closed.
#pragma once

#include "platform/desktop/dialog_presenter.h"
#include "providers/global_state.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace tovra::test {

class QuickScene : public ::testing::Test {
protected:
    // Creates the scene at the size and shows it.
    void loadScene(const QByteArray& qml, int width, int height)
    {
        component = std::make_unique<QQmlComponent>(&engine);
        component->setData(qml, QUrl(QStringLiteral("qrc:/quick_scene.qml")));
        root.reset(qobject_cast<QQuickItem*>(component->create()));
        ASSERT_TRUE(root) << component->errorString().toStdString();
        window.resize(width, height);
        root->setParentItem(window.contentItem());
        root->setSize(QSizeF(width, height));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQmlComponent> component;
    std::unique_ptr<QQuickItem> root;
};

// Shows the request through GlobalState; `closedWith` gets what it closed with.
inline QCoro::Task<void> openDialog(platform::DialogRequest request, std::optional<std::optional<QVariant>>* closedWith)
{
    auto shown = globalState().showCommonDialog(std::move(request));
    *closedWith = co_await shown;
}

} // namespace tovra::test
