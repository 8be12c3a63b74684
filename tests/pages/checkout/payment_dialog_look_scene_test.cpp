// The payment dialog as drawn, in the light and the dark theme, wide and
// compact: its card's bottom corners are round (the footer keeps inside the
// rounding), and the footer's and the return pane's refresh buttons are the
// shell's filled buttons in the brand green.
#include "pages/brand/shell_brightness.h"
#include "pages/checkout/checkout_fixture.h"
#include "pages/common/shell_theme_provided.h"
#include "pages/tovra/brand/shell_locale.h"
#include "pages/tovra/brand/shell_theme.h"
#include "pages/tovra/checkout/payment_web_dialog_state.h"
#include "support/dialog_host_scene.h"
#include "support/quick_items.h"
#include "support/test_locale_cell.h"
#include "support/wait_until.h"
#include "views/qml_singleton.h"

#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace tovra;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

int distance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

struct PaymentDialogLookTest : testing::Test {
    ShellBrightness brightness;
    StateContainer state;
    pages::brand::ShellLocale locale{state, testLocaleCell()};
    QQmlEngine engine;
    DialogHostScene scene;
    std::unique_ptr<pages::checkout::PaymentWebDialogState> payment;

    PaymentDialogLookTest()
    {
        provideSingleton(engine, locale);
        provideShellTheme(engine);
        engine.addImportPath(u"qrc:/"_s);
    }
    void TearDown() override
    {
        scene.reset();
        payment.reset();
    }

    // Opens the dialog without a browser (its pane in the page's place), in
    // a window of that size; back from the provider, the return pane.
    void open(int width, int height, bool returned)
    {
        scene.reset();
        payment = std::make_unique<pages::checkout::PaymentWebDialogState>(
            quarterlyOrder(), u"https://pay.test/order/T123"_s, []() -> QCoro::Task<bool> { co_return false; }, false);
        const std::optional<QString> failed = scene.make(engine, width, height);
        ASSERT_FALSE(failed) << failed->toStdString();
        scene.open(QUrl(u"qrc:/Tovra/Pages/Checkout/PaymentWebDialog.qml"_s),
                   {{u"payment"_s, QVariant::fromValue(payment.get())}});
        if (returned)
            payment->addressChanged(u"https://pay.test/payment/return/T123"_s);
        // Shown, its entrance over, and back from the provider the check
        // it starts has ended.
        ASSERT_TRUE(waitUntil([&] { return scene.window()->isExposed() && part("paymentSurface"); }));
        ASSERT_TRUE(waitUntil([&] { return shownInFull(part("paymentSurface")); }));
        ASSERT_TRUE(waitUntil([&] { return !returned || (payment->showingReturn() && !payment->manualChecking()); }));
    }
    QQuickItem* part(const char* name) const
    {
        return findItem(scene.window()->contentItem(), QString::fromLatin1(name));
    }
};

TEST_F(PaymentDialogLookTest, TheCardsBottomCornersAreRoundAndTheRefreshButtonsAreTheShellsFilledOnes)
{
    struct Size {
        int width, height;
    } sizes[] = {{900, 700}, {600, 560}};
    for (const bool dark : {false, true}) {
        ShellBrightness::set(dark);
        for (const Size& size : sizes) {
            for (const bool returned : {false, true}) {
                SCOPED_TRACE((dark ? "dark " : "light ") + std::to_string(size.width)
                             + (returned ? " returned" : " page"));
                ASSERT_NO_FATAL_FAILURE(open(size.width, size.height, returned));
                QQuickItem* surface = part("paymentSurface");
                const QImage shot = scene.window()->grabWindow().convertToFormat(QImage::Format_RGB32);
                const QRect card = surface->mapRectToScene(QRectF(0, 0, surface->width(), surface->height())).toRect();
                const QRgb footer = pages::brand::fieldColor(pages::brand::shellSchemeOf(globalState().theme().scheme())).rgb();
                // Two pixels in from each bottom corner, outside a rounding of
                // 24 or 30: what lies beside the card, not the footer.
                for (const bool left : {true, false}) {
                    const QPoint corner(left ? card.left() + 2 : card.right() - 2, card.bottom() - 2);
                    const QPoint beside(left ? card.left() - 4 : card.right() + 4, card.bottom() - 2);
                    EXPECT_LE(distance(shot.pixel(corner), shot.pixel(beside)), 12)
                        << (left ? "left: " : "right: ") << QColor(shot.pixel(corner)).name().toStdString()
                        << " in the corner, " << QColor(shot.pixel(beside)).name().toStdString() << " beside";
                    EXPECT_GT(distance(shot.pixel(corner), footer), 24) << "the footer fills the corner";
                }
                // The footer itself, inside the rounding.
                const QPoint inside(card.center().x(), card.bottom() - 3);
                EXPECT_LE(distance(shot.pixel(inside), footer), 3) << QColor(shot.pixel(inside)).name().toStdString();

                // The refresh button shown: filled in the brand green, its
                // corners rounded, the label in the brand's ink.
                QQuickItem* button = part(returned ? "returnRefresh" : "paymentRefresh");
                ASSERT_TRUE(button);
                ASSERT_TRUE(button->isVisible());
                auto* fill = button->property("background").value<QQuickItem*>();
                ASSERT_TRUE(fill);
                EXPECT_GE(fill->property("radius").toDouble(), 12);
                const QPoint edge = button->mapToScene(QPointF(6, button->height() / 2)).toPoint();
                EXPECT_LE(distance(shot.pixel(edge), pages::brand::brandGreen), 8)
                    << QColor(shot.pixel(edge)).name().toStdString() << " where the button is filled";
                scene.reset();
            }
        }
    }
}

} // namespace
