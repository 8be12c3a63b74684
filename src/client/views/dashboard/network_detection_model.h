#pragma once
// The network detection card's state: whether the public-IP check runs, and
// the address and country it found (with the country's flag).
#include "views/dashboard/card_model.h"

namespace tovra {

class NetworkDetectionModel : public CardModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool hasIpInfo READ hasIpInfo NOTIFY changed)
    Q_PROPERTY(QString ip READ ip NOTIFY changed)
    Q_PROPERTY(QString countryCode READ countryCode NOTIFY changed)
    Q_PROPERTY(QString flag READ flag NOTIFY changed)

public:
    explicit NetworkDetectionModel(QObject* parent = nullptr);

    bool loading() const { return loading_; }
    bool hasIpInfo() const { return hasIpInfo_; }
    QString ip() const { return ip_; }
    QString countryCode() const { return countryCode_; }
    QString flag() const { return flag_; }

    // The message dialog that explains the check (titled "tip", confirm
    // only); nobody waits for its answer.
    Q_INVOKABLE void showTip() const;

Q_SIGNALS:
    void changed();

private:
    bool loading_ = false;
    bool hasIpInfo_ = false;
    QString ip_, countryCode_, flag_;
};

} // namespace tovra
