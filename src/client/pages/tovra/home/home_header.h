#pragma once
// The home page's header: the status line beside the version and the update
// badge, which shows while an update check left a result. The page's model
// hands it new values; a value that stays the same tells nobody.
#include "common/json.h"
#include "pages/tovra/home/home_page_logic.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tovra::pages::home {

class HomeHeader : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the home page's model makes its header")

    // The status line, in Simplified Chinese and in English.
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusChanged)
    Q_PROPERTY(QString statusEnglish READ statusEnglish NOTIFY statusChanged)
    Q_PROPERTY(bool hasUpdate READ hasUpdate NOTIFY updateChanged)
    // The release's tag; empty when it has none (the badge then says so).
    Q_PROPERTY(QString updateTag READ updateTag NOTIFY updateChanged)
    Q_PROPERTY(QString appVersion READ appVersion CONSTANT)

public:
    using QObject::QObject;

    void setStatus(HomeText status);
    // The stored result of the last update check.
    void setUpdate(std::optional<Json> update);

    QString statusText() const { return status_.simplified; }
    QString statusEnglish() const { return status_.english; }
    bool hasUpdate() const { return update_.has_value(); }
    QString updateTag() const;
    QString appVersion() const;

    // The update badge: the prompt again, as asked for by the user.
    Q_INVOKABLE void openUpdate();

Q_SIGNALS:
    void statusChanged();
    void updateChanged();

private:
    HomeText status_;
    std::optional<Json> update_;
};

} // namespace tovra::pages::home
