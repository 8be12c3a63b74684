#pragma once
// The account page's backend: what the main pane and the referral, traffic
// and orders panes show of the shell's account and of the page's lists
// (the state's account lists, which its account actions fill), the pane shown,
// and the page's requests. The account actions themselves are the shell's:
// the page hands each request on (the *Requested signals) and shows their
// busy flags.
//
//   AccountPageModel { id: account; shell: theState }
//   Label { text: account.hero.title }
#include "pages/tovra/account_page/account_page_logic.h"
#include "pages/tovra/account/tovra_shell_state.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <functional>

namespace tovra::pages::account_page {

// The shell's values the page shows: the account, the e-mail, the client
// settings (the invite links' addresses) and whether either loads anew.
struct AccountPageShellValues {
    std::optional<GatewayAccount> account;
    std::optional<QString> email;
    GatewayClientConfig clientConfig;
    bool accountLoading = false;
    bool clientDataRefreshing = false;
};

// The page's lists and the flags of their loads and actions, as shown.
struct AccountPageLists {
    QList<GatewayOrder> orders;
    QList<GatewayTrafficRecord> trafficRecords;
    QList<GatewayInviteRecord> inviteRecords;
    bool ordersLoading = false;
    bool trafficLoading = false;
    bool inviteBusy = false;
    bool transferBusy = false;
};

// Rows of plain maps under the role "entry"; replaced as a whole only when
// they differ.
class AccountRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return {{Qt::UserRole + 1, "entry"}}; }
    int count() const { return int(rows_.size()); }
    const QVariantList& rows() const { return rows_; }
    void setRows(QVariantList rows);

Q_SIGNALS:
    void countChanged();

private:
    QVariantList rows_;
};

class AccountPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(tovra::pages::account::TovraShellState* shell READ shell WRITE setShell NOTIFY shellChanged)
    // "main", "invite", "traffic" or "orders".
    Q_PROPERTY(QString pane READ pane NOTIFY paneChanged)
    Q_PROPERTY(QString email READ email NOTIFY emailChanged)
    // {title (none: unbound), ratio, remaining, total, expiresAt, resetDay}
    Q_PROPERTY(QVariantMap hero READ hero NOTIFY heroChanged)
    // {balance, commissionBalance, commissionPending, commissionTotal, available}
    Q_PROPERTY(QVariantMap wallet READ wallet NOTIFY walletChanged)
    // {count, limitReached, invited, rate, transferable}
    Q_PROPERTY(QVariantMap invite READ invite NOTIFY inviteChanged)
    // Rows {code, link}.
    Q_PROPERTY(QAbstractListModel* inviteLinks READ inviteLinks CONSTANT)
    // Rows {date, order, amount, negative}; the section title.
    Q_PROPERTY(QAbstractListModel* commissionRecords READ commissionRecords CONSTANT)
    Q_PROPERTY(QVariantMap commissionTitle READ commissionTitle NOTIFY commissionTitleChanged)
    // Rows {date, upload, download, rate, used}; {count, used, upload,
    // download}; the section title.
    Q_PROPERTY(QAbstractListModel* trafficRecords READ trafficRecords CONSTANT)
    Q_PROPERTY(QVariantMap trafficSummary READ trafficSummary NOTIFY trafficSummaryChanged)
    Q_PROPERTY(QVariantMap trafficTitle READ trafficTitle NOTIFY trafficTitleChanged)
    // Rows {title, period, tradeNo, status, statusColor, amount, pending};
    // {all, pending, completed, cancelled}; the section title.
    Q_PROPERTY(QAbstractListModel* orders READ orders CONSTANT)
    Q_PROPERTY(QVariantMap orderCounts READ orderCountsMap NOTIFY orderCountsChanged)
    Q_PROPERTY(QVariantMap ordersTitle READ ordersTitle NOTIFY ordersTitleChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY flagsChanged)
    Q_PROPERTY(bool ordersLoading READ ordersLoading NOTIFY flagsChanged)
    Q_PROPERTY(bool trafficLoading READ trafficLoading NOTIFY flagsChanged)
    Q_PROPERTY(bool generatingInviteCode READ generatingInviteCode NOTIFY flagsChanged)
    Q_PROPERTY(bool transferringCommission READ transferringCommission NOTIFY flagsChanged)

public:
    explicit AccountPageModel(QObject* parent = nullptr);

    // The clipboard and the transient message (the run's own unless a test
    // sets them).
    std::function<void(const QString&)> copyText;
    std::function<void(const QString&, platform::MessageKind)> notify;

    account::TovraShellState* shell() const { return shell_; }
    void setShell(account::TovraShellState* shell);

    QString pane() const { return pane_; }
    QString email() const { return email_; }
    QVariantMap hero() const { return hero_; }
    QVariantMap wallet() const { return wallet_; }
    QVariantMap invite() const { return invite_; }
    QAbstractListModel* inviteLinks() const { return inviteLinks_; }
    QAbstractListModel* commissionRecords() const { return commissionRecords_; }
    QVariantMap commissionTitle() const { return commissionTitle_; }
    QAbstractListModel* trafficRecords() const { return trafficRecords_; }
    QVariantMap trafficSummary() const { return trafficSummary_; }
    QVariantMap trafficTitle() const { return trafficTitle_; }
    QAbstractListModel* orders() const { return orders_; }
    QVariantMap orderCountsMap() const { return orderCounts_; }
    QVariantMap ordersTitle() const { return ordersTitle_; }
    bool refreshing() const { return flags_[0]; }
    bool ordersLoading() const { return flags_[1]; }
    bool trafficLoading() const { return flags_[2]; }
    bool generatingInviteCode() const { return flags_[3]; }
    bool transferringCommission() const { return flags_[4]; }

    // The expiry as the hero shows it, in English or Chinese.
    Q_INVOKABLE QString expiryText(bool english) const;
    // An order's period label.
    Q_INVOKABLE QString periodText(const QString& key, bool english, bool traditional) const;
    // The usage bar's fill and colour rule.
    Q_INVOKABLE double fillWidth(double ratio, double trackWidth) const { return usageFillWidth(ratio, trackWidth); }

    // An unknown pane does nothing.
    Q_INVOKABLE void setPane(const QString& pane);
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void refreshOrders();
    Q_INVOKABLE void refreshTraffic();
    Q_INVOKABLE void continueOrder(int row);
    Q_INVOKABLE void cancelOrder(int row);
    Q_INVOKABLE void generateInviteCode();
    // A link to the clipboard: nothing for a blank one.
    Q_INVOKABLE void copyInviteLink(const QString& link, const QString& message);
    // The transfer dialog's amount: true (and transferRequested) when it is a
    // number above 0, else the message and false.
    Q_INVOKABLE bool submitTransfer(const QString& text, const QString& refusal);
    // Takes in the shell's values and the page's lists now.
    Q_INVOKABLE void recompute();
    // Shows these values (recompute hands it the shell's and the lists).
    void show(const AccountPageShellValues& fields, const AccountPageLists& lists = {});

Q_SIGNALS:
    void shellChanged();
    void paneChanged();
    void emailChanged();
    void heroChanged();
    void walletChanged();
    void inviteChanged();
    void commissionTitleChanged();
    void trafficSummaryChanged();
    void trafficTitleChanged();
    void orderCountsChanged();
    void ordersTitleChanged();
    void flagsChanged();
    // The requests the shell's account actions serve.
    void refreshRequested(bool silent);
    void refreshOrdersRequested();
    void refreshTrafficRequested();
    void continueOrderRequested(const QVariantMap& order);
    void cancelOrderRequested(const QVariantMap& order);
    void generateInviteCodeRequested();
    void transferRequested(double amount);
    // A request of the page reached this operation (logs, wiring tests).
    void operationRequested(const QString& operation, const QVariantList& arguments);

private:
    QVariantMap orderMap(int row) const;

    QPointer<account::TovraShellState> shell_;
    // The watches of the shell's parts' signals.
    QObject* shellWatch_ = nullptr;
    QString pane_ = QStringLiteral("main");
    QString email_;
    QVariantMap hero_;
    QVariantMap wallet_;
    QVariantMap invite_;
    AccountRowsModel* inviteLinks_;
    AccountRowsModel* commissionRecords_;
    QVariantMap commissionTitle_;
    AccountRowsModel* trafficRecords_;
    QVariantMap trafficSummary_;
    QVariantMap trafficTitle_;
    AccountRowsModel* orders_;
    QVariantMap orderCounts_;
    QVariantMap ordersTitle_;
    std::array<bool, 5> flags_{};
    std::optional<qint64> expiredAt_;
    QList<GatewayOrder> orderRecords_;
};

} // namespace tovra::pages::account_page
