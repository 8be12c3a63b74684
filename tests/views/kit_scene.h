// A scene of the control kit: a navigator filling an offscreen window, the
// display helpers QML reads, a running state whose view width decides the
// view mode, and the QML warnings of the scene, which a test expects none of.
#pragma once

#include "providers/app_state_cells.h"
#include "providers/global_state.h"
#include "quick_scene.h"
#include "support/quick_items.h"
#include "support/test_locale_cell.h"
#include "views/display_helpers.h"
#include "views/localized_texts.h"
#include "views/qml_singleton.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

namespace tovra::test {

class KitScene : public QuickScene {
protected:
    void SetUp() override
    {
        current() = this;
        previous_ = qInstallMessageHandler(&KitScene::handle);
        provideSingleton(engine, display);
        provideSingleton(engine, texts);
        globalState().setContainer(&state);
    }
    void TearDown() override
    {
        root.reset();
        globalState().setContainer(nullptr);
        qInstallMessageHandler(previous_);
        current() = nullptr;
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
    }

    // The view is `width` wide for the view mode (the window too).
    void load(const QByteArray& qml, int width = 800, int height = 600)
    {
        state.set(viewSizeProvider(), QSizeF(width, height));
        loadScene(qml, width, height);
    }

    QQuickItem* find(const QString& name) const { return findItem(root.get(), name); }
    QList<QQuickItem*> findAll(const QString& name) const { return findItems(root.get(), name); }
    QQuickItem* item(const QString& property) const
    {
        return root->property(property.toUtf8().constData()).value<QQuickItem*>();
    }

    // Clicks the centre of the item.
    void click(QQuickItem* target)
    {
        ASSERT_TRUE(target);
        QTest::mouseClick(&window, Qt::LeftButton, {},
                          target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    }

    // Runs a function of the root object.
    QVariant call(const char* method, QVariantList args = {})
    {
        QVariant result;
        bool ok = false;
        switch (args.size()) {
        case 0:
            ok = QMetaObject::invokeMethod(root.get(), method, Q_RETURN_ARG(QVariant, result));
            break;
        case 1:
            ok =
                QMetaObject::invokeMethod(root.get(), method, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, args[0]));
            break;
        default:
            ok = QMetaObject::invokeMethod(root.get(), method, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, args[0]),
                                           Q_ARG(QVariant, args[1]));
        }
        EXPECT_TRUE(ok) << method;
        return result;
    }

    DisplayHelpers display{globalState()};
    StateContainer state;
    // The client's texts, in Simplified Chinese until the test sets the cell.
    LocalizedTexts texts{state, testLocaleCell()};
    QStringList warnings;

private:
    static KitScene*& current()
    {
        static KitScene* scene = nullptr;
        return scene;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (current() && type != QtDebugMsg && type != QtInfoMsg)
            current()->warnings.append(message);
        if (current() && current()->previous_)
            current()->previous_(type, context, message);
    }
    QtMessageHandler previous_ = nullptr;
};

} // namespace tovra::test
