// Every dialog of the kit and the pages, and the kit's tonal controls on a
// card, in the light and the dark theme: each text a user sees reads against
// what it is drawn on (WCAG: 4.5:1 for body text, 3:1 for bold or large text
// and icons), worked out from the items' colours and fills.
#include "pages/common/pages_scene.h"
#include "shell_brightness.h"
#include "support/text_contrast.h"
#include "support/wait_until.h"
#include "views/dialog_host.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The brand's own choices in the light look, which stay as they are: the
// white label on the brand green, and the brand green itself as the text of
// a positive state, on the white cards.
struct Exempt {
    const char* text;
    const char* why;
};
const Exempt lightBrandChoices[] = {
    {"保存并应用", "white on the brand green: the brand's filled button"},
    {"check", "the icon of the brand's filled button"},
    {"已配置", "the brand green of a positive state"},
};

bool exempt(bool dark, const QString& text)
{
    if (dark)
        return false;
    return std::any_of(std::begin(lightBrandChoices), std::end(lightBrandChoices),
                       [&](const Exempt& e) { return text == QString::fromUtf8(e.text); });
}

// The scene: a page in the shell's theme, with a dialog host for the common
// dialog and one component per dialog, made and opened by name.
const auto scene = uR"(
import QtQuick.Controls
import Tovra.Views
TovraTheme {
    id: scope
    property alias host: layer.host
    Rectangle { anchors.fill: parent; color: ShellTheme.pageColor }
    DialogLayer { id: layer; anchors.fill: parent; z: 1 }

    function show(name) {
        const made = kinds[name].createObject(scope.contentParent, {});
        if (!made)
            return null;
        if (made.open)
            made.open();
        return made;
    }
    readonly property Item contentParent: children[0]
    readonly property var kinds: ({
        logout: logout, ruleOptions: ruleOptions, ruleDetail: ruleDetail, chain: chain,
        transfer: transfer, changePassword: changePassword, announcement: announcement,
        pendingOrder: pendingOrder, kitOptions: kitOptions, kitAdd: kitAdd, controls: controls
    })

    Component { id: logout; LogoutDialog {} }
    Component {
        id: ruleOptions
        RuleOptionsDialog {
            title: "出站"
            value: "DIRECT"
            options: [{ value: "DIRECT", label: "直连", description: "不经过代理" },
                      { value: "PROXY", label: "代理", description: "经过代理" }]
        }
    }
    Component {
        id: ruleDetail
        RuleDetailDialog {
            typeKeyword: "DOMAIN-SUFFIX"; matchText: "example.com"; target: "DIRECT"
            explanation: "访问 example.com 时直连"; ruleLine: "DOMAIN-SUFFIX,example.com,DIRECT"
        }
    }
    Component { id: chain; ChainSettingsDialog {} }
    Component { id: transfer; TransferCommissionDialog { available: "¥50.00" } }
    Component { id: changePassword; ChangePasswordDialog {} }
    Component {
        id: announcement
        AnnouncementDialog { notice: ({ title: "维护通知", content: "今晚 23:00 维护\n———\n✅ 已完成", url: "https://example.com" }) }
    }
    Component {
        id: pendingOrder
        PendingOrderDialog {
            model: ({ planName: "高级版", tradeNo: "T-1", amountText: "¥20.00", loading: false,
                      methods: [{ id: 1, name: "支付宝", selected: true }, { id: 2, name: "微信", selected: false }],
                      resultValue: undefined, start: () => {}, close: () => {}, selectMethod: id => {},
                      cancelOrder: () => {}, pay: () => {} })
        }
    }
    Component {
        id: kitOptions
        OptionsDialog { anchors.fill: parent; title: "Stack"; options: ["gvisor", "system"]; value: "system" }
    }
    Component {
        id: kitAdd
        AddDialog { anchors.fill: parent; title: "Add"; valueField: ({ label: "Name", value: "a" }) }
    }
    Component {
        id: controls
        SurfacePanel {
            x: 20; y: 20; width: 420; height: 220
            Column {
                x: 20; y: 20; spacing: 12
                InlineActionButton { text: "复制链接"; iconName: "content_copy"; pressAction: () => {} }
                SoftChip { icon: "bolt"; label: "高速" }
                PlanTrafficBadge { label: "200 GB" }
            }
        }
    }
})"_s;

struct DialogContrastTest : PagesScene {
    ShellBrightness brightness;

    // A popup is open; an item (a route, the common dialog and its layer
    // entry) is at full opacity and scale.
    static bool entered(QObject* shown)
    {
        if (shown->metaObject()->indexOfProperty("opened") >= 0)
            return shown->property("opened").toBool();
        for (auto* item = qobject_cast<QQuickItem*>(shown); item; item = item->parentItem())
            if (item->opacity() < 1 || item->scale() < 1)
                return false;
        return true;
    }

    void TearDown() override
    {
        root.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
};

// The common dialog as the frame shows a message: the plain "i" badge in the
// frame's colour, and a request's own badge, accent and danger button.
platform::DialogRequest commonMessage()
{
    platform::DialogRequest request;
    request.title = u"提示"_s;
    request.body = u"订单处理中，请稍候"_s;
    request.buttons = {{u"取消"_s, false, platform::DialogButton::Style::text},
                       {u"确定"_s, true, platform::DialogButton::Style::filled}};
    return request;
}
platform::DialogRequest commonConfirmation()
{
    platform::DialogRequest request = commonMessage();
    request.icon = u"restart_alt"_s;
    request.accent = u"#E79A2F"_s;
    request.buttons.append({u"停止"_s, true, platform::DialogButton::Style::danger});
    return request;
}

TEST_F(DialogContrastTest, EveryShownTextReadsInBothThemes)
{
    const QStringList dialogs = {u"logout"_s,       u"ruleOptions"_s,  u"ruleDetail"_s,   u"chain"_s,
                                 u"transfer"_s,     u"changePassword"_s, u"announcement"_s, u"pendingOrder"_s,
                                 u"kitOptions"_s,   u"kitAdd"_s,       u"controls"_s,     u"commonMessage"_s,
                                 u"commonConfirmation"_s};
    for (const bool dark : {false, true}) {
        ShellBrightness::set(dark);
        for (const QString& name : dialogs) {
            SCOPED_TRACE(name.toStdString() + (dark ? ", dark" : ", light"));
            loadScene(("import QtQuick\nimport Tovra.Pages\n" + scene).toUtf8(), 900, 700);
            std::optional<std::optional<QVariant>> closedWith;
            std::optional<QCoro::Task<void>> common;
            QPointer<QObject> shown;
            if (name.startsWith(u"common"_s)) {
                common.emplace(openDialog(name == u"commonMessage"_s ? commonMessage() : commonConfirmation(),
                                          &closedWith));
                ASSERT_TRUE(waitUntil([&] { return bool(shown = findItem(root.get(), u"commonDialog"_s)); }));
            } else {
                QVariant made;
                ASSERT_TRUE(QMetaObject::invokeMethod(root.get(), "show", Q_RETURN_ARG(QVariant, made),
                                                      Q_ARG(QVariant, name)));
                shown = made.value<QObject*>();
                ASSERT_TRUE(shown) << "made";
            }
            ASSERT_TRUE(waitUntil([&] { return !shown || entered(shown); })) << "its entrance is over";
            const QList<TextReading> readings = readTexts(window.contentItem());
            EXPECT_GE(readings.size(), 2);
            for (const TextReading& r : readings)
                if (r.ratio < r.required && !exempt(dark, r.text))
                    ADD_FAILURE() << r.text.toStdString() << ": " << r.ink.name().toStdString() << " on "
                                  << r.background.name().toStdString() << " reads at " << r.ratio << ":1, needs "
                                  << r.required;
            root.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            if (common)
                EXPECT_TRUE(waitUntil([&] { return closedWith.has_value(); }));
        }
    }
}

} // namespace
