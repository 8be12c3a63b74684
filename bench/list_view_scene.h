#pragma once
// A view made from QML in an offscreen window, and the two measures the list
// benchmarks take of it beside a bare ListView: the time to a first frame,
// and the time to scroll to the end and draw there. The view holds (or is) a
// list with a given object name.
#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

namespace tovra::bench {

struct ListViewScene {
    QQuickWindow window;
    std::unique_ptr<QQmlComponent> component;
    std::unique_ptr<QQuickItem> root;
    QString listName;

    // Made but not completed, so a caller can set properties first.
    ListViewScene(QQmlEngine& engine, const QByteArray& qml, QString list) : listName(std::move(list))
    {
        component = std::make_unique<QQmlComponent>(&engine);
        component->setData(qml, QUrl(QStringLiteral("qrc:/bench_scene.qml")));
        root.reset(qobject_cast<QQuickItem*>(component->beginCreate(engine.rootContext())));
        if (!root)
            throw std::runtime_error(component->errorString().toStdString());
    }
    void show()
    {
        component->completeCreate();
        window.resize(720, 900);
        root->setParentItem(window.contentItem());
        root->setSize(QSizeF(720, 900));
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }
    void draw()
    {
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(window.grabWindow());
    }
    QQuickItem* list() const
    {
        return root->objectName() == listName ? root.get() : root->findChild<QQuickItem*>(listName);
    }
    void toEnd()
    {
        QMetaObject::invokeMethod(list(), "positionViewAtEnd");
        draw();
    }
};

using MakeScene = std::unique_ptr<ListViewScene> (*)();

inline void openToFirstFrame(benchmark::State& state, MakeScene make)
{
    // The first one compiles the view's QML; that is not what is measured.
    make()->draw();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        auto scene = make();
        scene->draw();
        state.PauseTiming();
        scene.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

inline void scrollToEnd(benchmark::State& state, MakeScene make)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = make();
        scene->draw();
        state.ResumeTiming();
        scene->toEnd();
        state.PauseTiming();
        scene.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

} // namespace tovra::bench
