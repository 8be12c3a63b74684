// The home page on the mounted shell at the window sizes users run it at:
// the notices, the connect button, the speed and the whole connection card
// fit the page, the card's foot included, without scrolling.
#include "pages/shell/shell_view_fixture.h"

#include <QDateTime>
#include <QTest>

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::pages::account;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

struct Case {
    const char* name;
    int width;
    int height;
    // The plan runs out in three days: its notice shows above the check-in.
    bool expiring;
    // 93 % of the period's traffic is used: the reset notice, with its price,
    // start-early and check-in buttons, takes the check-in's place.
    bool nearLimit = false;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class HomeLayoutTest : public ShellViewFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(HomeLayoutTest, TheConnectionCardLiesWhollyInsideThePage)
{
    const Case& c = GetParam();
    QByteArray account = R"({"email":"acc@b.c","transferEnable":100,"planName":"季卡")";
    if (c.nearLimit)
        account += R"(,"upload":3,"download":90,"planId":7,"allowNewPeriod":true,"resetDay":12)";
    if (c.expiring)
        account += R"(,"expiredAt":)" + QByteArray::number(QDateTime::currentSecsSinceEpoch() + 3 * 86400);
    gateway(0).setData("/client/account", account + "}");
    gateway(0).setData("/client/store/plans",
                       R"({"plans":[{"id":7,"name":"Pro","monthPrice":1500,"resetPrice":500}]})");
    storeSession(3600);
    load(c.width, c.height);
    ASSERT_TRUE(waitUntil([&] { return current() == u"frame"_s && shown->accountState()->current(); }));
    QQuickItem* body = nullptr;
    QQuickItem* card = nullptr;
    QQuickItem* slot = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        body = findItem(root.get(), u"homeBody"_s);
        card = findItem(root.get(), u"connectionCard"_s);
        slot = findItem(root.get(), c.nearLimit ? u"resetNotice"_s : u"checkInBanner"_s);
        return body && card && slot && slot->isVisible();
    }));
    if (c.expiring) {
        ASSERT_TRUE(waitUntil([&] { return findItem(root.get(), u"expiringNotice"_s)->isVisible(); }));
    }
    // The entrance has ended and the layout has settled.
    QTest::qWait(600);

    const QRectF inBody = card->mapRectToItem(body, QRectF(0, 0, card->width(), card->height()));
    EXPECT_GE(inBody.top(), 0);
    EXPECT_LE(inBody.bottom(), body->height())
        << "the card's foot is cut: it ends at " << inBody.bottom() << " of a page " << body->height() << " high";
    EXPECT_LE(body->property("contentHeight").toReal(), body->height()) << "the page scrolls";

    // The reset notice's buttons keep clear of its rounded edges: the
    // notice's padding of 14 from its start, 10 from its foot.
    if (c.nearLimit) {
        const QRectF notice = slot->mapRectToScene(QRectF(0, 0, slot->width(), slot->height()));
        for (const QString& name : {u"resetCheckIn"_s, u"buyResetTraffic"_s, u"startNewPeriod"_s}) {
            QQuickItem* button = findItem(slot, name);
            if (!button || !button->isVisible())
                continue;
            const QRectF drawn = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
            if (drawn.left() < notice.left() + 100) {
                EXPECT_GE(drawn.left() - notice.left(), 14) << name.toStdString() << " at the start";
            }
            EXPECT_GE(notice.bottom() - drawn.bottom(), 10) << name.toStdString() << " at the foot";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, HomeLayoutTest,
                         ::testing::Values(Case{"Default", 840, 680, false}, Case{"Small", 760, 620, false},
                                           Case{"Large", 1280, 800, false}, Case{"LargeExpiring", 1280, 800, true},
                                           Case{"DefaultExpiring", 840, 680, true},
                                           Case{"DefaultExpiringNearLimit", 840, 680, true, true}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
