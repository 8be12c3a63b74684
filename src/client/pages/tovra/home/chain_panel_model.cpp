/*
 * Keeps two sides apart: saved_, a copy of the settings handed in, and form_, what the user is
 * typing. Status and entry are computed on demand from saved_, the suggestion and the chain's
 * effect, and shownChanged tells QML to read them again. The field setters change form_ alone.
 * setInitial replaces both sides, while apply checks form_ against saved_ and hands out a new
 * object without changing either.
 */
#include "pages/tovra/home/chain_panel_model.h"

#include "pages/tovra/account/chain_status.h"
#include "pages/tovra/account/node_display.h"
#include "pages/tovra/account/tovra_shell_services.h"
#include "views/frame_services.h"

using namespace Qt::StringLiterals;

namespace tovra::pages::home {

ChainPanelModel::ChainPanelModel(QObject* parent) : QObject(parent) { syncFromSettings(); }

void ChainPanelModel::setInitial(account::ChainSettingsObject* settings)
{
    // By identity: the owner hands the same object on every rebuild until
    // the settings change, and what was typed survives those rebuilds.
    if (settings == initial_.data())
        return;
    // The copy, the effect and the form are all replaced before initialChanged and shownChanged go
    // out, so their handlers read one consistent state. Null resets the form to default settings
    // with the effect `unsent`.
    initial_ = settings;
    saved_ = settings ? settings->settings() : TovraChainSettings();
    handedOutEffect_ = settings ? settings->effect() : TovraChainState::unsent;
    syncFromSettings();
    Q_EMIT initialChanged();
    Q_EMIT shownChanged();
}

QVariant ChainPanelModel::suggestedEntry() const { return suggestedEntry_ ? QVariant(*suggestedEntry_) : QVariant(); }

void ChainPanelModel::setSuggestedEntry(const QVariant& entry)
{
    std::optional<QString> next;
    // Only a variant that holds exactly a QString counts, so a number is not converted to text. An
    // empty text is kept as given, but currentChainEntry treats it as none.
    if (entry.typeId() == QMetaType::QString)
        next = entry.toString();
    if (next == suggestedEntry_)
        return;
    suggestedEntry_ = std::move(next);
    Q_EMIT suggestedEntryChanged();
    Q_EMIT shownChanged();
}

QString ChainPanelModel::currentEntry() const { return currentChainEntry(saved_, suggestedEntry_).value_or(QString()); }

QString ChainPanelModel::entryLabel() const
{
    const std::optional<QString> entry = currentChainEntry(saved_, suggestedEntry_);
    return entry ? account::nodeLabel(*entry) : u"未选择，回到首页选择一个节点"_s;
}

void ChainPanelModel::setHome(HomePageModel* home)
{
    if (home == home_.data())
        return;
    // The former page's connection is dropped first; otherwise its chainChanged would go on
    // triggering shownChanged here. Before any page was given the handle is empty and this does
    // nothing.
    disconnect(homeWatch_);
    home_ = home;
    if (home)
        homeWatch_ = connect(home, &HomePageModel::chainChanged, this, &ChainPanelModel::shownChanged);
    Q_EMIT homeChanged();
    Q_EMIT shownChanged();
}

TovraChainState ChainPanelModel::effect() const
{
    // home_ is a QPointer, so a destroyed page reads as null and the status falls back to the
    // effect the settings were handed out with.
    account::TovraShellState* shell = home_ ? home_->shell() : nullptr;
    return shell ? shell->tun()->chainEffectFor(saved_) : handedOutEffect_;
}

QString ChainPanelModel::statusText() const { return chainStatusText(chainStatus(saved_, suggestedEntry_, effect())); }

bool ChainPanelModel::statusPositive() const
{
    return chainStatusPositive(chainStatus(saved_, suggestedEntry_, effect()));
}

QString ChainPanelModel::statusReason() const
{
    // Read once, so the status test and the message rest on the same effect.
    const TovraChainState now = effect();
    if (chainStatus(saved_, suggestedEntry_, now) != ChainStatus::notInEffect)
        return {};
    return account::chainNotInEffectMessage(now, saved_.entry.value_or(QString()));
}

QString ChainPanelModel::protocol() const { return QString::fromLatin1(enumText(form_.protocol)); }

void ChainPanelModel::setProtocol(const QString& protocol)
{
    // Set on both paths that go on; unknown text returns before it is read.
    TovraChainProtocol next;
    if (protocol == u"socks5"_s)
        next = TovraChainProtocol::socks5;
    else if (protocol == u"http"_s)
        next = TovraChainProtocol::http;
    else
        return;
    if (next == form_.protocol)
        return;
    form_.protocol = next;
    Q_EMIT protocolChanged();
}

// Shared by the four text setters: `field` picks the member of form_ and `changed` the signal that
// belongs to it.
template <class Signal>
void ChainPanelModel::setText(QString ChainForm::*field, const QString& text, Signal changed)
{
    // Stopping on equal text ends the round trip of a two-way QML binding, where the signal
    // updates the input and the input writes the same text back.
    if (form_.*field == text)
        return;
    form_.*field = text;
    Q_EMIT(this->*changed)();
}

void ChainPanelModel::setServer(const QString& text)
{
    setText(&ChainForm::server, text, &ChainPanelModel::serverChanged);
}

void ChainPanelModel::setPort(const QString& text) { setText(&ChainForm::port, text, &ChainPanelModel::portChanged); }

void ChainPanelModel::setUsername(const QString& text)
{
    setText(&ChainForm::username, text, &ChainPanelModel::usernameChanged);
}

void ChainPanelModel::setPassword(const QString& text)
{
    setText(&ChainForm::password, text, &ChainPanelModel::passwordChanged);
}

void ChainPanelModel::syncFromSettings()
{
    // The whole form is swapped before the first signal, so a handler for one field already reads
    // the new values of the others. Comparing with the old copy limits the signals to fields that
    // differ.
    const ChainForm before = form_;
    form_ = chainFormFrom(saved_);
    if (form_.protocol != before.protocol)
        Q_EMIT protocolChanged();
    if (form_.server != before.server)
        Q_EMIT serverChanged();
    if (form_.port != before.port)
        Q_EMIT portChanged();
    if (form_.username != before.username)
        Q_EMIT usernameChanged();
    if (form_.password != before.password)
        Q_EMIT passwordChanged();
}

account::ChainSettingsObject* ChainPanelModel::apply()
{
    ChainFormOutcome outcome = applyChainForm(saved_, suggestedEntry_, form_);
    if (!outcome.settings) {
        account::TovraShellServices::frameOf(this).showNotifier(outcome.error, platform::MessageKind::failure);
        return nullptr;
    }
    // Created without a parent, since ownership passes to the caller. The status shown here
    // changes only once new settings come in through setInitial.
    return new account::ChainSettingsObject(std::move(*outcome.settings));
}

} // namespace tovra::pages::home
