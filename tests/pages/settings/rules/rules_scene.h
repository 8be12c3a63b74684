// The rule list and the rule editor's controls in an offscreen scene with the
// shell's locale (Simplified Chinese until a test switches it), clicked as a
// user would.
#pragma once

#include "pages/common/pages_scene.h"

#include "pages/tovra/brand/shell_locale.h"
#include "support/test_locale_cell.h"
#include "views/qml_singleton.h"

#include <QQuickItem>
#include <QTest>

namespace tovra::test {

class RulesScene : public PagesScene {
protected:
    RulesScene() { provideSingleton(engine, locale); }
    // The scene goes before the locale its bindings read.
    ~RulesScene() override
    {
        root.reset();
        component.reset();
    }

    // The scene's body with the imports of Qt Quick, its controls and the
    // module, in a window large enough for the dialogs.
    void loadRules(const QString& body)
    {
        loadScene(("import QtQuick\nimport QtQuick.Controls\nimport Tovra.Pages\n" + body).toUtf8(), 720, 640);
    }

    void setLocale(const QString& language, const QString& region)
    {
        state.set(testLocaleCell(), Locale{language, {}, region});
    }

    // Anything shown, dialogs included (they live in the window's overlay).
    QQuickItem* shown(const QString& name) const { return findItem(window.contentItem(), name); }
    QString textOf(const QString& name) const
    {
        QQuickItem* found = shown(name);
        return found ? found->property("text").toString() : u"<missing "_qs + name + u'>';
    }

    void click(QQuickItem* target)
    {
        ASSERT_TRUE(target);
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
    }
    void clickAt(QPoint point) { QTest::mouseClick(&window, Qt::LeftButton, {}, point); }

    // The popups (dialogs) a view owns, open or not yet deleted.
    static QList<QObject*> popupsOf(QObject* owner)
    {
        QList<QObject*> found;
        for (QObject* child : owner->findChildren<QObject*>()) {
            if (child->inherits("QQuickPopup"))
                found.append(child);
        }
        return found;
    }
    static bool waitOpened(QObject* popup)
    {
        return QTest::qWaitFor([&] { return popup->property("opened").toBool(); }, 20000);
    }
    static bool waitGone(QObject* owner)
    {
        return QTest::qWaitFor([&] { return popupsOf(owner).isEmpty(); }, 20000);
    }

    StateContainer state;
    pages::brand::ShellLocale locale{state, testLocaleCell()};
};

} // namespace tovra::test
