/*
 * Turns the shell's account state into the rows, maps and titles the account page shows, and turns
 * the page's actions into signals. A change signal from the shell's parts runs recompute(), which
 * gathers a snapshot and hands it to show(); show() rebuilds every value, but publish() and
 * setRows() pass on only real differences. In the other direction an action emits
 * operationRequested first, then its own request signal if its checks pass. The model does none of
 * the loading, ordering or transferring itself.
 */
#include "pages/tovra/account_page/account_page_model.h"

#include "pages/tovra/account/shell_formatters.h"
#include "pages/tovra/account/tovra_shell_services.h"

#include "common/num_ext.h"
#include "pages/tovra/brand/tovra_money.h"
#include "views/frame_services.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace tovra::pages::account_page {

namespace {

// The pane names setPane accepts; a name missing here is announced as an operation but never
// becomes the current pane.
const QStringList panes{u"main"_s, u"invite"_s, u"traffic"_s, u"orders"_s};

QString trafficText(qint64 bytes) { return show(traffic(double(bytes))); }

QVariant textOrNull(const std::optional<QString>& text) { return text ? QVariant(*text) : QVariant(); }

QVariantMap titleMap(const SectionTitle& title)
{
    return {{u"simplified"_s, title.simplified}, {u"english"_s, title.english}, {u"dictionary"_s, title.dictionary}};
}

// Stores and signals only a real change, which lets show() rebuild everything on each upstream
// signal without waking unaffected bindings. The field is written before the signal, so a handler
// reads the new value.
template <class T, class Signal>
void publish(T& field, T next, AccountPageModel* owner, Signal signal)
{
    if (field == next)
        return;
    field = std::move(next);
    Q_EMIT(owner->*signal)();
}

} // namespace

// ---- AccountRowsModel --------------------------------------------------------

QVariant AccountRowsModel::data(const QModelIndex& index, int role) const
{
    // Each row is one QVariant under a single role, and checkIndex refuses an index outside the
    // current rows before rows_ is read.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || role != Qt::UserRole + 1)
        return {};
    return rows_[index.row()];
}

void AccountRowsModel::setRows(QVariantList rows)
{
    // A reset makes views rebuild their delegates, so equal rows must not cause one, as
    // recompute() often delivers the same list again.
    if (rows == rows_)
        return;
    // Compared before the move, since the old size is gone afterwards; the signal itself waits
    // until the reset has ended and the new count can be read.
    const bool countChanges = rows.size() != rows_.size();
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
    if (countChanges)
        Q_EMIT countChanged();
}

// ---- AccountPageModel --------------------------------------------------------

AccountPageModel::AccountPageModel(QObject* parent)
    : QObject(parent), inviteLinks_(new AccountRowsModel(this)), commissionRecords_(new AccountRowsModel(this)),
      trafficRecords_(new AccountRowsModel(this)), orders_(new AccountRowsModel(this))
{
    // Both actions are members tested before each call, so they can be replaced or left empty. The
    // default notify looks its frame up at every message instead of holding one from construction.
    copyText = [](const QString& text) {
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setText(text);
    };
    notify = [this](const QString& text, platform::MessageKind kind) {
        account::TovraShellServices::frameOf(this).showNotifier(text, kind);
    };
    // With no shell set yet this fills the maps and titles with their empty forms, so the
    // properties are complete before setShell() is called.
    recompute();
}

void AccountPageModel::setShell(account::TovraShellState* shell)
{
    if (shell_ == shell)
        return;
    // Every connection to the shell's parts has shellWatch_ as its context, so deleting it cuts
    // them all at once and the old shell can no longer trigger recompute(). The pointer is cleared
    // because the new shell may be null and a later call deletes it again.
    delete shellWatch_;
    shellWatch_ = nullptr;
    shell_ = shell;
    if (shell_) {
        shellWatch_ = new QObject(this);
        // Generic because the watched parts have different types; whichever signal fires, the
        // whole page is recomputed.
        auto watch = [this](auto* part, auto signal) {
            connect(part, signal, shellWatch_, [this] { recompute(); });
        };
        watch(shell_->session(), &account::TovraShellSession::emailChanged);
        watch(shell_->accountState(), &account::TovraShellAccount::accountChanged);
        watch(shell_->accountState(), &account::TovraShellAccount::accountLoadingChanged);
        watch(shell_->clientData(), &account::TovraShellClientData::clientConfigChanged);
        watch(shell_->session(), &account::TovraShellSession::clientDataRefreshingChanged);
        // The braced list works because all seven signals have the same member pointer type; one
        // with parameters would need a watch call of its own.
        for (auto signal :
             {&account::ShellAccountLists::ordersChanged, &account::ShellAccountLists::trafficRecordsChanged,
              &account::ShellAccountLists::inviteRecordsChanged, &account::ShellAccountLists::ordersLoadingChanged,
              &account::ShellAccountLists::trafficLoadingChanged, &account::ShellAccountLists::inviteBusyChanged,
              &account::ShellAccountLists::transferBusyChanged})
            watch(shell_->accountLists(), signal);
    }
    // The values are brought up to date first, so a handler of shellChanged already reads those of
    // the new shell.
    recompute();
    Q_EMIT shellChanged();
}

void AccountPageModel::recompute()
{
    // Stays at its defaults without a shell or registered lists, so the page then shows empty
    // lists and no loading.
    AccountPageLists shown;
    if (const account::ShellAccountLists* lists = shell_ ? shell_->accountLists() : nullptr)
        shown = {lists->orderList(),      lists->trafficList(), lists->inviteList(),  lists->ordersLoading(),
                 lists->trafficLoading(), lists->inviteBusy(),  lists->transferBusy()};
    AccountPageShellValues values;
    if (shell_)
        values = {shell_->accountState()->current(), shell_->session()->shownEmail(), shell_->clientData()->config(),
                  shell_->accountState()->accountLoading(), shell_->session()->clientDataRefreshing()};
    show(values, shown);
}

void AccountPageModel::show(const AccountPageShellValues& fields, const AccountPageLists& lists)
{
    // Both forms are needed: accountUsage and inviteLinks take the optional itself, while the
    // display fields below read from the default-filled copy.
    const std::optional<GatewayAccount>& account = fields.account;
    // Without an account every optional field reads as absent.
    const GatewayAccount shown = account.value_or(GatewayAccount{});

    // The account's own address wins whenever it is present, even if empty; the session's shown
    // one serves only until then.
    QString email = shown.email ? *shown.email : fields.email.value_or(QString());
    publish(email_, std::move(email), this, &AccountPageModel::emailChanged);

    const AccountUsage usage = accountUsage(account);
    // Set before hero_ is published, because a heroChanged handler may call expiryText(), which
    // reads this member. The date is also part of the map, so a changed date alone still signals.
    expiredAt_ = shown.expiredAt;
    const std::optional<qint64> resetDay = shown.resetDay;
    publish(hero_,
            QVariantMap{{u"title"_s, textOrNull(planTitle(shown.planName))},
                        {u"ratio"_s, usage.ratio},
                        {u"warning"_s, usageWarning(usage.ratio)},
                        {u"remaining"_s, trafficText(usage.remaining)},
                        {u"total"_s, trafficText(usage.total)},
                        {u"expiresAt"_s, expiredAt_ ? QVariant(*expiredAt_) : QVariant()},
                        {u"resetDay"_s, resetDay ? QString::number(*resetDay) : u"--"_s}},
            this, &AccountPageModel::heroChanged);

    const std::optional<double> commissionBalance = shown.commissionBalance;
    // The wallet fields are formatted from yuan, whereas the order and commission records below go
    // through the cents formatter. A missing commission balance counts as 0 in "available"; the
    // other entries pass its absence to the formatter.
    publish(wallet_,
            QVariantMap{{u"balance"_s, brand::tovraMoneyFromYuan(shown.balance)},
                        {u"commissionBalance"_s, brand::tovraMoneyFromYuan(commissionBalance)},
                        {u"commissionPending"_s, brand::tovraMoneyFromYuan(shown.commissionPending)},
                        {u"commissionTotal"_s, brand::tovraMoneyFromYuan(shown.commissionTotal)},
                        {u"available"_s, brand::formatYuan(commissionBalance.value_or(0))}},
            this, &AccountPageModel::walletChanged);

    // The full qualification picks the free function even where the class has a member of the same
    // name; orderCounts below is called the same way.
    const QList<InviteLinkItem> links = tovra::pages::account_page::inviteLinks(account, fields.clientConfig);
    QVariantList linkRows;
    for (const InviteLinkItem& item : links)
        linkRows.append(QVariantMap{{u"code"_s, item.code}, {u"link"_s, item.link}});
    // The rows go in before invite_ is published, so a handler of inviteChanged finds the links
    // that match the new count. Five codes give "5/5" and limitReached true.
    inviteLinks_->setRows(std::move(linkRows));
    const std::optional<qint64> invited = shown.inviteUserCount;
    const std::optional<double> rate = shown.commissionRate;
    // Fifteen significant digits keep the rate exact enough while hiding binary rounding: 12.5
    // reads "12.5%", and 0.1 + 0.2 would read "0.3%".
    publish(invite_,
            QVariantMap{{u"count"_s, int(links.size())},
                        {u"limitReached"_s, links.size() >= inviteCodeLimit},
                        {u"codes"_s, QString::number(links.size()) + u"/"_s + QString::number(inviteCodeLimit)},
                        {u"invited"_s, invited ? QString::number(*invited) : u"--"_s},
                        {u"rate"_s, rate ? QString::number(*rate, 'g', 15) + u"%"_s : u"--"_s},
                        {u"transferable"_s, brand::tovraMoneyFromYuan(commissionBalance)}},
            this, &AccountPageModel::inviteChanged);

    QVariantList recordRows;
    // A record without an order number shows its own id. The sign is taken from the raw amount,
    // not from the formatted text, and a missing amount is not negative.
    for (const GatewayInviteRecord& record : lists.inviteRecords)
        recordRows.append(QVariantMap{{u"date"_s, account::date(record.createdAt)},
                                      {u"order"_s, record.orderId.value_or(record.id)},
                                      {u"amount"_s, brand::tovraMoneyFromCents(record.amount)},
                                      {u"negative"_s, record.amount.value_or(0) < 0}});
    commissionRecords_->setRows(std::move(recordRows));
    publish(commissionTitle_, titleMap(commissionSectionTitle(int(lists.inviteRecords.size()))), this,
            &AccountPageModel::commissionTitleChanged);

    // "used" is summed on its own because trafficRecordUsed prefers a record's total: upload 10,
    // download 20 and total 60 add 60 to used, but 10 and 20 to the other sums.
    qint64 uploads = 0;
    qint64 downloads = 0;
    qint64 used = 0;
    QVariantList trafficRows;
    for (const GatewayTrafficRecord& record : lists.trafficRecords) {
        uploads += record.upload.value_or(0);
        downloads += record.download.value_or(0);
        used += trafficRecordUsed(record);
        trafficRows.append(QVariantMap{{u"date"_s, account::date(record.recordAt)},
                                       {u"upload"_s, trafficText(record.upload.value_or(0))},
                                       {u"download"_s, trafficText(record.download.value_or(0))},
                                       {u"rate"_s, record.serverRate.value_or(u"1"_s) + u"x"_s},
                                       {u"used"_s, trafficText(trafficRecordUsed(record))}});
    }
    trafficRecords_->setRows(std::move(trafficRows));
    publish(trafficSummary_,
            QVariantMap{{u"count"_s, int(lists.trafficRecords.size())},
                        {u"used"_s, trafficText(used)},
                        {u"upload"_s, trafficText(uploads)},
                        {u"download"_s, trafficText(downloads)}},
            this, &AccountPageModel::trafficSummaryChanged);
    publish(trafficTitle_, titleMap(trafficSectionTitle(int(lists.trafficRecords.size()), lists.trafficLoading)), this,
            &AccountPageModel::trafficTitleChanged);

    // Kept in the same order as the rows and replaced before them, so a row number coming back
    // from the page finds its order in orderMap(). Filtering or sorting only one of the two would
    // make an action hit another order.
    orderRecords_ = lists.orders;
    QVariantList orderRows;
    for (const GatewayOrder& order : lists.orders)
        orderRows.append(QVariantMap{{u"title"_s, order.planName.value_or(QString())},
                                     {u"period"_s, order.period.value_or(QString())},
                                     {u"tradeNo"_s, order.tradeNo.value_or(u"--"_s)},
                                     {u"status"_s, account::orderStatusText(order.status)},
                                     {u"statusColor"_s, account::orderStatusColor(order.status)},
                                     {u"amount"_s, brand::tovraMoneyFromCents(order.totalAmount)},
                                     {u"pending"_s, isPendingOrder(order)}});
    orders_->setRows(std::move(orderRows));
    const OrderCounts counts = tovra::pages::account_page::orderCounts(lists.orders);
    publish(orderCounts_,
            QVariantMap{{u"all"_s, counts.all},
                        {u"pending"_s, counts.pending},
                        {u"completed"_s, counts.completed},
                        {u"cancelled"_s, counts.cancelled}},
            this, &AccountPageModel::orderCountsChanged);
    publish(ordersTitle_, titleMap(ordersSectionTitle(lists.orders, lists.ordersLoading)), this,
            &AccountPageModel::ordersTitleChanged);

    // The five flags are compared and signalled as one, and their positions matter to whatever
    // reads flags_ by index. They are published last, so a handler of flagsChanged finds the lists
    // and titles already updated.
    const std::array<bool, 5> flags{fields.accountLoading || fields.clientDataRefreshing, lists.ordersLoading,
                                    lists.trafficLoading, lists.inviteBusy, lists.transferBusy};
    publish(flags_, flags, this, &AccountPageModel::flagsChanged);
}

// The date is no argument, so a shown text has to be asked for again on heroChanged, whose map
// carries the same date.
QString AccountPageModel::expiryText(bool english) const
{
    return account::localizedLongDate(brand::TextContext{english, false}, expiredAt_);
}

QString AccountPageModel::periodText(const QString& key, bool english, bool traditional) const
{
    // The order rows store a missing period as an empty string; here it becomes an absent value
    // again, as the formatter takes an optional.
    return account::orderPeriodText(brand::TextContext{english, traditional},
                                    key.isEmpty() ? std::nullopt : std::optional<QString>(key));
}

void AccountPageModel::setPane(const QString& pane)
{
    // Sent before any check, as in the other actions, so a listener also hears of requests that
    // are then refused or change nothing.
    Q_EMIT operationRequested(u"setPane"_s, {pane});
    if (!panes.contains(pane) || pane == pane_)
        return;
    pane_ = pane;
    Q_EMIT paneChanged();
}

// The request goes out as signals and nothing is awaited; fresh data comes back through the
// shell's change signals and recompute().
void AccountPageModel::refresh()
{
    Q_EMIT operationRequested(u"refresh"_s, {false});
    Q_EMIT refreshRequested(false);
}

void AccountPageModel::refreshOrders()
{
    Q_EMIT operationRequested(u"loadOrders"_s, {false});
    Q_EMIT refreshOrdersRequested();
}

void AccountPageModel::refreshTraffic()
{
    Q_EMIT operationRequested(u"loadTrafficRecords"_s, {false});
    Q_EMIT refreshTrafficRequested();
}

QVariantMap AccountPageModel::orderMap(int row) const
{
    // A row number may be stale once the list has shrunk; the empty map tells the callers that
    // there is no such order. A found order always has all five keys, with null for missing fields
    // and the amount unformatted.
    if (row < 0 || row >= orderRecords_.size())
        return {};
    const GatewayOrder& order = orderRecords_[row];
    return {{u"tradeNo"_s, textOrNull(order.tradeNo)},
            {u"status"_s, textOrNull(order.status)},
            {u"planName"_s, textOrNull(order.planName)},
            {u"period"_s, textOrNull(order.period)},
            {u"totalAmount"_s, order.totalAmount ? QVariant(*order.totalAmount) : QVariant()}};
}

void AccountPageModel::continueOrder(int row)
{
    // The map is a copy taken before any signal, so a listener that reloads the orders cannot
    // change which order is continued. For an unknown row operationRequested carries an invalid
    // value and the request itself is dropped.
    const QVariantMap order = orderMap(row);
    Q_EMIT operationRequested(u"continuePendingOrder"_s, {order.value(u"tradeNo"_s)});
    if (!order.isEmpty())
        Q_EMIT continueOrderRequested(order);
}

void AccountPageModel::cancelOrder(int row)
{
    // The order's status is not judged here; it travels in the map for the receiver to decide on.
    const QVariantMap order = orderMap(row);
    Q_EMIT operationRequested(u"cancelOrder"_s, {order.value(u"tradeNo"_s)});
    if (!order.isEmpty())
        Q_EMIT cancelOrderRequested(order);
}

void AccountPageModel::generateInviteCode()
{
    Q_EMIT operationRequested(u"generateInviteCode"_s, {});
    // A second tap during a running generation ends here, after operationRequested has already
    // reported it.
    if (generatingInviteCode())
        return;
    Q_EMIT generateInviteCodeRequested();
}

void AccountPageModel::copyInviteLink(const QString& link, const QString& message)
{
    Q_EMIT operationRequested(u"copyInviteLink"_s, {link});
    // Trimming serves only the test for blank; a link that passes is copied exactly as given.
    if (link.trimmed().isEmpty())
        return;
    if (copyText)
        copyText(link);
    if (notify)
        notify(message, platform::MessageKind::byText);
}

bool AccountPageModel::submitTransfer(const QString& text, const QString& refusal)
{
    // Parsed once, so the amount reported, checked and requested is the same number. "12.5" is
    // reported and requested as 12.5; "0" or "abc" is reported as an invalid value and answered
    // with the refusal text.
    const std::optional<double> amount = transferAmount(text);
    Q_EMIT operationRequested(u"transferCommission"_s, {amount ? QVariant(*amount) : QVariant()});
    if (!amount) {
        if (notify)
            notify(refusal, platform::MessageKind::failure);
        return false;
    }
    Q_EMIT transferRequested(*amount);
    // True means the amount was well formed and passed on, not that the transfer succeeded.
    return true;
}

} // namespace tovra::pages::account_page
