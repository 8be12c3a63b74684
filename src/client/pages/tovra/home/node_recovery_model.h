#pragma once
// The node recovery dialog's backend: the type `NodeRecoveryModel`. Its one
// action updates the node configuration through the home page (which says
// "正在更新节点..." and runs the shell's refresh); a success asks the dialog
// to close, once. A second tap while it runs does nothing; once the dialog
// is gone (shown false) the outcome changes nothing.
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>

namespace tovra::pages::home {

class HomePageModel;

class NodeRecoveryModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tovra::pages::home::HomePageModel* home READ home WRITE setHome NOTIFY homeChanged)
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)

public:
    explicit NodeRecoveryModel(QObject* parent = nullptr);

    HomePageModel* home() const;
    void setHome(HomePageModel* home);
    // For tests: the refresh itself.
    void setRefresh(std::function<QCoro::Task<bool>()> refresh) { refresh_ = std::move(refresh); }
    bool shown() const { return shown_; }
    void setShown(bool shown);
    bool refreshing() const { return refreshing_; }

    Q_INVOKABLE void refresh();
    QCoro::Task<void> runRefresh();

Q_SIGNALS:
    void homeChanged();
    void shownChanged();
    void refreshingChanged();
    void closeRequested();

private:
    void setRefreshing(bool refreshing);

    QPointer<HomePageModel> home_;
    std::function<QCoro::Task<bool>()> refresh_;
    bool shown_ = true;
    bool refreshing_ = false;
};

} // namespace tovra::pages::home
