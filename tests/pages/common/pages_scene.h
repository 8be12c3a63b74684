// A QML scene of the pages module in an offscreen 400 x 300 window: the
// scene's text gets the imports of Qt Quick and the module.
#pragma once

#include "pages/common/shell_theme_provided.h"
#include "support/quick_items.h"
#include "views/quick_scene.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace tovra::test {

class PagesScene : public QuickScene {
protected:
    // The pages module's qmldir lies at the root of the resources; the
    // engine is given the shell's theme, as the run's is.
    PagesScene()
    {
        engine.addImportPath(QStringLiteral("qrc:/"));
        provideShellTheme(engine);
    }

    void load(const QString& body) { loadScene(("import QtQuick\nimport Tovra.Pages\n" + body).toUtf8(), 400, 300); }
    QQuickItem* item(const QString& name) const { return findItem(root.get(), name); }
    // Each character as a key press carrying it, as a keyboard or an input
    // method hands it over, to the item with the focus.
    void type(const QString& text)
    {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QGuiApplication::sendEvent(&window, &press);
            QGuiApplication::sendEvent(&window, &release);
        }
    }
};

} // namespace tovra::test
