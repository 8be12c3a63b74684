// The checkout page offscreen on its backend against the stand-in gateway:
// what it shows while the methods load and after each outcome, taps on
// periods, methods and the coupon button, the reset-pack hint, the bottom
// bar's layout by width, and how the page closes.
#include "pages/common/shell_theme_provided.h"
#include "pages/common/test_page_context.h"
#include "pages/tovra/checkout/checkout_page_model.h"
#include "pages/tovra/brand/shell_locale.h"

#include "checkout_fixture.h"
#include "support/fake_desktop.h"
#include "support/quick_items.h"
#include "support/test_locale_cell.h"
#include "support/wait_until.h"
#include "views/qml_singleton.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::pages::account;
using namespace tovra::pages::brand;
using namespace tovra::pages::checkout;
using namespace tovra::test;
using namespace Qt::StringLiterals;
using tovra::fake::FakeAnswer;

namespace {

class CheckoutPageTest : public CheckoutPageFixture {
protected:
    void SetUp() override
    {
        CheckoutPageFixture::SetUp();
        provideSingleton(engine, locale);
        provideShellTheme(engine);
        engine.addImportPath(u"qrc:/"_s);
        plan.description = u"一；二；三；四；五"_s;
    }
    void TearDown() override
    {
        // The page's bindings read the model, so the page has to go before it.
        root.reset();
        model.reset();
        CheckoutPageFixture::TearDown();
    }

    void show(QList<PlanPeriod> offered, std::optional<PlanPeriod> initial = std::nullopt, int width = 760)
    {
        // The next line destroys the previous model, so the page bound to it is dropped first.
        root.reset();
        model = std::make_unique<CheckoutPageModel>(*client, session, plan, std::move(offered), initial);
        context.adopt(*model);
        QQmlComponent component(&engine);
        component.setData("import Tovra.Pages\nTovraCheckoutPage {}", QUrl(u"inline.qml"_s));
        // The view model is passed as an initial property, so it is set before the page's bindings
        // are first evaluated. If creation fails or yields something other than an item, root
        // stays null and the assertion below prints the component's errors.
        root.reset(qobject_cast<QQuickItem*>(
            component.createWithInitialProperties({{u"viewModel"_s, QVariant::fromValue(model.get())}})));
        ASSERT_TRUE(root) << component.errorString().toStdString();
        window.resize(width, 900);
        // This sets the visual parent only; `root` still owns the page.
        root->setParentItem(window.contentItem());
        root->setSize(QSizeF(width, 900));
        window.show();
        // Clicks and focus need a window that is really on display, so nothing goes on before it
        // is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void showLoaded(QList<PlanPeriod> offered, std::optional<PlanPeriod> initial = std::nullopt, int width = 760)
    {
        show(std::move(offered), std::move(initial), width);
        ASSERT_TRUE(waitUntil([this] { return !model->loadingMethods(); }));
    }

    QQuickItem* item(const QString& name) const { return findItem(root.get(), name); }
    // A missing item gives an empty string, so the comparison in the test fails there instead of
    // the lookup crashing.
    QString text(const QString& within, const QString& name) const
    {
        QQuickItem* it = findItem(item(within), name);
        return it ? it->property("text").toString() : QString();
    }
    // isVisible() also takes the ancestors into account, so an item inside a hidden panel counts
    // as hidden.
    bool visible(const QString& name) const { return item(name) && item(name)->isVisible(); }
    void click(QQuickItem* target)
    {
        ASSERT_TRUE(target);
        // The window takes the click in its own coordinates, so the item's centre is mapped to the
        // scene first.
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
    }
    // Brings the item into the scrolling column's view, then clicks it.
    void scrollAndClick(QQuickItem* target)
    {
        ASSERT_TRUE(target);
        QQuickItem* scroll = item(u"checkoutScroll"_s);
        auto* content = scroll->property("contentItem").value<QQuickItem*>();
        // Measured against the scrolled content, so the result does not depend on how far the
        // column is scrolled already.
        const double y = target->mapToItem(content, QPointF()).y();
        // The furthest the column can scroll, or 0 when everything fits. With content 1200 high in
        // a view of 700 the limit is 500, so an item at 650 is reached by scrolling to 500.
        const double most = std::max(0.0, scroll->property("contentHeight").toDouble() - scroll->height());
        scroll->setProperty("contentY", std::min(y, most));
        click(target);
    }
    // The keys go to the window, which passes them to the item with active focus, so the caller
    // has to focus the field first. The characters travel as the events' text; the key code stays
    // unknown.
    void type(const QString& text)
    {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QGuiApplication::sendEvent(&window, &press);
            QGuiApplication::sendEvent(&window, &release);
        }
    }
    // Gives the item's rectangle in the page's coordinates, which makes items under different
    // parents comparable. The named item has to exist.
    QRectF box(const QString& name) const
    {
        QQuickItem* it = item(name);
        return it->mapRectToItem(root.get(), QRectF(0, 0, it->width(), it->height()));
    }

    // Members are destroyed in reverse order, so the page and the model go before the engine, and
    // the engine before the locale it was given as a singleton.
    StateContainer state;
    ShellLocale locale{state, testLocaleCell()};
    QQmlEngine engine;
    // The engine's page context, with the run's frame: messages reach `toasts`.
    TestPageContext context{frame::runFrame(), &engine};
    QQuickWindow window;
    std::unique_ptr<CheckoutPageModel> model;
    std::unique_ptr<QQuickItem> root;
};

TEST_F(CheckoutPageTest, ChoosesPeriodAndMethodAndConfirms)
{
    // The delay leaves time to look at the loading state before the answer comes.
    answerMethodsAfter(150);
    show(periods);
    EXPECT_TRUE(visible(u"methodsLoading"_s)) << "the page starts the load itself";
    EXPECT_FALSE(item(u"payButton"_s)->isEnabled()) << "no confirming while the methods load";
    ASSERT_TRUE(waitUntil([this] { return !model->loadingMethods(); }));
    EXPECT_FALSE(visible(u"methodsLoading"_s));
    EXPECT_TRUE(item(u"payButton"_s)->isEnabled());

    EXPECT_EQ(text(u"checkoutPlanCard"_s, u"planSummary"_s), u"月付 · 100 GB 流量"_s);
    EXPECT_EQ(text(u"checkoutPlanCard"_s, u"cardPayable"_s), u"¥30"_s);
    // The description holds five entries, split at full-width semicolons, and the card stops after
    // four.
    EXPECT_EQ(findItems(item(u"checkoutPlanCard"_s), u"featureText"_s).size(), 4);
    EXPECT_EQ(text(u"periodTile0"_s, u"tileMark"_s), u"check_circle"_s);
    EXPECT_EQ(text(u"periodTile1"_s, u"tileSubtitle"_s), u"¥300"_s);
    EXPECT_EQ(text(u"methodTile0"_s, u"tileMark"_s), u"check_circle"_s) << "the first method is chosen";
    EXPECT_FALSE(visible(u"resetHint"_s));
    EXPECT_FALSE(visible(u"noMethods"_s));

    scrollAndClick(item(u"periodTile1"_s));
    EXPECT_EQ(text(u"periodTile1"_s, u"tileMark"_s), u"check_circle"_s);
    EXPECT_EQ(text(u"periodTile0"_s, u"tileMark"_s), u"radio_button_unchecked"_s);
    EXPECT_EQ(text(u"checkoutBar"_s, u"barPayable"_s), u"¥300"_s);
    scrollAndClick(item(u"methodTile1"_s));
    EXPECT_EQ(text(u"methodTile1"_s, u"tileMark"_s), u"check_circle"_s);

    QSignalSpy finished(model.get(), &CheckoutPageModel::finished);
    click(item(u"payButton"_s));
    ASSERT_EQ(finished.size(), 1);
    // Nothing was typed, so the request has no coupon code.
    EXPECT_EQ(model->result(), (CheckoutRequest{periods[1], std::nullopt, u"2"_s}));
}

TEST_F(CheckoutPageTest, TheBackButtonClosesWithoutARequest)
{
    showLoaded(periods);
    QSignalSpy finished(model.get(), &CheckoutPageModel::finished);
    // The button is looked up within the header, so an item of the same name elsewhere on the page
    // would not be clicked.
    click(findItem(item(u"checkoutHeader"_s), u"headerBack"_s));
    ASSERT_EQ(finished.size(), 1);
    EXPECT_FALSE(model->result());
}

TEST_F(CheckoutPageTest, ACheckedCouponShowsUntilTheCodeChanges)
{
    showLoaded(periods);
    FakeAnswer slow =
        FakeAnswer::with(200, R"({"ok":true,"data":{"code":"SAVE15","name":"Fifteen","type":2,"value":15}})");
    // Keeps the check running long enough to read the button's busy label and its disabled state.
    slow.delayMs = 150;
    gateway(0).setOperationAnswer(couponPath, slow);
    QQuickItem* field = findItem(item(u"couponInput"_s), u"inputField"_s);
    ASSERT_TRUE(field);
    // Without focus on the inner field the typed keys would not reach it.
    field->forceActiveFocus();
    type(u"SAVE15"_s);
    EXPECT_EQ(model->couponText(), u"SAVE15"_s);
    EXPECT_FALSE(visible(u"couponNotice"_s));

    scrollAndClick(item(u"couponButton"_s));
    EXPECT_EQ(text(u"couponPanel"_s, u"buttonLabel"_s), u"校验中"_s);
    EXPECT_FALSE(item(u"couponButton"_s)->isEnabled());
    EXPECT_TRUE(item(u"payButton"_s)->isEnabled()) << "a coupon check does not block confirming";
    ASSERT_TRUE(waitUntil([this] { return !model->checkingCoupon(); }));
    EXPECT_EQ(text(u"couponPanel"_s, u"buttonLabel"_s), u"验证"_s);
    EXPECT_TRUE(visible(u"couponNotice"_s));
    EXPECT_EQ(text(u"couponNotice"_s, u"noticeText"_s), u"优惠券可用：Fifteen，已优惠 ¥4.5"_s);
    // 3000 less 15 percent is 2550 cents, shown as ¥25.5 beside the original ¥30.
    EXPECT_EQ(text(u"checkoutBar"_s, u"barPayable"_s), u"¥25.5"_s);
    EXPECT_EQ(text(u"checkoutBar"_s, u"barDiscount"_s), u"原价 ¥30 · 已优惠 ¥4.5"_s);
    EXPECT_TRUE(visible(u"cardDiscount"_s));

    // The click on the button came in between, so the field takes the focus again before more is
    // typed.
    field->forceActiveFocus();
    type(u"X"_s);
    EXPECT_FALSE(visible(u"couponNotice"_s)) << "one more character drops the coupon";
    EXPECT_FALSE(visible(u"barDiscount"_s));
    EXPECT_EQ(text(u"checkoutBar"_s, u"barPayable"_s), u"¥30"_s);
}

TEST_F(CheckoutPageTest, ThePaymentPanelSaysWhyThereIsNothingToChoose)
{
    gateway(0).setData(methodsPath, R"({"methods":[]})");
    showLoaded(periods);
    EXPECT_TRUE(visible(u"noMethods"_s));
    EXPECT_EQ(text(u"noMethods"_s, u"stripText"_s),
              u"没有可用支付方式。余额足够或免费订单可直接确认，否则会提示无法付款。"_s);
    EXPECT_FALSE(visible(u"methodsError"_s));

    // The second answer needs a new page, because the load runs once for each model. showLoaded()
    // replaces both.
    gateway(0).setOperationAnswer(methodsPath,
                                  FakeAnswer::with(200, R"({"ok":false,"error":{"code":"X","message":"通道维护中"}})"));
    showLoaded(periods);
    EXPECT_TRUE(visible(u"methodsError"_s));
    EXPECT_EQ(text(u"methodsError"_s, u"stripText"_s), u"通道维护中"_s);
    // An empty list and a failed load each have their own strip, and one of them hides the other.
    EXPECT_FALSE(visible(u"noMethods"_s));
    // A plain click is enough, as the button sits in the bottom bar outside the scrolling column.
    click(item(u"payButton"_s));
    ASSERT_TRUE(model->result()) << "a failed load still lets the user confirm";
    EXPECT_EQ(model->result()->methodId, std::nullopt);
}

TEST_F(CheckoutPageTest, AResetPackShowsItsHintAbovePeriods)
{
    const PlanPeriod reset{u"reset_price"_s, u"重置流量包"_s, 500};
    showLoaded({reset}, reset);
    EXPECT_TRUE(visible(u"resetHint"_s));
    // The y axis points down, so a bottom edge smaller than the other's top means the hint lies
    // above the panel. The next check puts it below the plan card.
    EXPECT_LT(box(u"resetHint"_s).bottom(), box(u"periodPanel"_s).top());
    EXPECT_GT(box(u"resetHint"_s).top(), box(u"checkoutPlanCard"_s).bottom());
    EXPECT_EQ(text(u"checkoutPlanCard"_s, u"planSummary"_s), u"重置流量包 · 100 GB 流量"_s);
}

TEST_F(CheckoutPageTest, TheBottomBarStacksBelow460)
{
    struct Case {
        int barWidth;
        bool stacked;
    };
    // 459 and 460 sit on either side of the switch, which goes by the width of the bar and not of
    // the window. A bar of 460 needs a window of 500.
    for (const Case c : {Case{459, true}, Case{460, false}, Case{680, false}, Case{300, true}}) {
        SCOPED_TRACE(c.barWidth);
        // The page keeps 20 on either side of its column.
        showLoaded(periods, std::nullopt, c.barWidth + 40);
        const QRectF bar = box(u"checkoutBar"_s);
        const QRectF button = box(u"payButton"_s);
        const QRectF amounts = box(u"barAmounts"_s);
        EXPECT_EQ(bar.width(), c.barWidth);
        EXPECT_EQ(button.height(), 52);
        if (c.stacked) {
            // The bar keeps 16 on each side, so a bar of 459 leaves a button of 427.
            EXPECT_EQ(button.width(), c.barWidth - 32) << "as wide as the bar's inside";
            EXPECT_GE(button.top() - amounts.bottom(), 12);
        } else {
            EXPECT_GE(button.width(), 210);
            EXPECT_GE(button.left() - amounts.right(), 16);
            EXPECT_LT(button.top(), amounts.bottom()) << "beside the amounts";
        }
        // In both layouts the scrolling column ends at least 12 above the bar, so the taller
        // stacked bar does not cover it.
        EXPECT_LE(box(u"checkoutScroll"_s).bottom() + 12, bar.top());
    }
}

TEST_F(CheckoutPageTest, TheColumnIsAtMost720WideAndCentred)
{
    showLoaded(periods, std::nullopt, 1000);
    const QRectF frame = box(u"checkoutFrame"_s);
    EXPECT_EQ(frame.width(), 720);
    // The window is 1000 wide and the column 720, which leaves 280, or 140 on each side.
    EXPECT_EQ(frame.left(), 140);
    EXPECT_EQ(frame.top(), 56);
    EXPECT_EQ(frame.bottom(), 900 - 16);
}

} // namespace
