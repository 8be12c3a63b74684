// The account page's backend over the shell's values: what the panes show,
// which rows offer which actions, and the requests it hands on.
#include "pages/tovra/account_page/account_page_model.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::pages::account_page;
using namespace Qt::StringLiterals;

namespace {

// Rows are exposed as one map under a single role, Qt::UserRole + 1. A missing value converts to
// an empty map, so a wrong index shows up as failed comparisons, not a crash here.
QVariantMap row(QAbstractListModel* model, int index)
{
    return model->data(model->index(index), Qt::UserRole + 1).toMap();
}

class AccountPageModelTest : public ::testing::Test {
protected:
    // The model reaches the clipboard and the messages through these two callbacks, so recording
    // them lets a test count copies and toasts. The message kind is dropped, so only the text can
    // be checked.
    void SetUp() override
    {
        model.copyText = [this](const QString& text) { copied.append(text); };
        model.notify = [this](const QString& text, platform::MessageKind) { toasts.append(text); };
    }
    AccountPageModel model;
    QStringList copied;
    QStringList toasts;
};

TEST_F(AccountPageModelTest, OrdersCountAndOnlyPendingRowsOfferPayment)
{
    pages::account_page::AccountPageShellValues fields;
    AccountPageLists lists;
    // The last two entries cover a code outside the named ones and an order with no status at all.
    for (const std::optional<QString>& status :
         {std::optional<QString>(u"0"_s), std::optional<QString>(u"0"_s), std::optional<QString>(u"3"_s),
          std::optional<QString>(u"2"_s), std::optional<QString>(u"1"_s), std::optional<QString>(u"7"_s),
          std::optional<QString>()}) {
        GatewayOrder order;
        order.status = status;
        // The size is read before the append, so the trade numbers run from T0 to T6 and match the
        // row index.
        order.tradeNo = u"T"_s + QString::number(lists.orders.size());
        order.totalAmount = 1990;
        lists.orders.append(order);
    }
    model.show(fields, lists);
    EXPECT_EQ(model.ordersTitle().value(u"simplified"_s), u"订单列表 · 2 个待付款"_s);
    EXPECT_EQ(model.orderCountsMap().value(u"all"_s), 7);
    EXPECT_EQ(model.orderCountsMap().value(u"pending"_s), 2);
    QList<bool> pending;
    QStringList statuses;
    for (int i = 0; i < 7; ++i) {
        pending.append(row(model.orders(), i).value(u"pending"_s).toBool());
        statuses.append(row(model.orders(), i).value(u"status"_s).toString());
    }
    EXPECT_EQ(pending, (QList<bool>{true, true, false, false, false, false, false}));
    // An unknown code is shown as it came, here 7, while a missing status reads 未知. Neither counts
    // as pending, so neither row offers payment.
    EXPECT_EQ(statuses,
              (QStringList{u"待支付"_s, u"待支付"_s, u"已完成"_s, u"已取消"_s, u"开通中"_s, u"7"_s, u"未知"_s}));
    // Order amounts are in hundredths: 1990 becomes 19.9, with the trailing zero dropped.
    EXPECT_EQ(row(model.orders(), 0).value(u"amount"_s), u"¥19.9"_s);

    QSignalSpy cancel(&model, &AccountPageModel::cancelOrderRequested);
    model.cancelOrder(1);
    // A row outside the list is ignored, so the spy holds just the request for row 1, which
    // carries the order's map.
    model.cancelOrder(99);
    ASSERT_EQ(cancel.size(), 1);
    EXPECT_EQ(cancel.first().first().toMap().value(u"tradeNo"_s), u"T1"_s);
}

TEST_F(AccountPageModelTest, InviteCodesLimitAndCopies)
{
    pages::account_page::AccountPageShellValues fields;
    AccountPageLists lists;
    GatewayAccount account;
    // Four codes stay one below the limit of five; inviteCode adds the fifth further down.
    account.inviteCodes = {u"A"_s, u"B"_s, u"C"_s, u"D"_s};
    account.inviteUrl = u"https://tovra.example/#/register"_s;
    account.commissionRate = 12.5;
    account.commissionBalance = 3.5;
    fields.account = account;
    model.show(fields, lists);
    EXPECT_FALSE(model.invite().value(u"limitReached"_s).toBool());
    EXPECT_EQ(model.invite().value(u"rate"_s), u"12.5%"_s);
    EXPECT_EQ(model.invite().value(u"invited"_s), u"--"_s);
    EXPECT_EQ(model.invite().value(u"codes"_s), u"4/5"_s);
    account.inviteCode = u"E"_s;
    account.commissionRate = 20;
    // fields holds its own copy of the account, so the changed one has to be assigned again and
    // shown before the model's values can change.
    fields.account = account;
    model.show(fields, lists);
    EXPECT_TRUE(model.invite().value(u"limitReached"_s).toBool()) << "five codes: 已达上限";
    EXPECT_EQ(model.invite().value(u"rate"_s), u"20%"_s);
    // The code from inviteCode comes after the four listed ones, so it sits at index 4, and its
    // link puts the code inside the fragment.
    EXPECT_EQ(row(model.inviteLinks(), 4).value(u"link"_s), u"https://tovra.example/#/register?code=E"_s);

    model.copyInviteLink(row(model.inviteLinks(), 0).value(u"link"_s).toString(), u"邀请链接已复制"_s);
    // A blank link neither reaches the clipboard nor raises the toast, so both lists below hold
    // one entry.
    model.copyInviteLink(u"  "_s, u"邀请链接已复制"_s);
    EXPECT_EQ(copied, QStringList{u"https://tovra.example/#/register?code=A"_s});
    EXPECT_EQ(toasts, QStringList{u"邀请链接已复制"_s});
}

TEST_F(AccountPageModelTest, TransferKeepsTheDialogForBadAmounts)
{
    QSignalSpy sent(&model, &AccountPageModel::transferRequested);
    // Each bad amount returns false, shows the message handed in and sends no request; the return
    // value is how the caller learns that the amount was refused.
    for (const QString& text : {u"0"_s, u"-1"_s, u"abc"_s, u""_s, u"NaN"_s, u"Infinity"_s})
        EXPECT_FALSE(model.submitTransfer(text, u"划转金额必须大于 0"_s)) << text.toStdString();
    EXPECT_EQ(toasts.size(), 6);
    EXPECT_EQ(toasts.first(), u"划转金额必须大于 0"_s);
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_TRUE(model.submitTransfer(u" 12 "_s, u"划转金额必须大于 0"_s));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().first().toDouble(), 12.0);
}

TEST_F(AccountPageModelTest, TheHeroWithAndWithoutAnAccount)
{
    pages::account_page::AccountPageShellValues fields;
    AccountPageLists lists;
    // The shell's email is used only while there is no account; the account's own address replaces
    // it below.
    fields.email = u"me@b.c"_s;
    model.show(fields, lists);
    EXPECT_EQ(model.email(), u"me@b.c"_s);
    EXPECT_TRUE(model.hero().value(u"title"_s).isNull()) << "未绑定套餐";
    EXPECT_EQ(model.hero().value(u"remaining"_s), u"0B"_s);
    EXPECT_EQ(model.wallet().value(u"balance"_s), u"--"_s);
    // With no account the balance is unknown and shows dashes, whereas the amount available for
    // transfer reads as zero.
    EXPECT_EQ(model.wallet().value(u"available"_s), u"¥0"_s);
    EXPECT_EQ(model.hero().value(u"resetDay"_s), u"--"_s);

    GatewayAccount account;
    account.email = u"acc@b.c"_s;
    account.planName = u"Pro"_s;
    account.transferEnable = 1000;
    // 950 of 1000 is a ratio of 0.95, past the 0.9 from which the warning shows.
    account.download = 950;
    account.resetDay = 15;
    fields.account = account;
    lists.transferBusy = true;
    model.show(fields, lists);
    EXPECT_EQ(model.email(), u"acc@b.c"_s);
    EXPECT_EQ(model.hero().value(u"title"_s), u"tovra: Pro"_s);
    EXPECT_TRUE(model.hero().value(u"warning"_s).toBool());
    EXPECT_EQ(model.hero().value(u"resetDay"_s), u"15"_s);
    EXPECT_TRUE(model.transferringCommission());
    EXPECT_EQ(model.fillWidth(0.001, 300), 8);
}

TEST_F(AccountPageModelTest, RecordsAndTraffic)
{
    pages::account_page::AccountPageShellValues fields;
    AccountPageLists lists;
    GatewayInviteRecord record;
    // The record has nothing but its id to identify it, so the order column falls back to 9.
    record.id = u"9"_s;
    // Hundredths again: -150 becomes -1.5, with the minus sign after the currency mark, and the
    // negative flag is set separately.
    record.amount = -150;
    lists.inviteRecords = {record};
    GatewayTrafficRecord traffic;
    // With no total set, the row shows 1024 + 1024 = 2048 bytes as 2KB, and an unset rate reads as
    // 1x.
    traffic.upload = 1024;
    traffic.download = 1024;
    lists.trafficRecords = {traffic};
    model.show(fields, lists);
    EXPECT_EQ(row(model.commissionRecords(), 0).value(u"amount"_s), u"¥-1.5"_s);
    EXPECT_TRUE(row(model.commissionRecords(), 0).value(u"negative"_s).toBool());
    EXPECT_EQ(row(model.commissionRecords(), 0).value(u"order"_s), u"9"_s);
    EXPECT_EQ(row(model.trafficRecords(), 0).value(u"used"_s), u"2KB"_s);
    EXPECT_EQ(row(model.trafficRecords(), 0).value(u"rate"_s), u"1x"_s);
    EXPECT_EQ(model.trafficTitle().value(u"simplified"_s), u"每日记录 · 1 天"_s);
    // The record is still in the list, yet the loading text replaces the day count.
    lists.trafficLoading = true;
    model.show(fields, lists);
    EXPECT_EQ(model.trafficTitle().value(u"simplified"_s), u"每日记录 · 加载中"_s);
}

} // namespace
