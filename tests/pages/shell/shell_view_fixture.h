#pragma once
// The whole shell view offscreen, on the shell state's stand-in gateway: the
// TovraShell of a window, the state it made, and clicks by object name.
#include "pages/common/shell_theme_provided.h"
#include "pages/tovra/brand/shell_locale.h"
#include "providers/global_state.h"
#include "actions/app_container.h"

#include "pages/account/shell_state_fixture.h"
#include "support/quick_items.h"
#include "support/test_locale_cell.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>

namespace tovra::test {

class ShellViewFixture : public ShellStateFixture {
protected:
    void TearDown() override
    {
        settle(shown);
        root.reset();
        if (runCells) {
            globalState().setContainer(nullptr);
            runCells.reset();
        }
        ShellStateFixture::TearDown();
    }

    void load(int width = 760, int height = 620)
    {
        // The run's cells, which the home page's connect control reads (not
        // started: no core runs here).
        if (!globalState().container()) {
            runCells = createStateContainer(AppState{}, Config{}, {});
            globalState().setContainer(runCells.get());
        }
        provideSingleton(engine, locale);
        provideShellTheme(engine);
        provideSingleton(engine, *services);
        engine.addImportPath(u"qrc:/"_s);
        QQmlComponent component(&engine);
        // The chat is a browser page, which this binary does not load.
        component.setData("import Tovra.Pages\nTovraShell { openSupportChat: function(context) {} }",
                          QUrl(u"inline.qml"_s));
        root.reset(qobject_cast<QQuickItem*>(component.create()));
        ASSERT_TRUE(root) << component.errorString().toStdString();
        window.resize(width, height);
        root->setParentItem(window.contentItem());
        root->setSize(QSizeF(width, height));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        shown = root->property("shellState").value<pages::account::TovraShellState*>();
        ASSERT_TRUE(shown);
        QObject::connect(shown, &pages::account::TovraShellState::stepStarted,
                         [this](const QString& s) { steps.append(s); });
    }
    // The view the shell shows now: boot view, sign-in view or frame.
    QString current() const
    {
        for (const char* name : {"bootView", "loginView", "frame"})
            if (findItem(root.get(), QString::fromLatin1(name)))
                return QString::fromLatin1(name);
        return {};
    }
    QString page() const
    {
        for (const char* name : {"homePage", "storePage", "accountPage", "settingsPage"})
            if (findItem(root.get(), QString::fromLatin1(name)))
                return QString::fromLatin1(name);
        return {};
    }
    // Scrolls the item's nearest scrolling ancestor until the item lies in
    // the window, as a user would before pressing it.
    void scrollIntoView(QQuickItem* item)
    {
        for (QQuickItem* up = item->parentItem(); up; up = up->parentItem()) {
            if (!up->inherits("QQuickFlickable"))
                continue;
            const qreal top = item->mapToItem(up, QPointF(0, 0)).y();
            const qreal bottom = top + item->height();
            if (top >= 0 && bottom <= up->height())
                return;
            // A list's header lies above its origin 0.
            const qreal minY = up->property("originY").toReal();
            const qreal maxY = std::max(minY, minY + up->property("contentHeight").toReal() - up->height());
            const qreal contentY = up->property("contentY").toReal();
            up->setProperty("contentY", std::clamp(contentY + top - (up->height() - item->height()) / 2, minY, maxY));
            QCoreApplication::processEvents();
            return;
        }
    }
    void click(const char* name)
    {
        QQuickItem* item = findItem(root.get(), QString::fromLatin1(name));
        ASSERT_TRUE(item) << name;
        scrollIntoView(item);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
    }

    // An item of the window by name, the dialogs over it included.
    QQuickItem* windowItem(const QString& name) const { return findItem(window.contentItem(), name); }
    void clickItem(QQuickItem* item)
    {
        scrollIntoView(item);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
    }
    // Each character as a key press carrying it, to the item with the focus.
    void type(const QString& text)
    {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QGuiApplication::sendEvent(&window, &press);
            QGuiApplication::sendEvent(&window, &release);
        }
    }

    StateContainer cells;
    pages::brand::ShellLocale locale{cells, testLocaleCell()};
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
    std::unique_ptr<StateContainer> runCells;
    pages::account::TovraShellState* shown = nullptr;
};

} // namespace tovra::test
