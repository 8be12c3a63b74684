#include "screenshots/screen_grab.h"

#include "support/wait_until.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QHash>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>

using namespace Qt::StringLiterals;

namespace tovra::screenshots {

namespace {
// A picture whose pixels are all one colour but fewer than these shows
// nothing: an unpainted window, or the screen behind it. Even the plainest
// window has its title bar's buttons, each far more than this.
constexpr qint64 fewestOtherPixels = 64;
} // namespace

QImage grabScreenArea(const QRect& area)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QRect clipped = area.intersected(screen->geometry());
    if (clipped.isEmpty())
        return {};
    // Window 0 is the root window: what the X server shows, not what a scene
    // graph believes it drew.
    return screen->grabWindow(0, clipped.x(), clipped.y(), clipped.width(), clipped.height()).toImage();
}

QImage grabSettled(const QRect& area)
{
    return settledPicture([area] { return grabScreenArea(area); });
}

QImage settledPicture(const std::function<QImage()>& grab)
{
    // A window is mapped before its first frame is drawn: until then the
    // grab is blank, and stays so across two grabs while a slow first frame
    // renders.
    QImage last = grab();
    const QDeadlineTimer deadline(test::hangGuard);
    while (!deadline.hasExpired()) {
        QTest::qWait(250);
        QImage next = grab();
        const bool settled = next == last && !blankReason(next);
        last = std::move(next);
        if (settled)
            return last;
    }
    qWarning("the screen did not settle within %lld s: the last grab is taken",
             qlonglong(std::chrono::duration_cast<std::chrono::seconds>(test::hangGuard).count()));
    return last;
}

std::optional<QString> blankReason(const QImage& image)
{
    if (image.isNull() || image.width() == 0 || image.height() == 0)
        return u"the picture is empty"_s;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, qint64> counts;
    qint64 top = 0;
    QRgb topColour = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            const qint64 n = ++counts[line[x]];
            if (n > top) {
                top = n;
                topColour = line[x];
            }
        }
    }
    const qint64 pixels = qint64(rgb.width()) * rgb.height();
    if (pixels - top < fewestOtherPixels)
        return u"%1 of its %2 pixels are one colour (#%3)"_s.arg(top).arg(pixels).arg(
            QString::number(topColour & 0xffffff, 16).rightJustified(6, u'0'));
    return std::nullopt;
}

namespace {
// The font families fontconfig lists for a pattern, or none when it cannot run.
std::optional<QString> fontFamilies(const QString& pattern)
{
    QProcess fcList;
    fcList.start(u"fc-list"_s, {pattern, u"family"_s});
    if (!fcList.waitForFinished(30000) || fcList.exitStatus() != QProcess::NormalExit || fcList.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(fcList.readAllStandardOutput());
}
} // namespace

std::optional<QString> missingFonts()
{
    const auto chinese = fontFamilies(u":lang=zh"_s);
    if (!chinese)
        return u"fc-list did not run (fontconfig): the fonts cannot be checked"_s;
    if (!chinese->contains(u"Noto Sans CJK"_s) && !chinese->contains(u"Noto Serif CJK"_s))
        return u"fonts-noto-cjk is missing: fc-list :lang=zh names no Noto CJK font (scripts/deps.sh installs it)"_s;
    const auto icons = fontFamilies(u"Material Icons"_s);
    if (!icons || !icons->contains(u"Material Icons"_s))
        return u"fonts-material-design-icons-iconfont is missing: the title bar's buttons would show as words "
               "(scripts/deps.sh installs it)"_s;
    return std::nullopt;
}

} // namespace tovra::screenshots
