/*
 * Turns saved chain settings into editable texts and checks typed texts back into settings, with
 * free functions that keep no state. chainFormFrom fills the form; applyChainForm goes the other
 * way, taking the entry from currentChainEntry and the port from parseChainPort. chainStatus uses
 * currentChainEntry too, so the status and the applied settings agree on which node is the entry.
 */
#include "pages/tovra/home/chain_form.h"

#include "pages/tovra/brand/input_rules.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tovra::pages::home {

namespace {

// Absent and blank-only text both give none, so callers have a single case to test.
std::optional<QString> nonBlank(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    QString trimmed = brand::trimWhiteSpace(*text);
    return trimmed.isEmpty() ? std::nullopt : std::optional(std::move(trimmed));
}

bool isAsciiDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

} // namespace

ChainForm chainFormFrom(const TovraChainSettings& saved)
{
    ChainForm form;
    form.protocol = saved.protocol;
    form.server = saved.server.value_or(QString());
    // No saved port gives an empty text rather than "0".
    form.port = saved.port ? QString::number(*saved.port) : QString();
    form.username = saved.username.value_or(QString());
    form.password = saved.password.value_or(QString());
    return form;
}

std::optional<QString> currentChainEntry(const TovraChainSettings& saved, const std::optional<QString>& suggestedEntry)
{
    if (auto entry = nonBlank(saved.entry))
        return entry;
    return nonBlank(suggestedEntry);
}

ChainStatus chainStatus(const TovraChainSettings& saved, const std::optional<QString>& suggestedEntry,
                        TovraChainState effect)
{
    // Readiness is tested first, so `effect` matters only for ready settings. Settings that are
    // not ready but have a complete exit still count as configured when the entry comes only from
    // the suggestion.
    if (saved.ready())
        return effect == TovraChainState::applied ? ChainStatus::effective : ChainStatus::notInEffect;
    if (currentChainEntry(saved, suggestedEntry) && saved.hasExit())
        return ChainStatus::configured;
    return ChainStatus::pending;
}

QString chainStatusText(ChainStatus status)
{
    switch (status) {
    case ChainStatus::effective:
        return u"已生效"_s;
    case ChainStatus::notInEffect:
        return u"未生效"_s;
    case ChainStatus::configured:
        return u"已配置"_s;
    case ChainStatus::pending:
        break;
    }
    return u"待配置"_s;
}

bool chainStatusPositive(ChainStatus status)
{
    return status == ChainStatus::effective || status == ChainStatus::configured;
}

std::optional<qint64> parseChainPort(const QString& text)
{
    const QString trimmed = brand::trimWhiteSpace(text);
    // The sign is cut off for the digit check only; the conversion reads the signed text. So "
    // +443 " gives 443, "-5" gives -5, and a lone "+" fails as empty.
    const QStringView digits =
        trimmed.startsWith(u'+') || trimmed.startsWith(u'-') ? QStringView(trimmed).mid(1) : QStringView(trimmed);
    // Only ASCII digits: the conversion below would also take blanks inside
    // the sign and other forms a port is never written in.
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), isAsciiDigit))
        return std::nullopt;
    bool ok = false;
    const qint64 value = QStringView(trimmed).toLongLong(&ok, 10);
    return ok ? std::optional(value) : std::nullopt;
}

ChainFormOutcome applyChainForm(const TovraChainSettings& saved, const std::optional<QString>& suggestedEntry,
                                const ChainForm& form)
{
    const QString server = brand::trimWhiteSpace(form.server);
    const std::optional<qint64> port = parseChainPort(form.port);
    std::optional<QString> entry = currentChainEntry(saved, suggestedEntry);

    // A switched-off chain passes without an entry, and the result's entry then stays none.
    if (saved.enabled && !entry)
        return {std::nullopt, u"请先在首页节点选择入口节点"_s};
    if (server.isEmpty())
        return {std::nullopt, u"请填写落地代理服务器"_s};
    // Parsing alone accepts 70000 or -5, so the range is enforced here. The test for a missing
    // port comes first because the comparisons dereference it.
    if (!port || *port < 1 || *port > 65535)
        return {std::nullopt, u"落地代理端口不正确"_s};

    TovraChainSettings settings;
    settings.enabled = saved.enabled;
    settings.entry = std::move(entry);
    settings.protocol = form.protocol;
    settings.server = server;
    settings.port = port;
    // A blank user name is stored as an empty text, not as none.
    settings.username = brand::trimWhiteSpace(form.username);
    settings.password = form.password;
    return {std::move(settings), QString()};
}

} // namespace tovra::pages::home
