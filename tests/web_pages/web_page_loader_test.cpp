// Qt WebEngine is loaded only when an embedded-browser page is first needed:
// the executable does not link it, the idle client has none of it mapped,
// and the loader creates a page, which then renders, on its first address.
#include "support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using tovra::test::waitUntil;

namespace {

QString binDir() { return qEnvironmentVariable("TOVRA_BIN_DIR"); }

// A pid of 0 selects the calling process. A file that cannot be opened gives an empty array, which
// contains no library at all, so a check that something is absent means little unless another
// check shows the map was read.
QByteArray maps(qint64 pid)
{
    QFile file(pid ? u"/proc/%1/maps"_s.arg(pid) : u"/proc/self/maps"_s);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Matched as a substring of the mapped paths, so one prefix covers libQt6WebEngineCore,
// libQt6WebEngineQuick and their versioned file names.
constexpr char webEngine[] = "libQt6WebEngine";

} // namespace

TEST(WebPages, TheExecutableNamesNoBrowserLibrary)
{
    QProcess readelf;
    // The dynamic section names direct dependencies only. A library pulled in by another library
    // would not appear here; the memory map in the next test covers that case.
    readelf.start(u"readelf"_s, {u"-d"_s, binDir() + u"/tovra"_s});
    ASSERT_TRUE(readelf.waitForFinished(30000));
    ASSERT_EQ(readelf.exitCode(), 0) << readelf.readAllStandardError().toStdString();
    const QByteArray dynamic = readelf.readAllStandardOutput();
    // The section was read: the libraries the client does link are named.
    ASSERT_TRUE(dynamic.contains("(NEEDED)") && dynamic.contains("libQt6Quick.so")) << dynamic.toStdString();
    EXPECT_FALSE(dynamic.contains("WebEngine")) << dynamic.toStdString();
}

TEST(WebPages, TheIdleClientHasNoBrowserLibraryMapped)
{
    // Declared before the client process, so the folder is removed only after the QProcess is
    // destroyed. The XDG variables below point into it, which keeps the run away from the user's
    // own data and settings.
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QDir().mkpath(root.filePath(u"run"_s));
    // A runtime directory is expected to be accessible to its owner alone (mode 0700), and Qt
    // checks this.
    QFile::setPermissions(root.filePath(u"run"_s),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_DATA_HOME"_s, root.filePath(u"data"_s));
    env.insert(u"XDG_CACHE_HOME"_s, root.filePath(u"cache"_s));
    env.insert(u"XDG_CONFIG_HOME"_s, root.filePath(u"config"_s));
    env.insert(u"XDG_RUNTIME_DIR"_s, root.filePath(u"run"_s));
    QProcess client;
    client.setProcessEnvironment(env);
    client.setWorkingDirectory(root.path());
    client.start(binDir() + u"/tovra"_s, {});
    ASSERT_TRUE(client.waitForStarted(30000));

    QByteArray output;
    // The wait also ends when the client exits, so an early crash fails quickly instead of using
    // up the 30 seconds. For that reason a true result does not prove start-up, and the marker is
    // looked for again below.
    const bool attached = waitUntil(
        [&] {
            // Appended rather than replaced, since the marker may arrive split over two reads.
            output += client.readAllStandardOutput();
            return output.contains("tovra.startup") || client.state() == QProcess::NotRunning;
        },
        std::chrono::seconds(30));
    // Must come before terminate(): once the client has ended, processId() is 0 and maps(0) would
    // describe the test process instead.
    const QByteArray mapped = maps(client.processId());
    client.terminate();
    if (!client.waitForFinished(5000)) {
        client.kill();
        client.waitForFinished(2000);
    }
    // The assertions wait until the client has been stopped, because a failing ASSERT returns from
    // the test at once.
    ASSERT_TRUE(attached && output.contains("tovra.startup")) << output.toStdString();
    ASSERT_TRUE(mapped.contains("libQt6Quick.so"));
    EXPECT_FALSE(mapped.contains(webEngine));
}

TEST(WebPages, TheLoaderCreatesThePageOnItsFirstAddressAndItRenders)
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
import QtQuick.Window
import Tovra.Views

Window {
    width: 320
    height: 240
    visible: true
    color: "white"
    property alias loader: loader
    WebPageLoader {
        id: loader
        anchors.fill: parent
    }
})",
                      QUrl(u"qrc:/web_pages_scene.qml"_s));
    // create() returns null when the QML has errors, and the cast passes null on, so the one
    // assertion below covers both a failed load and a root that is no window.
    std::unique_ptr<QObject> created(component.create());
    auto* window = qobject_cast<QQuickWindow*>(created.get());
    ASSERT_TRUE(window) << component.errorString().toStdString();
    QObject* loader = window->property("loader").value<QObject*>();
    ASSERT_TRUE(loader);
    loader->setProperty("source", QUrl::fromLocalFile(QStringLiteral(TOVRA_WEB_PAGES_DIR "/EmbeddedPage.qml")));
    ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));

    // A loader that was never given an address creates nothing.
    EXPECT_EQ(loader->property("page").value<QObject*>(), nullptr);
    // Relies on nothing earlier in this process having loaded the browser; the tests above look
    // only at the client's file and at a separate process.
    EXPECT_FALSE(maps(0).contains(webEngine)) << "the browser is loaded before the first page";

    // A page that fills the window with one colour.
    loader->setProperty("url",
                        QUrl(u"data:text/html,<html><body style='margin:0;background:%23cc0033'></body></html>"_s));
    // Read without running the event loop in between, so the page has to be created while the
    // address is being set. Loading its content may take longer and is waited for below.
    QObject* page = loader->property("page").value<QObject*>();
    ASSERT_TRUE(page);
    EXPECT_TRUE(maps(0).contains(webEngine));
    EXPECT_EQ(page->property("url").toUrl(), loader->property("url").toUrl());
    ASSERT_TRUE(waitUntil([&] { return page->property("succeeded").toBool(); }, std::chrono::seconds(60)))
        << "the page did not load";

    const QColor expected(0xcc, 0x00, 0x33);
    QColor seen;
    // A finished load does not mean the frame is painted yet, so the window is grabbed again until
    // its centre turns from white to #cc0033, which the address spells %23cc0033. The last colour
    // read is kept for the failure message.
    const bool rendered = waitUntil(
        [&] {
            const QImage frame = window->grabWindow();
            if (frame.isNull())
                return false;
            seen = frame.pixelColor(frame.width() / 2, frame.height() / 2);
            return seen == expected;
        },
        std::chrono::seconds(30));
    EXPECT_TRUE(rendered) << "the page's centre is " << seen.name().toStdString();

    // The page stays and follows the address.
    const QUrl next(u"data:text/html,<html><body style='margin:0;background:%23003399'></body></html>"_s);
    loader->setProperty("url", next);
    EXPECT_EQ(loader->property("page").value<QObject*>(), page);
    EXPECT_EQ(page->property("url").toUrl(), next);
}
