#pragma once
// The connection card's values: the node row (its text and how it is
// translated, what it opens, the node whose delay it shows), the outbound
// mode and whether a mode change runs, TUN, and the chain. The page's model
// hands it new values; a value that stays the same tells nobody, so a
// traffic sample or a delay never redraws the card.
#include "pages/tovra/home/home_page_logic.h"
#include "pages/tovra/home/mode_change.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tovra::pages::home {

class HomeCard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the home page's model makes its connection card")

    // "tx", "lx" or "" (shown as it stands), with the text in Simplified
    // Chinese and in English.
    Q_PROPERTY(QString nodeRowKind READ nodeRowKind NOTIFY nodeRowChanged)
    Q_PROPERTY(QString nodeRowText READ nodeRowText NOTIFY nodeRowChanged)
    Q_PROPERTY(QString nodeRowEnglish READ nodeRowEnglish NOTIFY nodeRowChanged)
    // What the node row opens: "picker", "recovery", or "" (inert).
    Q_PROPERTY(QString nodeAction READ nodeAction NOTIFY nodeActionChanged)
    // The node whose delay the node row shows; empty for none.
    Q_PROPERTY(QString delayNodeName READ delayNodeName NOTIFY delayNodeNameChanged)
    // "rule", "global" or "direct".
    Q_PROPERTY(QString mode READ mode NOTIFY modeChanged)
    // A mode change runs: the mode options take no tap.
    Q_PROPERTY(bool modeChanging READ modeChanging NOTIFY modeChangingChanged)
    Q_PROPERTY(bool tunEnabled READ tunEnabled NOTIFY tunEnabledChanged)
    Q_PROPERTY(bool chainEnabled READ chainEnabled NOTIFY chainEnabledChanged)
    Q_PROPERTY(bool chainReady READ chainReady NOTIFY chainReadyChanged)
    // Ready, and the configuration the core took holds the chain.
    Q_PROPERTY(bool chainInEffect READ chainInEffect NOTIFY chainInEffectChanged)

public:
    using QObject::QObject;

    void setNodeRow(HomeNodeRow row);
    void setNodeAction(QString action);
    void setDelayNodeName(QString name);
    void setMode(QString mode);
    void setTunEnabled(bool enabled);
    void setChain(bool enabled, bool ready, bool inEffect);
    // Follows the running flag of this mode change (none: not running).
    void watchModeChange(ModeChange* change);

    QString nodeRowKind() const;
    QString nodeRowText() const { return nodeRow_.text.simplified; }
    QString nodeRowEnglish() const { return nodeRow_.text.english; }
    QString nodeAction() const { return nodeAction_; }
    QString delayNodeName() const { return delayNodeName_; }
    QString mode() const { return mode_; }
    bool modeChanging() const { return modeChange_ && modeChange_->running(); }
    bool tunEnabled() const { return tunEnabled_; }
    bool chainEnabled() const { return chainEnabled_; }
    bool chainReady() const { return chainReady_; }
    bool chainInEffect() const { return chainInEffect_; }

Q_SIGNALS:
    void nodeRowChanged();
    void nodeActionChanged();
    void delayNodeNameChanged();
    void modeChanged();
    void modeChangingChanged();
    void tunEnabledChanged();
    void chainEnabledChanged();
    void chainReadyChanged();
    void chainInEffectChanged();

private:
    HomeNodeRow nodeRow_;
    QString nodeAction_;
    QString delayNodeName_;
    QString mode_ = QStringLiteral("rule");
    QPointer<ModeChange> modeChange_;
    QMetaObject::Connection modeChangeListener_;
    bool tunEnabled_ = false;
    bool chainEnabled_ = false;
    bool chainReady_ = false;
    bool chainInEffect_ = false;
};

} // namespace tovra::pages::home
