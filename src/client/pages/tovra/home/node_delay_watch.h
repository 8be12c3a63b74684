#pragma once
// One node's delay: the type `NodeDelayWatch`. It watches the stored delay
// of its node at the test address of the picker's group (or of the home
// page's display group) for as long as it exists -- a row of a ListView
// exists only while it is in view -- and gives the pill's text and tone:
//
//   NodeDelayWatch { id: delay; picker: thePicker; proxyName: model.name }
//   DelayPill { text: delay.text; tone: delay.tone }
#include "pages/tovra/home/home_page_model.h"
#include "pages/tovra/home/node_picker_model.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tovra::pages::home {

class NodeDelayWatch : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tovra::pages::home::NodePickerModel* picker READ picker WRITE setPicker NOTIFY pickerChanged)
    // In place of a picker: the home page's display group.
    Q_PROPERTY(tovra::pages::home::HomePageModel* home READ home WRITE setHome NOTIFY homeChanged)
    Q_PROPERTY(QString proxyName READ proxyName WRITE setProxyName NOTIFY proxyNameChanged)
    Q_PROPERTY(QString text READ text NOTIFY delayChanged)
    // "good", "testing", "timeout" or "neutral".
    Q_PROPERTY(QString tone READ tone NOTIFY delayChanged)

public:
    explicit NodeDelayWatch(QObject* parent = nullptr);

    NodePickerModel* picker() const { return picker_; }
    void setPicker(NodePickerModel* picker);
    HomePageModel* home() const { return home_; }
    void setHome(HomePageModel* home);
    QString proxyName() const { return proxyName_; }
    void setProxyName(const QString& name);
    QString text() const { return text_; }
    QString tone() const;

Q_SIGNALS:
    void pickerChanged();
    void homeChanged();
    void proxyNameChanged();
    void delayChanged();

private:
    void rewatch();
    void show(const std::optional<qint64>& delay);

    QPointer<NodePickerModel> picker_;
    QPointer<HomePageModel> home_;
    QString proxyName_;
    QString text_ = QStringLiteral("--");
    // Owns the subscription of the watched cell.
    QObject* watch_ = nullptr;
};

} // namespace tovra::pages::home
