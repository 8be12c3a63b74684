// The baseline the client's start-up and memory are measured against: a
// Qt Quick application as small as one can be with the client's style, one
// Material ApplicationWindow holding one label, its QML compiled ahead of
// time as an application's would be. It writes the same first-frame report
// as the client. With --pulse it shows the connect button's circles and
// their endless pulse instead of the label: the floor of a connected window;
// --size=WIDTHxHEIGHT gives it the size of the window it is measured beside.
#include "platform/process/first_frame_report.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(u"Material"_s);
    QQmlApplicationEngine engine;
    const bool pulse = app.arguments().contains(u"--pulse"_s);
    engine.load(QUrl(pulse ? u"qrc:/BareWindow/BarePulse.qml"_s : u"qrc:/BareWindow/BareWindow.qml"_s));
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    for (const QString& argument : app.arguments()) {
        if (!argument.startsWith(u"--size="_s))
            continue;
        const QStringList size = argument.mid(7).split(u'x');
        if (size.size() == 2 && size[0].toInt() > 0 && size[1].toInt() > 0)
            window->resize(size[0].toInt(), size[1].toInt());
    }
    QObject::connect(window, &QQuickWindow::frameSwapped, window, &tovra::platform::reportFirstFrame,
                     Qt::DirectConnection);
    // Shown only now, as the client shows its window, so no frame can come
    // before the report is connected.
    window->show();
    return app.exec();
}
