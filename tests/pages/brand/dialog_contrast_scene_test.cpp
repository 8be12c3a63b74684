// Every dialog of the kit and the pages, and the kit's tonal controls on a
// card, in the light and the dark theme: each text a user sees reads against
// what it is drawn on (WCAG: 4.5:1 for body text, 3:1 for bold or large text
// and icons), worked out from the items' colours and fills.
#include "pages/common/pages_scene.h"
#include "pages/tovra/brand/shell_locale.h"
#include "support/test_locale_cell.h"
#include "views/qml_singleton.h"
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

// The Part's own colours, kept as they are. In the light look: texts and
// icons in the brand green and its text green, the action blue, the danger
// red and the warning amber, and white on the brand green (here the light
// glass lies over the barrier with no blur under it, as a plain window has
// none, so it reads greyer than in the client's frame). In both looks: the
// style's white label on the danger red of a destructive button (3.9:1).
struct Exempt {
    const char* ink;
    const char* on; // any background when empty
    bool lightOnly;
    const char* why;
};
const Exempt partColours[] = {
    {"#17c48b", "", true, "the brand green"},
    {"#0e7761", "", true, "the brand's text green"},
    {"#2563eb", "", true, "the action blue"},
    {"#e5484d", "", true, "the danger red"},
    {"#e79a2f", "", true, "the warning amber"},
    {"#596272", "", true, "the light slate of secondary texts"},
    {"#737b88", "", true, "an input's hint"},
    {"#ffffff", "#17c48b", true, "white on the brand green: the brand's filled buttons"},
    {"#ffffff", "#e5484d", false, "white on the danger red: the Part's destructive button"},
};

bool exempt(bool dark, const TextReading& r)
{
    const QColor drawn = r.item->property("color").value<QColor>();
    return std::any_of(std::begin(partColours), std::end(partColours), [&](const Exempt& e) {
        return (!e.lightOnly || !dark) && QColor(QString::fromLatin1(e.ink)).rgb() == drawn.rgb()
               && (*e.on == 0 || QColor(QString::fromLatin1(e.on)).rgb() == r.background.rgb());
    });
}

// The scene: a page in the shell's theme, with a dialog host for the common
// dialog and one component per dialog, made and opened by name.
const auto scene = uR"(
import QtQuick.Controls
import QtQuick.Controls.Material
import Tovra.Views
TovraTheme {
    id: scope
    property alias host: layer.host
    Rectangle { anchors.fill: parent; color: ShellTheme.pageColor }
    // The frame's accent is the application theme's, not the shell's.
    DialogLayer { id: layer; anchors.fill: parent; z: 1; Material.accent: primaryColor; primaryColor: frameAccent }
    property color frameAccent
    // The popups lie in the window's overlay, which takes the theme from the
    // window, as the client's frame gives it.
    function themeOverlay(framePrimary) {
        const overlay = Overlay.overlay;
        overlay.Material.theme = ShellTheme.dark ? Material.Dark : Material.Light;
        overlay.Material.accent = framePrimary;
        overlay.Material.background = ShellTheme.scaffoldBackground;
    }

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
    StateContainer state;
    pages::brand::ShellLocale locale{state, testLocaleCell()};

    DialogContrastTest() { provideSingleton(engine, locale); }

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
            // As the client's frame: the application theme's primary colour.
            root->setProperty("frameAccent", globalState().theme().scheme().primary);
            QMetaObject::invokeMethod(root.get(), "themeOverlay",
                                      Q_ARG(QVariant, QVariant::fromValue(globalState().theme().scheme().primary)));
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
            for (const TextReading& r : readings) {
                if (r.ratio < r.required && !exempt(dark, r)) {
                    ADD_FAILURE() << r.text.toStdString() << ": " << r.ink.name().toStdString() << " on "
                                  << r.background.name().toStdString() << " reads at " << r.ratio << ":1, needs "
                                  << r.required;
                }
            }
            root.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            if (common) {
                EXPECT_TRUE(waitUntil([&] { return closedWith.has_value(); }));
            }
        }
    }
}

} // namespace
