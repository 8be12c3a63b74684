// The settings page's rows at the width the page gives them in the default
// window (its column's 448), with the fonts of an English and of a Chinese
// desktop: what a row says is never cut.
#include "pages/common/localized_pages_scene.h"
#include "support/wait_until.h"

#include <QFont>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

using SettingRowsTest = LocalizedPagesScene;

} // namespace

// The diagnostics row's subtitle, the longest the page shows, takes a
// second line rather than be cut; a row whose subtitle fits keeps one.
TEST_F(SettingRowsTest, ASubtitleTooLongForItsLineWrapsWhole)
{
    for (const QString& family : {u"DejaVu Sans"_s, u"Noto Sans CJK SC"_s}) {
        load(uR"(import QtQuick.Controls
                 Control {
                     font.family: "%1"
                     width: 448
                     contentItem: SettingsSection {
                         SettingActionRow {
                             objectName: "windowsDiagnostics"
                             iconName: "health_and_safety"
                             title: ShellTexts.lx("Windows 兼容诊断")
                             subtitle: ShellTexts.lx("核心、后台服务、签名与安全软件排障")
                             tapAction: () => {}
                         }
                         SettingActionRow {
                             objectName: "changePassword"
                             iconName: "lock_reset"
                             title: ShellTexts.tx("修改密码", "Change Password")
                             subtitle: ShellTexts.tx("修改后需要重新登录", "Sign in again after change")
                             tapAction: () => {}
                         }
                     }
                 })"_s.arg(family));
        for (const QString& language : {u"zh"_s, u"en"_s}) {
            // The rows laid out anew in the frame that shows the texts.
            QSignalSpy framed(&window, &QQuickWindow::frameSwapped);
            setLanguage(language);
            ASSERT_TRUE(waitUntil([&] { return !framed.isEmpty(); }));
            for (const QString& name : {u"windowsDiagnostics"_s, u"changePassword"_s}) {
                QQuickItem* row = item(name);
                ASSERT_TRUE(row);
                QQuickItem* subtitle = findItem(row, u"tileSubtitle"_s);
                SCOPED_TRACE((family + u" "_s + subtitle->property("text").toString()).toStdString());
                EXPECT_EQ(subtitle->property("font").value<QFont>().family(), family);
                EXPECT_FALSE(subtitle->property("truncated").toBool()) << "the subtitle is cut";
                EXPECT_FALSE(findItem(row, u"tileTitle"_s)->property("truncated").toBool());
                // Inside the row, clear of its paddings.
                const QRectF drawn = subtitle->mapRectToItem(
                    row, QRectF(0, 0, subtitle->property("contentWidth").toReal(),
                                subtitle->property("contentHeight").toReal()));
                EXPECT_GE(drawn.top(), row->property("topPadding").toReal() - 0.01);
                EXPECT_LE(drawn.bottom(), row->height() - row->property("bottomPadding").toReal() + 0.01);
                if (name == u"changePassword"_s) {
                    EXPECT_EQ(subtitle->property("lineCount").toInt(), 1);
                }
            }
        }
    }
}
