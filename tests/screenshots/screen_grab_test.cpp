// The checks a picture passes before the harness writes it.
#include "screenshots/screen_grab.h"

#include <QFile>
#include <QFont>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using tovra::screenshots::blankReason;

namespace {

QImage filled(QColor colour, const std::function<void(QPainter&)>& draw = {})
{
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(colour);
    if (draw) {
        QPainter painter(&image);
        draw(painter);
    }
    return image;
}

TEST(ScreenGrabTest, APictureIsBlankWhenOneColourCoversIt)
{
    struct Case {
        const char* name;
        QImage image;
        bool blank;
    };
    const Case cases[] = {
        {"null", QImage(), true},
        {"unpainted white", filled(Qt::white), true},
        // What a grab of a surface the X server never received looks like.
        {"black", filled(Qt::black), true},
        {"a few stray pixels", filled(Qt::white, [](QPainter& p) { p.fillRect(QRect(10, 10, 3, 3), Qt::black); }),
         true},
        {"a bar across the top",
         filled(Qt::white, [](QPainter& p) { p.fillRect(QRect(0, 0, 200, 8), QColor(u"#BA1A1A"_s)); }), false},
        {"a line of text",
         filled(Qt::white,
                [](QPainter& p) {
                    QFont font;
                    font.setPixelSize(24);
                    p.setFont(font);
                    p.setPen(Qt::black);
                    p.drawText(QRect(0, 0, 200, 100), Qt::AlignCenter, u"Init Failed"_s);
                }),
         false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(blankReason(c.image).has_value(), c.blank) << c.name;
}

// A window mapped long before its first frame (a loaded machine) is waited
// for until it is drawn, however long that takes, not grabbed blank after a
// fixed time.
TEST(ScreenGrabTest, ALateFirstFrameIsWaitedForNotGrabbedBlank)
{
    const QImage unpainted = filled(Qt::white);
    const QImage drawn = filled(Qt::white, [](QPainter& p) { p.fillRect(QRect(0, 0, 200, 8), Qt::black); });
    // Blank for the first 6 s or more of grabs (one each quarter second).
    int grabs = 0;
    const QImage picture = tovra::screenshots::settledPicture([&] { return ++grabs <= 25 ? unpainted : drawn; });
    EXPECT_FALSE(blankReason(picture).has_value()) << "grabbed blank after " << grabs << " grabs";
    EXPECT_EQ(picture, drawn);
}

TEST(ScreenGrabTest, AMissingFontIsNamedWithItsPackage)
{
    // fontconfig seeing only the given font folders, as on a machine without
    // the other fonts.
    struct Case {
        const char* name;
        QStringList dirs;
        QString package;
    };
    const Case cases[] = {
        {"no fonts at all", {}, u"fonts-noto-cjk"_s},
        {"the CJK fonts only", {u"/usr/share/fonts/opentype/noto"_s}, u"fonts-material-design-icons-iconfont"_s},
    };
    const QByteArray before = qgetenv("FONTCONFIG_FILE");
    for (const Case& c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QFile conf(dir.filePath(u"fonts.conf"_s));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        QByteArray text = "<?xml version=\"1.0\"?>\n<fontconfig>";
        for (const QString& d : c.dirs)
            text += "<dir>" + QFile::encodeName(d) + "</dir>";
        text += "<cachedir>" + QFile::encodeName(dir.filePath(u"cache"_s)) + "</cachedir></fontconfig>\n";
        conf.write(text);
        conf.close();
        qputenv("FONTCONFIG_FILE", QFile::encodeName(conf.fileName()));
        const auto missing = tovra::screenshots::missingFonts();
        ASSERT_TRUE(missing.has_value()) << c.name;
        EXPECT_TRUE(missing->contains(c.package)) << c.name << ": " << missing->toStdString();
    }
    if (before.isEmpty())
        qunsetenv("FONTCONFIG_FILE");
    else
        qputenv("FONTCONFIG_FILE", before);
}

} // namespace
