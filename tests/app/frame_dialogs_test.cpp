// The client's frame with its dialogs open, in the light and the dark
// theme: the title bar's own buttons stay on top, in reach and readable over
// the checkout page and the payment dialog; toasts and the common dialogs
// show above a shell dialog, and a common dialog there takes the input; the
// update prompt and a link's offer draw their styled pieces.
#include "client_run_fixture.h"

#include "client_run.h"

#include "common/app_path.h"
#include "core/core_controller.h"
#include "display/display_kit.h"
#include "pages/tovra/account/plan_helpers.h"
#include "pages/tovra/brand/backdrop_picture.h"
#include "pages/tovra/account/tovra_shell_services.h"
#include "pages/tovra/account/tovra_shell_state.h"
#include "pages/tovra/checkout/checkout_page_model.h"
#include "pages/tovra/checkout/payment_web_dialog_state.h"
#include "providers/global_state.h"
#include "providers/service_cells.h"
#include "providers/settings_cells.h"
#include "providers/state_container.h"
#include "support/consistent_animation_steps.h"
#include "support/quick_items.h"
#include "support/run_task.h"
#include "support/text_contrast.h"
#include "support/wait_until.h"
#include "actions/common_action.h"
#include "l10n/current_app_localizations.h"
#include "platform/single_instance/link_manager.h"
#include "views/dialog_host.h"
#include "views/frame_services.h"
#include "platform/desktop/url_launcher.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QQuickTextDocument>
#include <QStyleHints>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace tovra {
namespace {

using pages::account::TovraShellState;

// Every text must stand out from what is under it by at least 3:1, WCAG's
// floor for large text and for icons and the parts of controls: a text
// drawn in the other theme's colour (white on a light surface, near-black
// on a dark one) lies far below it.
constexpr double minimumContrast = 3.0;

// A dialog and how it is opened; it gives the dialog's item once shown.
struct Dialog {
    const char* name;
    std::function<QQuickItem*()> open;
};

class FrameDialogsTest : public test::ClientRunFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ClientRunFixture::SetUp());
        ASSERT_NO_FATAL_FAILURE(startSignedIn());
        frame = run->window();
        state = shellState;
    }
    void setDark(bool dark)
    {
        run->cells()->update(themeSettingProvider(), [&](ThemeProps props) {
            props.themeMode = dark ? ThemeMode::dark : ThemeMode::light;
            props.pureBlack = false;
            return props;
        });
        ASSERT_TRUE(test::waitUntil([&] { return globalState().theme().scheme().dark == dark; }, 20s));
    }

    // A shell dialog opened as the shell opens it; its visual item once it
    // has entered.
    QQuickItem* openShellDialog(const QString& url, const QVariantMap& properties = {})
    {
        QPointer<QObject> made;
        opening.push_back(state->openDialog(QUrl(url), properties, 1h, [&made](QObject* d) { made = d; }));
        return entered([&] { return made.data(); });
    }
    // The dialog once it is open and its entrance is over: the popup's item.
    QQuickItem* entered(const std::function<QObject*()>& dialog)
    {
        QObject* popup = nullptr;
        if (!test::waitUntil([&] { return (popup = dialog()) && popup->property("opened").toBool(); }))
            return nullptr;
        shownPopups.append(popup);
        auto* content = popup->property("contentItem").value<QQuickItem*>();
        QQuickItem* item = content ? content->parentItem() : nullptr;
        EXPECT_TRUE(test::waitUntil([&] { return settled(item); }));
        return item;
    }
    // Whether the item is shown in full and every frosted picture behind
    // the window's cards has been taken: the blurred picture joins a card a
    // few frames after it shows, later still on a loaded machine.
    bool settled(QQuickItem* item) const
    {
        if (!item || !test::shownInFull(item))
            return false;
        QList<QQuickItem*> items{frame->contentItem()};
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (auto* picture = qobject_cast<pages::brand::BackdropPicture*>(items[i]); picture && picture->busy())
                return false;
            items.append(items[i]->childItems());
        }
        return true;
    }
    // The demo's second plan, and an unpaid order of it.
    static GatewayPlan plan()
    {
        GatewayPlan p;
        p.id = u"2"_s;
        p.name = u"高级版"_s;
        p.monthPrice = 2000;
        return p;
    }
    static GatewayOrder order()
    {
        GatewayOrder o;
        o.tradeNo = u"T-1"_s;
        o.status = u"0"_s;
        o.planName = plan().name;
        o.period = u"month_price"_s;
        o.totalAmount = 2000;
        return o;
    }
    // The checkout page of the plan, and the payment dialog of the order
    // (its page cannot be shown here: the dialog says so).
    QQuickItem* openCheckout()
    {
        auto* model = new pages::checkout::CheckoutPageModel(
            state->services()->gateway(), *state->session()->current(), plan(),
            {pages::account::PlanPeriod{u"month_price"_s, u"月付"_s, 2000}}, std::nullopt, state);
        return openShellDialog(u"qrc:/Tovra/Pages/Checkout/CheckoutDialog.qml"_s,
                               {{u"model"_s, QVariant::fromValue(model)}});
    }
    QQuickItem* openPayment()
    {
        auto* payment = new pages::checkout::PaymentWebDialogState(
            order(), u"https://pay.example.test/T-1"_s, []() -> QCoro::Task<bool> { co_return false; }, false,
            pages::brand::makeQtOneShotTimer, state);
        return openShellDialog(u"qrc:/Tovra/Pages/Checkout/PaymentWebDialog.qml"_s,
                               {{u"payment"_s, QVariant::fromValue(payment)}});
    }

    // Closes the shell dialogs opened and waits until they have gone.
    void closeDialogs()
    {
        for (const QPointer<QObject>& popup : std::as_const(shownPopups))
            if (popup)
                QMetaObject::invokeMethod(popup, "close");
        EXPECT_TRUE(test::waitUntil([&] {
            return std::none_of(shownPopups.cbegin(), shownPopups.cend(), [](const QPointer<QObject>& popup) {
                return popup && popup->property("visible").toBool();
            });
        }));
        shownPopups.clear();
    }

    struct Finding {
        QString text;
        double ratio;
    };
    // The shown texts under `root`: visible, enabled (a control that cannot
    // be used is exempt), not faded out, with something painted in the window.
    void collect(QQuickItem* item, double opacity, QList<std::pair<QQuickItem*, double>>& out) const
    {
        if (!item->isVisible())
            return;
        opacity *= item->opacity();
        if (opacity < 0.05)
            return;
        if (test::isTextItem(item) && item->isEnabled() && !item->property("text").toString().trimmed().isEmpty()) {
            QRectF area = item->mapRectToScene(test::paintedArea(item));
            for (QQuickItem* up = item->parentItem(); up; up = up->parentItem())
                if (up->clip())
                    area &= up->mapRectToScene(QRectF(0, 0, up->width(), up->height()));
            area &= QRectF(0, 0, frame->width(), frame->height());
            if (area.width() >= 2 && area.height() >= 2)
                out.append({item, opacity});
        }
        for (QQuickItem* child : item->childItems())
            collect(child, opacity, out);
    }
    // Each shown text of the dialog whose contrast with what is under it is
    // below the floor. What is under it is read from the window drawn with
    // the dialog's texts hidden.
    QList<Finding> lowContrast(QQuickItem* root, int& checked) const
    {
        QList<std::pair<QQuickItem*, double>> texts;
        collect(root, 1.0, texts);
        checked = int(texts.size());
        QList<qreal> before;
        for (const auto& [item, opacity] : texts) {
            before.append(item->opacity());
            item->setOpacity(0);
        }
        const QImage under = frame->grabWindow().convertToFormat(QImage::Format_RGB32);
        for (qsizetype i = 0; i < texts.size(); ++i)
            texts[i].first->setOpacity(before[i]);
        QList<Finding> low;
        for (const auto& [item, opacity] : texts) {
            const QColor background = meanColour(under, item->mapRectToScene(test::paintedArea(item)));
            if (!background.isValid())
                continue;
            const QColor colour = item->property("color").value<QColor>();
            const double ratio = test::contrast(test::over(colour, colour.alphaF() * opacity, background), background);
            if (ratio < minimumContrast)
                low.append({item->property("text").toString().left(24) + u" ("_s + colour.name(QColor::HexArgb)
                                + u" on "_s + background.name() + u")"_s,
                            ratio});
        }
        return low;
    }

    static QColor meanColour(const QImage& image, QRectF area)
    {
        area &= QRectF(0, 0, image.width(), image.height());
        double r = 0, g = 0, b = 0;
        int n = 0;
        for (int y = int(area.top()); y < int(area.bottom()); ++y)
            for (int x = int(area.left()); x < int(area.right()); ++x) {
                const QColor c = image.pixelColor(x, y);
                r += c.redF();
                g += c.greenF();
                b += c.blueF();
                ++n;
            }
        return n == 0 ? QColor() : QColor::fromRgbF(float(r / n), float(g / n), float(b / n));
    }

    // The deepest item at a point of the window, as a press finds it.
    QQuickItem* itemAt(QPointF point) const { return test::itemAt(frame->contentItem(), point); }
    static bool within(QQuickItem* item, const QQuickItem* ancestor) { return test::within(item, ancestor); }
    static QPoint centreOf(QQuickItem* item)
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    // A shown item of that name, once it is there.
    QQuickItem* shown(const QString& name, std::function<bool(QQuickItem*)> fits = {}) const
    {
        QQuickItem* found = nullptr;
        test::waitUntil(
            [&] {
                for (QQuickItem* item : test::findItems(frame->contentItem(), name))
                    if (item->isVisible() && item->width() > 0 && (!fits || fits(item)))
                        found = item;
                return found != nullptr;
            },
            15s);
        return found;
    }
    // The change-password dialog, opened as the account page opens it; its
    // confirm button once the dialog has entered.
    QQuickItem* openChangePassword()
    {
        state->session()->showChangePasswordDialog();
        QQuickItem* confirm = shown(u"confirmChange"_s);
        EXPECT_TRUE(test::waitUntil([&] { return settled(confirm); }));
        return confirm;
    }
    // The common dialog whose body holds `part`, settled after its entrance.
    QQuickItem* commonDialogWith(const QString& part) const
    {
        QQuickItem* body =
            shown(u"dialogBody"_s, [&](QQuickItem* item) { return documentOf(item)->toPlainText().contains(part); });
        if (!body)
            return nullptr;
        EXPECT_TRUE(test::waitUntil([&] { return settled(body); }));
        return body;
    }
    // The frame of that dialog (its item named commonDialog).
    QQuickItem* commonDialogFrameWith(const QString& part) const
    {
        QQuickItem* dialog = commonDialogWith(part);
        while (dialog && dialog->objectName() != u"commonDialog"_s)
            dialog = dialog->parentItem();
        return dialog;
    }
    static const QTextDocument* documentOf(QQuickItem* text)
    {
        return text->property("textDocument").value<QQuickTextDocument*>()->textDocument();
    }
    // The character format of the piece of the body's text that holds `part`.
    static std::optional<QTextCharFormat> formatOf(QQuickItem* body, const QString& part)
    {
        for (QTextBlock block = documentOf(body)->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (it.fragment().text().contains(part))
                    return it.fragment().charFormat();
        return std::nullopt;
    }

    QQuickWindow* frame = nullptr;
    TovraShellState* state = nullptr;
    std::vector<QCoro::Task<std::optional<QVariant>>> opening;
    QList<QPointer<QObject>> shownPopups;
};

TEST_F(FrameDialogsTest, TheTitleBarsButtonsStayOnTopAndInReachOverEveryFullDialog)
{
    const std::vector<Dialog> dialogs = {
        {"checkout page", [&] { return openCheckout(); }},
        // The support chat's dialog has the payment dialog's frame and
        // size; its browser cannot be made in this process.
        {"payment", [&] { return openPayment(); }},
    };
    QQuickItem* header = test::findItem(frame->contentItem(), u"windowHeader"_s);
    ASSERT_TRUE(header);
    for (const auto& [dark, size] : {std::pair{false, QSize(760, 620)}, std::pair{true, QSize(1100, 800)}}) {
        setDark(dark);
        frame->resize(size);
        ASSERT_TRUE(test::waitUntil([&] { return frame->contentItem()->size() == QSizeF(size); }));
        for (const Dialog& d : dialogs) {
            SCOPED_TRACE(std::string(d.name) + " at " + std::to_string(size.width()) + "x"
                         + std::to_string(size.height()) + (dark ? ", dark" : ", light"));
            QQuickItem* dialog = d.open();
            ASSERT_TRUE(dialog);
            // The buttons' icons read over the dialog's barrier.
            int icons = 0;
            for (const Finding& f : lowContrast(header, icons))
                ADD_FAILURE() << f.text.toStdString() << " reads at " << f.ratio << ":1";
            EXPECT_EQ(icons, 3);
            for (const char* name : {"minimizeButton", "maximizeButton", "closeButton"}) {
                QQuickItem* button = test::findItem(frame->contentItem(), QString::fromLatin1(name));
                ASSERT_TRUE(button) << name;
                const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
                EXPECT_TRUE(within(itemAt(centre), button))
                    << name << " is under " << itemAt(centre)->metaObject()->className();
                // Nothing of the dialog lies under the buttons either.
                const QRectF buttonArea = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
                if (d.name != std::string("checkout page")) {
                    EXPECT_FALSE(
                        dialog->mapRectToScene(QRectF(0, 0, dialog->width(), dialog->height())).intersects(buttonArea))
                        << name;
                }
            }
            // A press reaches them: maximise, and restore.
            QQuickItem* maximize = test::findItem(frame->contentItem(), u"maximizeButton"_s);
            const QPoint at = maximize->mapToScene(QPointF(maximize->width() / 2, maximize->height() / 2)).toPoint();
            QTest::mouseClick(frame, Qt::LeftButton, {}, at);
            EXPECT_TRUE(test::waitUntil([&] { return bool(frame->windowStates() & Qt::WindowMaximized); }));
            QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
            // The buttons are made anew with the maximise icon.
            maximize = test::findItem(frame->contentItem(), u"maximizeButton"_s);
            ASSERT_TRUE(maximize);
            const QPoint again = maximize->mapToScene(QPointF(maximize->width() / 2, maximize->height() / 2)).toPoint();
            QTest::mouseClick(frame, Qt::LeftButton, {}, again);
            EXPECT_TRUE(test::waitUntil([&] { return !(frame->windowStates() & Qt::WindowMaximized); }));
            QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
            closeDialogs();
            frame->resize(size);
            ASSERT_TRUE(test::waitUntil([&] { return frame->contentItem()->size() == QSizeF(size); }));
        }
    }
}

TEST_F(FrameDialogsTest, AToastShowsAboveAShellDialogUndimmedAndOutsideTheFramesPicture)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        setDark(dark);
        // The dialog's own check of empty inputs says so in a toast.
        QQuickItem* confirm = openChangePassword();
        ASSERT_TRUE(confirm);
        QTest::mouseClick(frame, Qt::LeftButton, {}, centreOf(confirm));
        QQuickItem* card = shown(u"notifierCard"_s);
        ASSERT_TRUE(card);
        test::waitUntil([] { return false; }, 500ms);
        EXPECT_TRUE(confirm->isVisible()) << "the dialog stays open";

        // A press at the card finds the card, not the dialog or its barrier.
        QQuickItem* top = itemAt(centreOf(card));
        EXPECT_TRUE(within(top, card)) << "the card is under " << top->metaObject()->className() << " "
                                       << top->objectName().toStdString();
        // No part of the frame's still picture holds it, so it never makes
        // the frame or a dialog's backdrop draw again.
        for (QQuickItem* up = card; up; up = up->parentItem())
            EXPECT_NE(up->objectName(), u"TovraShell"_s);
        // Drawn in its own colour: a band along its top edge, clear of the
        // rounding, the icon and the text. Light, an opaque white card; dark,
        // a frosted pane: its dark fill, translucent over what lies behind,
        // blurred.
        const QImage window = frame->grabWindow().convertToFormat(QImage::Format_RGB32);
        const QRectF band = card->mapRectToScene(QRectF(40, 3, card->width() * 0.5 - 40, 5));
        const QColor seen = meanColour(window, band);
        const QColor own = card->property("color").value<QColor>();
        QQuickItem* frost = test::findItem(card, u"notifierFrost"_s);
        ASSERT_TRUE(frost);
        if (!dark) {
            EXPECT_EQ(own.alpha(), 255);
            EXPECT_LT(std::abs(seen.redF() - own.redF()) + std::abs(seen.greenF() - own.greenF())
                          + std::abs(seen.blueF() - own.blueF()),
                      0.06)
                << seen.name().toStdString() << " where the card is " << own.name().toStdString();
        } else {
            auto* blur = frost->property("item").value<QQuickItem*>();
            ASSERT_TRUE(blur) << "nothing is drawn behind the dark card";
            EXPECT_EQ(blur->property("source").value<QQuickItem*>(),
                      test::findItem(frame->contentItem(), u"frameScene"_s))
                << "it blurs the frame's still picture";
            EXPECT_EQ(blur->property("radius").toDouble(), card->property("radius").toDouble());
            const bool blurred = blur->property("active").toBool();
            EXPECT_EQ(card->property("frosted").toBool(), blurred);
            EXPECT_LT(own.alphaF(), blurred ? 0.8 : 1.0) << "the dark card is opaque";
            EXPECT_LT(own.lightnessF(), 0.2);
            EXPECT_LT(seen.lightnessF(), 0.3) << seen.name().toStdString() << ": the dark card is drawn light";
            // Its text reads on it.
            QQuickItem* text = test::findItem(card, u"notifierText"_s);
            ASSERT_TRUE(text);
            EXPECT_GT(text->property("color").value<QColor>().lightnessF(), 0.8);
        }
        // Its icon's glyph reads on its disc: the disc's colour seen beside
        // the glyph, at its rim.
        QQuickItem* disc = test::findItem(card, u"notifierIcon"_s);
        QQuickItem* glyph = test::findItem(card, u"notifierGlyph"_s);
        ASSERT_TRUE(disc && glyph);
        const QColor discSeen = meanColour(window, disc->mapRectToScene(QRectF(5, 13, 4, 8)));
        const QColor ink = glyph->property("color").value<QColor>();
        EXPECT_GE(test::contrast(ink, discSeen), test::largeTextContrast)
            << ink.name().toStdString() << " on " << discSeen.name().toStdString();
        QMetaObject::invokeMethod(test::findItem(frame->contentItem(), u"cancelChange"_s), "clicked");
        ASSERT_TRUE(test::waitUntil([&] { return !test::findItem(frame->contentItem(), u"confirmChange"_s); }));
        ASSERT_TRUE(test::waitUntil([&] { return !test::findItem(frame->contentItem(), u"notifierCard"_s); }));
    }
}

// The common dialog lies on one soft shadow, drawn below its frame: the
// window under the frame's lower edge is visibly darker with it than
// without it.
TEST_F(FrameDialogsTest, TheCommonDialogCastsASoftShadowBelowItsFrame)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        setDark(dark);
        auto asking = globalState().showMessage(u"shadowed message"_s);
        ASSERT_TRUE(commonDialogWith(u"shadowed message"_s));
        QQuickItem* dialog = shown(u"commonDialog"_s);
        QQuickItem* shadow = test::findItem(dialog, u"dialogShadow"_s);
        ASSERT_TRUE(dialog && shadow);
        auto* box = shadow->property("item").value<QQuickItem*>();
        ASSERT_TRUE(box) << "no shadow under the frame";
        EXPECT_EQ(box->property("radius").toDouble(), dialog->property("radius").toDouble());
        const QRectF below =
            dialog->mapRectToScene(QRectF(dialog->width() * 0.3, dialog->height() + 3, dialog->width() * 0.4, 8));
        const auto lightness = [&] {
            return meanColour(frame->grabWindow().convertToFormat(QImage::Format_RGB32), below).lightnessF();
        };
        const double with = lightness();
        shadow->setVisible(false);
        const double without = lightness();
        shadow->setVisible(true);
        // Over the dim behind the dialog, in either theme, the shadow reads
        // as one: 6 levels of 255 at the least, where a page's faint shadow
        // gives 3 or 4.
        EXPECT_LT(with, without - 6.0 / 255) << "the frame casts no visible shadow over the dim";
        QMetaObject::invokeMethod(test::findItem(frame->contentItem(), u"dialogButton"_s), "clicked");
        ASSERT_TRUE(test::waitUntil([&] { return asking.isReady(); }, 10s));
        ASSERT_TRUE(test::waitUntil([&] { return !test::findItem(frame->contentItem(), u"commonDialog"_s); }, 10s));
    }
}

// Every button shows its text as written, not in the capitals the style
// gives buttons: the frame's, a shell dialog's, a common dialog's and the
// sign-in view's.
TEST_F(FrameDialogsTest, ButtonsShowTheirTextsAsWritten)
{
    const auto capitalised = [&] {
        QStringList found;
        const std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
            if (!item->isVisible())
                return;
            if (item->inherits("QQuickAbstractButton") && !item->property("text").toString().isEmpty()
                && item->property("font").value<QFont>().capitalization() != QFont::MixedCase)
                found.append(item->property("text").toString());
            for (QQuickItem* child : item->childItems())
                visit(child);
        };
        visit(frame->contentItem());
        return found;
    };
    ASSERT_TRUE(openChangePassword());
    auto asking = globalState().showMessage(u"as written"_s);
    ASSERT_TRUE(commonDialogWith(u"as written"_s));
    EXPECT_EQ(capitalised(), QStringList());
    QMetaObject::invokeMethod(test::findItem(frame->contentItem(), u"dialogButton"_s), "clicked");
    ASSERT_TRUE(test::waitUntil([&] { return asking.isReady(); }, 10s));
    QMetaObject::invokeMethod(test::findItem(frame->contentItem(), u"cancelChange"_s), "clicked");
    ASSERT_TRUE(test::waitUntil([&] { return !test::findItem(frame->contentItem(), u"confirmChange"_s); }, 10s));

    state->session()->signOut();
    ASSERT_TRUE(shown(u"loginCard"_s));
    for (const QString& button : {u"login"_s, u"register"_s, u"forgotPassword"_s, u"floatingSupport"_s})
        ASSERT_TRUE(shown(button)) << button.toStdString();
    EXPECT_EQ(capitalised(), QStringList());
}

TEST_F(FrameDialogsTest, AMessageAboveAShellDialogTakesThePressesAndTheKeysFirst)
{
    QQuickItem* confirm = openChangePassword();
    ASSERT_TRUE(confirm);
    QQuickItem* oldPassword = test::findItem(frame->contentItem(), u"oldPassword"_s);
    ASSERT_TRUE(oldPassword);
    // The user is typing in the dialog's first input.
    frame->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    QTest::mouseClick(frame, Qt::LeftButton, {}, centreOf(oldPassword));
    QQuickItem* oldInput = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (oldInput = frame->activeFocusItem()) && within(oldInput, oldPassword); }))
        << "the dialog's first input has the keyboard";

    // The confirm button of a message over the dialog answers it; the
    // dialog under it stays as it was.
    auto asking = globalState().showMessage(u"先看这条消息"_s);
    QQuickItem* body = commonDialogWith(u"先看这条消息"_s);
    ASSERT_TRUE(body);
    QTest::keyClick(frame, Qt::Key_X);
    EXPECT_EQ(oldInput->property("text").toString(), QString()) << "a key typed under the message";
    QQuickItem* confirmMessage = nullptr;
    for (QQuickItem* button : test::findItems(frame->contentItem(), u"dialogButton"_s))
        if (button->isVisible() && button->property("highlighted").toBool())
            confirmMessage = button;
    ASSERT_TRUE(confirmMessage);
    QTest::mouseClick(frame, Qt::LeftButton, {}, centreOf(confirmMessage));
    ASSERT_TRUE(test::waitUntil([&] { return asking.isReady(); })) << "the press never reached the message";
    EXPECT_EQ(test::runTask(std::move(asking)), std::optional<bool>(true));
    const QPointer<QQuickItem> answered = body;
    ASSERT_TRUE(test::waitUntil([&] { return answered.isNull(); })) << "the message did not go";
    EXPECT_TRUE(confirm->isVisible()) << "the press closed the dialog under the message";
    // The keyboard is the dialog's again.
    QTest::keyClick(frame, Qt::Key_Y);
    EXPECT_EQ(oldInput->property("text").toString(), u"y"_s);

    // Escape closes the message above, not the dialog under it.
    auto second = globalState().showMessage(u"再看一条"_s);
    ASSERT_TRUE(commonDialogWith(u"再看一条"_s));
    QTest::keyClick(frame, Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return second.isReady(); })) << "Escape never reached the message";
    EXPECT_EQ(test::runTask(std::move(second)), std::nullopt);
    test::waitUntil([] { return false; }, 400ms);
    EXPECT_TRUE(confirm->isVisible()) << "Escape closed the dialog under the message";
}

// A message over a shell dialog (the payment dialog, as when it says there
// is no browser) leaves the dialog in sight, dimmed by the message's barrier
// alone: the blurred page picture, which does not hold the dialog, is not
// drawn over it.
TEST_F(FrameDialogsTest, AMessageOverAShellDialogLeavesItInSightDimmed)
{
    QQuickItem* payment = openPayment();
    ASSERT_TRUE(payment);
    QQuickItem* footer = test::findItem(payment, u"paymentFooterFill"_s);
    ASSERT_TRUE(footer);
    const QRectF band = footer->mapRectToScene(QRectF(8, 4, 120, footer->height() - 8));
    const QColor before = meanColour(frame->grabWindow().convertToFormat(QImage::Format_RGB32), band);

    auto asking = globalState().showMessage(u"先看这条消息"_s);
    QQuickItem* dialog = commonDialogFrameWith(u"先看这条消息"_s);
    ASSERT_TRUE(dialog);
    ASSERT_FALSE(dialog->mapRectToScene(dialog->boundingRect()).intersects(band)) << "the band lies under the message";
    QQuickItem* entry = dialog->parentItem();
    // The page's blurred picture, which does not hold the dialog, is not
    // laid over it (where the renderer blurs, it would hide the dialog).
    EXPECT_EQ(test::findItem(entry, u"dialogBlur"_s), nullptr) << "the page's picture covers the dialog";
    ASSERT_TRUE(test::waitUntil([&] { return entry->opacity() == 1; }));
    const QColor seen = meanColour(frame->grabWindow().convertToFormat(QImage::Format_RGB32), band);
    // The barrier is black at 38 %: what lies under it keeps 62 % of itself.
    const double off = std::abs(seen.redF() - before.redF() * 0.62) + std::abs(seen.greenF() - before.greenF() * 0.62)
                       + std::abs(seen.blueF() - before.blueF() * 0.62);
    EXPECT_LT(off, 0.06) << "the dialog's footer, " << before.name().toStdString() << ", shows as "
                         << seen.name().toStdString() << " under the message";
    EXPECT_TRUE(payment->isVisible());

    QMetaObject::invokeMethod(test::findItems(dialog, u"dialogButton"_s).first(), "clicked");
    ASSERT_TRUE(test::waitUntil([&] { return asking.isReady(); }));
    closeDialogs();
}

TEST_F(FrameDialogsTest, TheUpdatePromptAndALinksOfferDrawTheirStyledPiecesAndOutsideTextAsWritten)
{
    // As the home page hands the found record back when the user taps it.
    const Json record{{"tag_name", "v9.9.9 <b>x</b>"},
                      {"body", "- fixes <img src=\"file:///etc/passwd\">\n"},
                      {"force_update", false},
                      {"force_after", "next week"},
                      {"remaining_seconds", 3700}};
    auto prompting = run->cells()->notifier(commonActionProvider()).checkUpdateResultHandle(record, true);
    QQuickItem* prompt = commonDialogWith(u"距离强制更新还有 1 小时 1 分钟"_s);
    ASSERT_TRUE(prompt);
    const QString shownText = documentOf(prompt)->toPlainText();
    EXPECT_TRUE(shownText.contains(u"v9.9.9 <b>x</b>"_s)) << shownText.toStdString();
    EXPECT_TRUE(shownText.contains(u"- fixes <img src=\"file:///etc/passwd\">"_s)) << shownText.toStdString();
    const auto countdown = formatOf(prompt, u"距离强制更新还有"_s);
    ASSERT_TRUE(countdown);
    EXPECT_EQ(countdown->foreground().color(), QColor(u"#BA1A1A"_s)) << "the countdown in the error colour";
    EXPECT_EQ(countdown->fontWeight(), QFont::ExtraBold);
    const auto forceAfter = formatOf(prompt, u"强制更新时间：next week"_s);
    ASSERT_TRUE(forceAfter);
    EXPECT_LT(forceAfter->foreground().color().alphaF(), 0.8) << "the forced-update time muted";
    EXPECT_LT(forceAfter->font().pixelSize(), 14);
    const auto headline = formatOf(prompt, u"v9.9.9"_s);
    ASSERT_TRUE(headline);
    EXPECT_GT(headline->font().pixelSize(), 18);
    const auto notes = formatOf(prompt, u"- fixes"_s);
    ASSERT_TRUE(notes);
    EXPECT_FALSE(notes->fontUnderline());
    for (const QVariant& entry : run->dialogs()->dialogs())
        run->dialogs()->barrierTapped(entry.toMap().value(u"id"_s).toInt());
    test::runTask(std::move(prompting));

    // A link's offer, as a second launch forwards it.
    // Its address holds what markup would read as "<b>".
    platform::linkManager()->receive(u"tovra://install-config?url=https%3A%2F%2Fa.test%2Fs%3Fq%3D%26lt%3Bb%26gt%3B"_s);
    QQuickItem* offer = commonDialogWith(u"https://a.test/s?q=&lt;b&gt;"_s);
    ASSERT_TRUE(offer);
    const auto address = formatOf(offer, u"https://a.test/s?q=&lt;b&gt;"_s);
    ASSERT_TRUE(address);
    EXPECT_EQ(address->foreground().color(), globalState().theme().scheme().primary);
    EXPECT_TRUE(address->fontUnderline());
    const auto lead = formatOf(offer, currentAppLocalizations().doYouWantToPass());
    ASSERT_TRUE(lead);
    EXPECT_FALSE(lead->fontUnderline());
}

// A shell dialog is a popup on the window's overlay, which takes its style
// from the window, not from the shell that made it: each must still carry
// the shell's accent and the shell's filled button (corners of 16, heavy
// label), not the window's slate, square one.
TEST_F(FrameDialogsTest, TheShellsDialogsCarryTheShellsAccentAndFilledButtons)
{
    const QColor brandGreen(u"#17C48B"_s);
    const QColor dangerRed(u"#E5484D"_s);
    struct Case {
        const char* name;
        QString url;
        QVariantMap properties;
        const char* filled;
        QColor fill;
    };
    const Case cases[] = {
        {"announcement",
         u"qrc:/Tovra/Pages/Brand/dialog/AnnouncementDialog.qml"_s,
         {{u"notice"_s, QVariantMap{{u"title"_s, u"维护"_s}, {u"content"_s, u"<p>今晚维护</p>"_s}}}},
         "noticeClose",
         brandGreen},
        {"new period", u"qrc:/Tovra/Pages/Checkout/NewPeriodDialog.qml"_s, {}, "newPeriodConfirm", brandGreen},
        {"sign out", u"qrc:/Tovra/Pages/Settings/page/LogoutDialog.qml"_s, {}, "logoutConfirm", dangerRed},
    };
    // The window's own accent is not the shell's.
    auto* shell = frame->findChild<QQuickItem*>(u"TovraShell"_s);
    ASSERT_TRUE(shell);
    QQmlExpression windowAccent(qmlContext(shell), shell, u"Material.accent"_s);
    ASSERT_NE(windowAccent.evaluate().value<QColor>(), brandGreen);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QQuickItem* dialog = openShellDialog(c.url, c.properties);
        ASSERT_TRUE(dialog);
        QQuickItem* button = test::findItem(dialog, QString::fromLatin1(c.filled));
        ASSERT_TRUE(button);
        QQuickItem* fill = test::findItem(button, u"buttonFill"_s);
        ASSERT_TRUE(fill);
        EXPECT_EQ(fill->property("color").value<QColor>(), c.fill);
        EXPECT_EQ(fill->property("radius").toReal(), 16);
        EXPECT_EQ(button->property("font").value<QFont>().weight(), 800);
        // What else the dialog shows (its text buttons, a spinner) takes the
        // shell's accent from the dialog.
        QQmlExpression accent(qmlContext(button), button, u"Material.accent"_s);
        EXPECT_EQ(accent.evaluate().value<QColor>(), brandGreen);
        closeDialogs();
    }
}

// A desktop with no browser to take an address: the platform refuses it.
struct NoBrowser : platform::UrlLauncher {
    bool open(const QUrl&) override { return false; }
};

// With no browser to hand, the payment dialog's 浏览器打开 says how to pay
// all the same, with its copy of the payment link, in the dialog's own
// language whatever the interface's, naming the copy button as it shows (an
// icon at the top right). Any other address (a notice's, a settings row's)
// is told in a transient message, in the interface's language.
TEST_F(FrameDialogsTest, AnAddressNoBrowserTakesIsToldWithWhatToDoInstead)
{
    NoBrowser none;
    globalState().setUrlLauncher(&none);
    const auto restore = qScopeGuard([] { globalState().setUrlLauncher(&platform::qtUrlLauncher()); });
    const auto shownBodies = [&] {
        QStringList bodies;
        for (const QVariant& entry : run->dialogs()->dialogs())
            bodies.append(entry.toMap().value(u"body"_s).toString());
        return bodies;
    };
    const QString payment = u"无法打开浏览器，请点击右上角的复制按钮（复制支付链接），再到浏览器中打开链接完成支付。"_s;
    // The interface's languages, each known by its own text for other
    // addresses.
    const QString other =
        u"The browser could not be asked to open the address. Copy the link and open it in a browser."_s;
    const struct {
        const char* locale;
        QString other;
    } interfaces[] = {{"zh_CN", u"无法调起浏览器打开该地址，请复制链接后在浏览器中打开。"_s}, {"en", other}};
    for (const auto& c : interfaces) {
        SCOPED_TRACE(c.locale);
        run->cells()->update(appSettingProvider(), [&](AppSettingProps props) {
            props.locale = QString::fromLatin1(c.locale);
            return props;
        });
        ASSERT_TRUE(test::waitUntil([&] { return currentAppLocalizations().browserOpenFailed() == c.other; }));
        QQuickItem* dialog = openPayment();
        ASSERT_TRUE(dialog);
        QQuickItem* open = test::findItem(dialog, u"paymentOpen"_s);
        ASSERT_TRUE(open);
        QTest::mouseClick(frame, Qt::LeftButton, {},
                          open->mapToScene(QPointF(open->width() / 2, open->height() / 2)).toPoint());
        EXPECT_TRUE(test::waitUntil([&] { return shownBodies().contains(payment); }))
            << shownBodies().join(u'\n').toStdString();
        // The button it names: an icon at the dialog's top right with that
        // tooltip.
        QQuickItem* copy = test::findItem(dialog, u"paymentCopy"_s);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->property("tooltip").toString(), u"复制支付链接"_s);
        EXPECT_GT(copy->mapToItem(dialog, QPointF(0, 0)).x(), dialog->width() / 2);
        for (const QVariant& entry : run->dialogs()->dialogs())
            run->dialogs()->answer(entry.toMap().value(u"id"_s).toInt(), 0);
        ASSERT_TRUE(test::waitUntil([&] { return shownBodies().isEmpty(); }));
        closeDialogs();
    }

    // Any other address, in the interface's language (English, last).
    test::runTask(frame::runFrame().openUrlReported(u"https://example.com/help"_s));
    QQuickItem* card = shown(u"notifierCard"_s, [&](QQuickItem* item) {
        QQuickItem* text = test::findItem(item, u"notifierText"_s);
        return text && text->property("text").toString() == other;
    });
    EXPECT_TRUE(card) << "no transient message says the address could not be opened";
    EXPECT_TRUE(shownBodies().isEmpty()) << shownBodies().join(u'\n').toStdString();
}

// 退出登录's body is text in the text colour, not in the brand green, in
// either theme (the red of its icon and button is the accent).
TEST_F(FrameDialogsTest, TheSignOutDialogsBodyIsInTheTextColour)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        setDark(dark);
        QQuickItem* dialog = openShellDialog(u"qrc:/Tovra/Pages/Settings/page/LogoutDialog.qml"_s);
        ASSERT_TRUE(dialog);
        QQuickItem* body = test::findItem(dialog, u"logoutBody"_s);
        ASSERT_TRUE(body);
        const QColor colour = body->property("color").value<QColor>();
        // Grey, near black or near white: its channels lie close together,
        // where the brand greens' lie 0.4 and more apart.
        const double chroma = std::max({colour.redF(), colour.greenF(), colour.blueF()})
                              - std::min({colour.redF(), colour.greenF(), colour.blueF()});
        EXPECT_LT(chroma, 0.15) << colour.name().toStdString() << " is tinted";
        EXPECT_EQ(dark, colour.lightnessF() > 0.5) << colour.name().toStdString();
        closeDialogs();
    }
}

// The new period's confirmation on the shell's dialog frame: the amber
// badge 42 square, the title at weight 800, the body at a line height of
// 1.45, at most 460 wide.
TEST_F(FrameDialogsTest, TheNewPeriodConfirmationIsOnTheShellsDialogFrame)
{
    QQuickItem* dialog = openShellDialog(u"qrc:/Tovra/Pages/Checkout/NewPeriodDialog.qml"_s);
    ASSERT_TRUE(dialog);
    QQuickItem* badge = test::findItem(dialog, u"frameBadge"_s);
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->size(), QSizeF(42, 42));
    QQuickItem* title = test::findItem(dialog, u"frameTitle"_s);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->property("text").toString(), u"提前开启下一周期"_s);
    EXPECT_EQ(title->property("font").value<QFont>().weight(), 800);
    QQuickItem* body = test::findItem(dialog, u"newPeriodBody"_s);
    ASSERT_TRUE(body);
    EXPECT_DOUBLE_EQ(body->property("lineHeight").toReal(), 1.45);
    EXPECT_LE(dialog->width(), 460);
    ASSERT_TRUE(test::findItem(dialog, u"newPeriodCancel"_s));
    closeDialogs();
}

// A message of the common dialog: its text in an area at most 260 high that
// scrolls, the page behind blurred, and a fade out once answered.
TEST_F(FrameDialogsTest, TheCommonDialogHoldsItsMessageTo260BlursThePageAndFadesOut)
{
    QString longText;
    for (int i = 0; i < 60; ++i)
        longText += u"line %1\n"_s.arg(i);
    std::optional<bool> answer;
    bool answered = false;
    auto asking = [](std::optional<bool>* out, bool* done, QString text) -> QCoro::Task<void> {
        auto shown = globalState().showMessage(std::move(text));
        *out = co_await std::move(shown);
        *done = true;
    }(&answer, &answered, longText);
    // The dialog of this message (another the run shows meanwhile may lie
    // beside it), once it has entered.
    QQuickItem* dialog = commonDialogFrameWith(u"line 59"_s);
    ASSERT_TRUE(dialog);
    QQuickItem* message = test::findItem(dialog, u"dialogMessage"_s);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->height(), 260);
    EXPECT_EQ(message->width(), 340);
    EXPECT_GT(message->property("contentHeight").toReal(), 260) << "the message scrolls";

    // The frame's still picture, blurred with the client's sigma.
    QQuickItem* entry = dialog->parentItem();
    QQuickItem* blur = test::findItem(entry, u"dialogBlur"_s);
    ASSERT_TRUE(blur);
    auto* source = blur->property("source").value<QQuickItem*>();
    ASSERT_TRUE(source);
    EXPECT_EQ(source->objectName(), u"frameScene"_s);
    EXPECT_EQ(blur->property("sigma").toReal(), 5);

    // The fade is seen frame by frame: each frame moves the animations on by
    // one frame's time, however late it comes, so a loaded machine cannot
    // skip from the first frame to the last.
    test::ConsistentAnimationSteps steps;
    QList<qreal> fading;
    QObject::connect(entry, &QQuickItem::opacityChanged, entry, [&] { fading.append(entry->opacity()); });
    // Its confirm button (another message the run shows meanwhile may lie
    // over it: the button is pressed, not the point).
    QQuickItem* confirm = test::findItems(dialog, u"dialogButton"_s).first();
    QMetaObject::invokeMethod(confirm, "clicked");
    ASSERT_TRUE(test::waitUntil([&] { return answered; }));
    EXPECT_EQ(answer, std::optional<bool>(true));
    const QPointer<QQuickItem> leaving = entry;
    ASSERT_TRUE(test::waitUntil([&] { return leaving.isNull(); }));
    // It faded through values between, not vanished at once.
    EXPECT_TRUE(std::any_of(fading.cbegin(), fading.cend(), [](qreal o) { return o > 0 && o < 1; }));
}

} // namespace
} // namespace tovra
