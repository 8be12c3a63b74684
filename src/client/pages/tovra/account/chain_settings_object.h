#pragma once
// One chain settings value for QML: the type `ChainSettings`. Each value the
// owner hands to a page is a new object, so a page can tell a new value from
// the one it was built with by the object alone, even when both are equal.
// The password stays on the C++ side: no property shows it. It carries
// whether these settings were in effect in the run when the value was handed
// out (tovraChainEffectFor); a value nobody judged counts as not sent.
#include "profile_config/tovra_chain.h"
#include "providers/tovra_chain_effect.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tovra::pages::account {

class ChainSettingsObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ChainSettings)
    QML_UNCREATABLE("made in C++ for one settings value")
    Q_PROPERTY(bool enabled READ enabled CONSTANT)
    Q_PROPERTY(bool hasExit READ hasExit CONSTANT)
    Q_PROPERTY(bool ready READ ready CONSTANT)

public:
    explicit ChainSettingsObject(TovraChainSettings settings, QObject* parent = nullptr,
                                 TovraChainState effect = TovraChainState::unsent)
        : QObject(parent), settings_(std::move(settings)), effect_(effect)
    {}

    const TovraChainSettings& settings() const { return settings_; }
    TovraChainState effect() const { return effect_; }
    bool enabled() const { return settings_.enabled; }
    bool hasExit() const { return settings_.hasExit(); }
    bool ready() const { return settings_.ready(); }

private:
    const TovraChainSettings settings_;
    const TovraChainState effect_;
};

} // namespace tovra::pages::account
