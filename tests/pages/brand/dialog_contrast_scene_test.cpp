// Every dialog of the kit and the pages (the web dialogs' frames around the
// page among them, with the chat's loading overlay and the payment's return
// pane), the kit's tonal controls on a card, a plan of the store with its
// buy button and the rules pane's headers, in the light and the dark theme:
// each text a user sees reads against what it is drawn on (WCAG: 4.5:1 for
// body text, 3:1 for large text and icons), worked out from the items'
// colours and fills.
#include "pages/checkout/checkout_fixture.h"
#include "pages/common/shell_theme_provided.h"
#include "pages/tovra/account/tovra_shell_state.h"
#include "pages/tovra/brand/client_config_for_messages.h"
#include "pages/tovra/brand/shell_locale.h"
#include "pages/tovra/checkout/checkout_page_model.h"
#include "pages/tovra/checkout/payment_web_dialog_state.h"
#include "pages/tovra/home/home_page_model.h"
#include "support/quick_items.h"
#include "support/test_locale_cell.h"
#include "views/qml_singleton.h"
#include "views/quick_scene.h"
#include "shell_brightness.h"
#include "support/text_contrast.h"
#include "support/wait_until.h"
#include "views/dialog_host.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>

#include <map>

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The Part's own colours, kept as they are. In the light look: texts and
// icons in the brand green and its text green, the action blue, the danger
// red, the warning amber, the checkout's orange and the success green of a
// plan's benefit checks, and white on the brand green (here the light glass
// lies over the barrier with no blur under it, as a plain window has none,
// so it reads greyer than in the client's frame). In both looks: the style's white label on the danger red of a
// destructive button (3.9:1).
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
    {"#ff8a00", "", true, "the checkout's accent orange"},
    {"#1fc59a", "", true, "the success green of a plan's benefit check"},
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

// The label of the style's filled button (highlighted, not flat): the style
// draws it in white on every fill, in both themes. A foreground set on such a
// button turns it into the theme's text colour instead, dark on the light
// theme's fills, unlike every other filled button.
bool isStyleFilledLabel(const QQuickItem* text)
{
    const QQuickItem* label = text->parentItem();
    const QQuickItem* button = label ? label->parentItem() : nullptr;
    return button && label->inherits("QQuickIconLabel") && button->inherits("QQuickButton")
           && button->property("highlighted").toBool() && !button->property("flat").toBool();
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
        pendingOrder: pendingOrder, kitOptions: kitOptions, kitAdd: kitAdd, controls: controls,
        auth: auth, checkout: checkout, payment: payment, support: support, nodeRecovery: nodeRecovery,
        ruleHeaders: ruleHeaders, paymentReturn: payment, supportLoading: support, planPanel: planPanel
    })
    // What the dialogs of the shell's flows are opened with, set by the test.
    property var shellState
    property var checkoutModel
    property var paymentState
    property var homeModel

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
    Component { id: auth; AuthFlowDialog { session: scope.shellState.session } }
    Component { id: checkout; CheckoutDialog { model: scope.checkoutModel } }
    // The frame around the page: the page itself is the provider's.
    Component { id: payment; PaymentWebDialog { payment: scope.paymentState } }
    Component { id: support; SupportWebDialog {} }
    Component { id: nodeRecovery; NodeRecoveryDialog { home: scope.homeModel } }
    // A plan of the store with its buy button, on the page as the store
    // shows it.
    Component {
        id: planPanel
        PlanPanel {
            x: 20; y: 20; width: 420
            card: ({ name: "季卡", traffic: "200 GB", price: "¥58", buyable: true,
                     features: ["不限设备", "全球节点"], moreFeatures: 2 })
        }
    }
    // The rules pane's headers, on the page as the pane shows them.
    Component {
        id: ruleHeaders
        Column {
            x: 20; y: 20; width: 600; spacing: 14
            RuleEditorHeader { width: parent.width }
            RuleListHeader { width: parent.width; count: 3 }
            EmptyRuleList { width: parent.width }
        }
    }
})"_s;

// The scene on the stand-in gateway, which the checkout's page asks for its
// payment methods and its coupon.
struct DialogContrastTest : CheckoutPageFixture {
    ShellBrightness brightness;
    StateContainer state;
    pages::brand::ShellLocale locale{state, testLocaleCell()};
    GatewayClientConfig configBefore = pages::brand::activeClientConfigForMessages();
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQmlComponent> component;
    pages::account::TovraShellState shell;
    pages::home::HomePageModel home;
    std::unique_ptr<pages::checkout::CheckoutPageModel> checkout;
    std::unique_ptr<pages::checkout::PaymentWebDialogState> payment;
    std::unique_ptr<QQuickItem> root;

    DialogContrastTest()
    {
        engine.addImportPath(u"qrc:/"_s);
        provideSingleton(engine, locale);
        provideShellTheme(engine);
    }

    void SetUp() override
    {
        CheckoutPageFixture::SetUp();
        plan.description = u"不限设备；全球节点；专属客服"_s;
    }

    void loadScene(int width, int height)
    {
        component = std::make_unique<QQmlComponent>(&engine);
        component->setData(("import QtQuick\nimport Tovra.Pages\n" + scene).toUtf8(), QUrl(u"qrc:/contrast.qml"_s));
        root.reset(qobject_cast<QQuickItem*>(component->create()));
        ASSERT_TRUE(root) << component->errorString().toStdString();
        window.resize(width, height);
        root->setParentItem(window.contentItem());
        root->setSize(QSizeF(width, height));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // What a dialog is opened with, made afresh for each.
    void prepare(const QString& name)
    {
        if (name == u"auth"_s) {
            root->setProperty("shellState", QVariant::fromValue(&shell));
        } else if (name == u"nodeRecovery"_s) {
            root->setProperty("homeModel", QVariant::fromValue(&home));
        } else if (name == u"checkout"_s) {
            checkout = std::make_unique<pages::checkout::CheckoutPageModel>(*client, session, plan, periods);
            root->setProperty("checkoutModel", QVariant::fromValue(checkout.get()));
        } else if (name == u"payment"_s || name == u"paymentReturn"_s) {
            // No browser: the frame shows its pane in the page's place.
            payment = std::make_unique<pages::checkout::PaymentWebDialogState>(
                quarterlyOrder(), u"https://pay.test/order/T123"_s, []() -> QCoro::Task<bool> { co_return false; }, false);
            // The provider sent the user back: the return pane, asking the
            // service.
            if (name == u"paymentReturn"_s)
                payment->addressChanged(u"https://pay.test/payment/return/T123"_s);
            root->setProperty("paymentState", QVariant::fromValue(payment.get()));
        } else if (name == u"support"_s || name == u"supportLoading"_s) {
            // An address the chat never shows: its pane, not a page.
            GatewayClientConfig config;
            config.supportUrl = u"mailto:help@support.test"_s;
            pages::brand::setActiveClientConfigForMessages(config);
        }
    }
    // The confirmed coupon's note on the checkout; the chat's loading overlay
    // in the pane's place, as it shows while the page connects (the scene
    // has no browser to connect).
    void settle(const QString& name)
    {
        if (name == u"supportLoading"_s) {
            QQuickItem* overlay = findItem(window.contentItem(), u"supportOverlay"_s);
            QQuickItem* pane = findItem(window.contentItem(), u"supportPane"_s);
            ASSERT_TRUE(overlay && pane);
            pane->setVisible(false);
            overlay->setVisible(true);
            return;
        }
        if (name == u"paymentReturn"_s) {
            ASSERT_TRUE(waitUntil([&] { return payment->showingReturn() && !payment->manualChecking(); }));
            return;
        }
        if (name != u"checkout"_s)
            return;
        ASSERT_TRUE(waitUntil([&] { return !checkout->loadingMethods(); }));
        checkout->setCouponText(u"SAVE15"_s);
        checkout->checkCoupon();
        ASSERT_TRUE(waitUntil([&] { return !checkout->couponNotice().isEmpty(); }));
    }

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

    void closeScene()
    {
        root.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        closeScene();
        checkout.reset();
        payment.reset();
        pages::brand::setActiveClientConfigForMessages(configBefore);
        CheckoutPageFixture::TearDown();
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

// Texts each scene must show among those it reads: a colour mended once is
// only guarded while its text is read.
const std::map<QString, QStringList> mustRead = {
    {u"logout"_s, {u"退出"_s}},
    {u"chain"_s, {u"待配置"_s, u"保存并应用"_s}},
    {u"auth"_s, {u"注册账号"_s, u"发送"_s}},
    {u"checkout"_s, {u"优惠券可用"_s, u"不限设备"_s}},
    {u"payment"_s, {u"季付套餐"_s, u"已支付，刷新状态"_s}},
    {u"support"_s, {u"在线客服"_s, u"在线客服地址无效，无法打开。"_s}},
    {u"supportLoading"_s, {u"在线客服"_s, u"正在连接在线客服..."_s}},
    {u"paymentReturn"_s, {u"正在确认支付结果"_s, u"刷新订单状态"_s}},
    {u"planPanel"_s, {u"季卡"_s, u"购买套餐"_s}},
    {u"nodeRecovery"_s, {u"更新节点"_s}},
    {u"ruleHeaders"_s, {u"3 条"_s, u"快速"_s}},
};

TEST_F(DialogContrastTest, EveryShownTextReadsInBothThemes)
{
    const QStringList dialogs = {u"logout"_s,       u"ruleOptions"_s,  u"ruleDetail"_s,   u"chain"_s,
                                 u"transfer"_s,     u"changePassword"_s, u"announcement"_s, u"pendingOrder"_s,
                                 u"kitOptions"_s,   u"kitAdd"_s,       u"controls"_s,     u"commonMessage"_s,
                                 u"commonConfirmation"_s, u"auth"_s, u"checkout"_s, u"payment"_s,
                                 u"support"_s,      u"supportLoading"_s, u"paymentReturn"_s, u"nodeRecovery"_s,
                                 u"ruleHeaders"_s,  u"planPanel"_s};
    for (const bool dark : {false, true}) {
        ShellBrightness::set(dark);
        for (const QString& name : dialogs) {
            SCOPED_TRACE(name.toStdString() + (dark ? ", dark" : ", light"));
            // The checkout fills the window: tall enough for its coupon's note.
            loadScene(900, name == u"checkout"_s ? 1200 : 700);
            // As the client's frame: the application theme's primary colour.
            root->setProperty("frameAccent", globalState().theme().scheme().primary);
            QMetaObject::invokeMethod(root.get(), "themeOverlay",
                                      Q_ARG(QVariant, QVariant::fromValue(globalState().theme().scheme().primary)));
            prepare(name);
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
            settle(name);
            const QList<TextReading> readings = readTexts(window.contentItem());
            EXPECT_GE(readings.size(), 2);
            for (const QString& text : mustRead.count(name) ? mustRead.at(name) : QStringList()) {
                EXPECT_TRUE(std::any_of(readings.begin(), readings.end(),
                                        [&](const TextReading& r) { return r.text.startsWith(text); }))
                    << text.toStdString() << " is read";
            }
            for (const TextReading& r : readings) {
                if (isStyleFilledLabel(r.item)) {
                    EXPECT_EQ(r.item->property("color").value<QColor>().name(QColor::HexArgb), u"#ffffffff"_s)
                        << r.text.toStdString() << ": the filled button's label";
                }
                if (r.ratio < r.required && !exempt(dark, r)) {
                    ADD_FAILURE() << r.text.toStdString() << ": " << r.ink.name().toStdString() << " on "
                                  << r.background.name().toStdString() << " reads at " << r.ratio << ":1, needs "
                                  << r.required;
                }
            }
            closeScene();
            if (common) {
                EXPECT_TRUE(waitUntil([&] { return closedWith.has_value(); }));
            }
        }
    }
}

} // namespace
