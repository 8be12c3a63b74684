#pragma once
// The home page's notices above the connect button: which of them show and
// what they say (banned, plan expiring, account loading, no plan, the reset
// slot with its check-in). The page's model hands it each new set of facts;
// a value that stays the same tells nobody.
#include "pages/tovra/home/home_notice_texts.h"
#include "pages/tovra/home/home_page_logic.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tovra::pages::home {

class HomeNotices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the home page's model makes its notices")

    Q_PROPERTY(bool banned READ banned NOTIFY bannedChanged)
    Q_PROPERTY(bool planExpiring READ planExpiring NOTIFY planExpiringChanged)
    Q_PROPERTY(int daysLeft READ daysLeft NOTIFY daysLeftChanged)
    Q_PROPERTY(bool showLoadingNotice READ showLoadingNotice NOTIFY showLoadingNoticeChanged)
    Q_PROPERTY(bool showNoPlanNotice READ showNoPlanNotice NOTIFY showNoPlanNoticeChanged)
    // The no-plan notice's state ("expired", "unavailable" or "notBought")
    // and its texts, which follow from it together.
    Q_PROPERTY(QString noPlanState READ noPlanState NOTIFY noPlanChanged)
    Q_PROPERTY(QString noPlanTitle READ noPlanTitle NOTIFY noPlanChanged)
    Q_PROPERTY(QString noPlanMessage READ noPlanMessage NOTIFY noPlanChanged)
    Q_PROPERTY(QString noPlanAction READ noPlanAction NOTIFY noPlanChanged)
    Q_PROPERTY(bool showResetNotice READ showResetNotice NOTIFY showResetNoticeChanged)
    Q_PROPERTY(double usageRatio READ usageRatio NOTIFY usageRatioChanged)
    Q_PROPERTY(int usagePercent READ usagePercent NOTIFY usagePercentChanged)
    Q_PROPERTY(bool hasResetPrice READ hasResetPrice NOTIFY hasResetPriceChanged)
    Q_PROPERTY(QString resetPriceText READ resetPriceText NOTIFY resetPriceTextChanged)
    Q_PROPERTY(bool canStartNewPeriod READ canStartNewPeriod NOTIFY canStartNewPeriodChanged)
    Q_PROPERTY(bool showCheckInArea READ showCheckInArea NOTIFY showCheckInAreaChanged)
    Q_PROPERTY(bool canCheckIn READ canCheckIn NOTIFY canCheckInChanged)
    // The notices that take a slot above the button (its size follows).
    Q_PROPERTY(int noticeCount READ noticeCount NOTIFY noticeCountChanged)

public:
    using QObject::QObject;

    // Takes in the facts of one recompute ("now" in epoch seconds, for the
    // no-plan state).
    void take(const HomeFacts& facts, const std::optional<GatewayAccount>& account, qint64 now);

    bool banned() const { return banned_; }
    bool planExpiring() const { return planExpiring_; }
    int daysLeft() const { return daysLeft_; }
    bool showLoadingNotice() const { return showLoadingNotice_; }
    bool showNoPlanNotice() const { return showNoPlanNotice_; }
    QString noPlanState() const { return noPlan_.state; }
    QString noPlanTitle() const { return noPlan_.texts.title; }
    QString noPlanMessage() const { return noPlan_.texts.message; }
    QString noPlanAction() const { return noPlan_.texts.action; }
    bool showResetNotice() const { return showResetNotice_; }
    double usageRatio() const { return usageRatio_; }
    int usagePercent() const { return usagePercent_; }
    bool hasResetPrice() const { return hasResetPrice_; }
    QString resetPriceText() const { return resetPriceText_; }
    bool canStartNewPeriod() const { return canStartNewPeriod_; }
    bool showCheckInArea() const { return showCheckInArea_; }
    bool canCheckIn() const { return canCheckIn_; }
    int noticeCount() const { return noticeCount_; }

Q_SIGNALS:
    void bannedChanged();
    void planExpiringChanged();
    void daysLeftChanged();
    void showLoadingNoticeChanged();
    void showNoPlanNoticeChanged();
    void noPlanChanged();
    void showResetNoticeChanged();
    void usageRatioChanged();
    void usagePercentChanged();
    void hasResetPriceChanged();
    void resetPriceTextChanged();
    void canStartNewPeriodChanged();
    void showCheckInAreaChanged();
    void canCheckInChanged();
    void noticeCountChanged();

private:
    struct NoPlan {
        QString state;
        NoPlanTexts texts;
        bool operator==(const NoPlan&) const = default;
    };

    bool banned_ = false;
    bool planExpiring_ = false;
    int daysLeft_ = -1;
    bool showLoadingNotice_ = false;
    bool showNoPlanNotice_ = false;
    NoPlan noPlan_;
    bool showResetNotice_ = false;
    double usageRatio_ = 0;
    int usagePercent_ = 0;
    bool hasResetPrice_ = false;
    QString resetPriceText_;
    bool canStartNewPeriod_ = false;
    bool showCheckInArea_ = false;
    bool canCheckIn_ = false;
    int noticeCount_ = 0;
};

} // namespace tovra::pages::home
