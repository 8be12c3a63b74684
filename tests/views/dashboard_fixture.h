// A kit scene whose running state has the memory card's sources and the
// window's dialogs faked, and English texts, for the dashboard cards and the
// network settings rows (which read the running state themselves).
#pragma once

#include "kit_scene.h"
#include "memory_fakes.h"
#include "providers/service_cells.h"
#include "providers/settings_cells.h"
#include "support/fake_desktop.h"
#include "support/test_locale_cell.h"
#include "views/dashboard/memory_poll.h"
#include "views/localized_texts.h"

namespace tovra::test {

class DashboardScene : public KitScene {
protected:
    void SetUp() override
    {
        KitScene::SetUp();
        globalState().setContainer(&cells);
        globalState().setDialogPresenter(&dialogs);
        cells.set(testLocaleCell(), Locale{QStringLiteral("en"), {}, QString()});
        provideSingleton(engine, texts);
        memoryStateNotifier().setBytes(0);
    }
    void TearDown() override
    {
        KitScene::TearDown();
        globalState().setDialogPresenter(nullptr);
    }
    void load(const QByteArray& qml, int width = 800, int height = 600)
    {
        cells.set(viewSizeProvider(), QSizeF(width, height));
        loadScene(qml, width, height);
    }
    // A scene of one item of the type, `width` x `height`, named "card".
    void loadOne(const char* type, int width = 320, int height = 0)
    {
        const QByteArray size = height > 0 ? "height: " + QByteArray::number(height) : QByteArray();
        load("import QtQuick\nimport Tovra.Views\nKitNavigator { objectName: \"nav\"; initialItem: Item {\n"
             + QByteArray(type) + " { objectName: \"card\"; width: " + QByteArray::number(width) + "; " + size
             + " } } }");
    }
    QQuickItem* card() const { return find(QStringLiteral("card")); }
    QObject* model() const { return card()->property("model").value<QObject*>(); }
    QString textOf(const QString& name) const
    {
        QQuickItem* item = find(name);
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }

    FakeFrameHook frames;
    FixedResident resident;
    FakeCore core;
    FakeDialogPresenter dialogs;
    StateContainer cells{
        {CellOverride::value(frameHookProvider(), static_cast<platform::FrameHook*>(&frames)),
         CellOverride::value(residentMemoryProvider(), static_cast<platform::ResidentMemory*>(&resident)),
         CellOverride::value(coreMemoryProvider(), static_cast<CoreMemory*>(&core))}};
    LocalizedTexts texts{cells, testLocaleCell()};
};

} // namespace tovra::test
