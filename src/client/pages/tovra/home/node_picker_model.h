#pragma once
// The node picker's backend and list: the type `NodePickerModel`, one per
// opened picker. It takes the display group, its nodes, the chosen name, the
// service's settings and the chain flags from the home page once, when it is
// handed the page's model -- a refresh changes the stored delays and
// selections, not this list -- and runs the picker's two actions, the node
// refresh and the delay test, one at a time.
//
//   NodePickerModel { id: picker; home: page.model; onChosen: name => ... }
//   ListView { model: picker; delegate: ... DelayPill { text: delayText; tone: delayTone } }
//
// The list is an item model so that a ListView builds only the rows in view.
// A row's delay is one of its roles, read when the row is made; a change of
// the stored delays (or of what they are looked up by) is told once per turn
// of the event loop, as one change of every row, which only the rows that
// exist read again. Once the picker is gone (shown false) late outcomes
// change nothing and show nothing.
#include "gateway/gateway_client_config.h"
#include "models/delay_map.h"
#include "models/group.h"
#include "models/proxy.h"
#include "profile_config/tovra_chain.h"
#include "providers/tovra_chain_effect.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

namespace tovra {
class StateContainer;
} // namespace tovra

namespace tovra::pages::home {

class HomePageModel;

namespace node_picker_texts {
inline const QString testing = QStringLiteral("正在检测节点延迟...");
inline const QString tested = QStringLiteral("延迟检测完成");
inline const QString coreNotReady = QStringLiteral("核心未就绪，请稍后再试");
inline const QString refreshing = QStringLiteral("正在更新节点...");
} // namespace node_picker_texts

struct NodePickerInputs {
    Group group;
    QList<Proxy> proxies;
    // None: the group's selection in the core is watched instead.
    std::optional<QString> selectedName;
    GatewayClientConfig clientConfig;
    bool chainEnabled = false;
    bool chainReady = false;
    // The saved entry, named in the reason the chain is not in effect.
    QString chainEntry;
    // Whether the chain carries traffic in the run: the entry is in effect
    // only when it does.
    TovraChainState chainEffect = TovraChainState::unsent;
};

struct NodePickerHooks {
    // The shell's node refresh, loud and forced: true when the nodes came.
    std::function<QCoro::Task<bool>()> refresh;
    // One delay test of the nodes: false when the core did not become ready.
    // Empty: the test of the page context's node groups.
    std::function<QCoro::Task<bool>(GatewayClientConfig, Group, QList<Proxy>)> testDelays;
};

class NodePickerModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(tovra::pages::home::HomePageModel* home READ home WRITE setHome NOTIFY homeChanged)
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(int count READ count NOTIFY inputsChanged)
    Q_PROPERTY(QString groupName READ groupName NOTIFY inputsChanged)
    Q_PROPERTY(bool chainEnabled READ chainEnabled NOTIFY inputsChanged)
    Q_PROPERTY(bool chainReady READ chainReady NOTIFY inputsChanged)
    // The second line of the selected row; empty with the chain off.
    Q_PROPERTY(QString chainNote READ chainNote NOTIFY inputsChanged)
    Q_PROPERTY(QString selectedName READ selectedName NOTIFY selectedNameChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY busyChanged)
    Q_PROPERTY(bool testing READ testing NOTIFY busyChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // Follows the busy flags and the inputs (the chain's state among them).
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY subtitleChanged)
    // The rows' entrance: true for the picker's first moments.
    Q_PROPERTY(bool entering READ entering NOTIFY enteringChanged)

public:
    enum Role { NameRole = Qt::UserRole + 1, LabelRole, SelectedRole, DelayTextRole, DelayToneRole };

    // How long the entrance lasts.
    static constexpr std::chrono::milliseconds entrance{360};

    explicit NodePickerModel(QObject* parent = nullptr);
    ~NodePickerModel() override;

    HomePageModel* home() const;
    // Takes the home page's values and its refresh, once.
    void setHome(HomePageModel* home);
    // For tests and the benchmark: the inputs and the run's cells directly.
    void setInputs(NodePickerInputs inputs, StateContainer* cells, NodePickerHooks hooks);

    bool shown() const { return shown_; }
    void setShown(bool shown);
    int count() const { return int(inputs_.proxies.size()); }
    QString groupName() const { return inputs_.group.name; }
    bool chainEnabled() const { return inputs_.chainEnabled; }
    bool chainReady() const { return inputs_.chainReady; }
    QString chainNote() const;
    QString selectedName() const { return selected_.value_or(QString()); }
    bool refreshing() const { return refreshing_; }
    bool testing() const { return testing_; }
    bool busy() const { return refreshing_ || testing_; }
    QString subtitle() const;
    bool entering() const { return entering_; }

    // What the rows' delay watches read.
    StateContainer* cells() const;
    const std::optional<QString>& testUrl() const { return inputs_.group.testUrl; }
    double delayMultiplier() const { return inputs_.clientConfig.normalizedDelayMultiplier(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // After the first frame: a silent test when the proxy runs; the entrance
    // ends after `entrance`.
    Q_INVOKABLE void start();
    // The header's buttons; ignored while either runs.
    Q_INVOKABLE void testDelay(bool notify = true);
    Q_INVOKABLE void refresh();
    // A row's tap: `chosen` with its node's name; an index out of range does
    // nothing.
    Q_INVOKABLE void choose(int row);

    QCoro::Task<void> runTest(bool notify);
    QCoro::Task<void> runRefresh();

Q_SIGNALS:
    void homeChanged();
    void shownChanged();
    void inputsChanged();
    void selectedNameChanged();
    void busyChanged();
    void subtitleChanged();
    void enteringChanged();
    void chosen(const QString& name);

private:
    void setSelected(std::optional<QString> name);
    void setBusy(bool refreshing, bool testing);
    bool live() const { return shown_; }
    // Follows what the rows' delays are read from.
    void watchDelays();
    // The delay test of the context this picker was made in; false without
    // one.
    QCoro::Task<bool> testThroughContext(GatewayClientConfig config, Group group, QList<Proxy> proxies);
    void delaysChanged();
    // The stored delay of the node behind `name`, as the home page's card
    // reads it.
    std::optional<qint64> delayOf(const QString& name) const;
    bool started() const;

    QPointer<HomePageModel> home_;
    QPointer<StateContainer> cells_;
    NodePickerInputs inputs_;
    NodePickerHooks hooks_;
    std::optional<QString> selected_;
    // Owns the selection's subscription.
    QObject* selectionWatch_ = nullptr;
    // Owns the delays' subscriptions, and what they gave.
    QObject* delayWatch_ = nullptr;
    QString delayUrl_;
    QList<Group> groups_;
    OrderedMap<QString, QString> selectedMap_;
    DelayMap delays_;
    bool delaysQueued_ = false;
    bool shown_ = true;
    bool refreshing_ = false;
    bool testing_ = false;
    bool entering_ = true;
    bool startedOnce_ = false;
};

} // namespace tovra::pages::home
