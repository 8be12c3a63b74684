#include "pages/tovra/settings/rules/custom_rules_model.h"

#include "pages/tovra/settings/rules/rule_content.h"
#include "pages/tovra/settings/rules/rule_kinds.h"
#include "pages/tovra/settings/rules/rule_text.h"
#include "pages/tovra/settings/rules/rule_views.h"

#include "actions/detached_task.h"
#include "common/heap_release.h"
#include "common/worker_task.h"
#include "pages/tovra/brand/refused_write_texts.h"
#include "pages/tovra/brand/shell_texts.h"
#include "providers/app_state_cells.h"
#include "providers/database_cells.h"
#include "providers/state_container.h"
#include "providers/with_rollback.h"

#include <QScopeGuard>

#include <algorithm>
#include <optional>
#include <utility>
#include <variant>

using namespace Qt::StringLiterals;

namespace tovra::pages::settings {

// ---- CustomRuleListModel -----------------------------------------------------

QVariant CustomRuleListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || role != RuleRole)
        return {};
    return ruleViewData(at(index.row()));
}

QHash<int, QByteArray> CustomRuleListModel::roleNames() const { return {{RuleRole, "rule"}}; }

namespace {

// A list from this length on is freed off the UI thread.
constexpr qsizetype kReleasedOnWorker = 4096;

// What an import leaves in its field: the field without the text imported,
// where the field still holds it whole at its start or its end (lines typed
// after or before it while it was written); else the field as it is, since
// the text imported was edited meanwhile and nothing typed may be lost.
QString leftAfterImport(const QString& field, const QString& imported)
{
    if (field.startsWith(imported))
        return field.mid(imported.size());
    if (field.endsWith(imported))
        return field.left(field.size() - imported.size());
    return field;
}

// Two rules make the same row when everything a row shows and acts on is the
// same: the order key places a rule but is never shown, and the store may
// key an import differently from the list that showed it first (it places it
// before every stored key, some of which the list never shows). A reload
// that differs in keys alone then changes no row.
bool sameRow(const Rule& a, const Rule& b)
{
    return a.id == b.id && a.ruleAction == b.ruleAction && a.content == b.content && a.ruleTarget == b.ruleTarget
           && a.ruleProvider == b.ruleProvider && a.subRule == b.subRule && a.noResolve == b.noResolve
           && a.src == b.src;
}

} // namespace

void CustomRuleListModel::setStored(QList<Rule> stored)
{
    if (stored.isSharedWith(stored_))
        return;
    const qsizetype oldSize = stored_.size();
    const qsizetype newSize = stored.size();
    // Read through at(): both lists are shared with the cell, and a
    // non-const index would copy each of them whole.
    qsizetype head = 0;
    while (head < oldSize && head < newSize && sameRow(stored_.at(head), stored.at(head)))
        ++head;
    qsizetype tail = 0;
    while (tail < oldSize - head && tail < newSize - head
           && sameRow(stored_.at(oldSize - 1 - tail), stored.at(newSize - 1 - tail)))
        ++tail;
    qsizetype removed = oldSize - head - tail;
    qsizetype inserted = newSize - head - tail;
    // New rules above the old rows and new final rules below them (an import
    // with a final line): two insertions, the old rows staying where they are.
    if (removed > 0 && inserted > removed) {
        qsizetype above = 0;
        while (above <= inserted - removed && !sameRow(stored.at(head + above), stored_.at(head)))
            ++above;
        bool kept = above > 0 && above <= inserted - removed;
        for (qsizetype i = 1; kept && i < removed; ++i)
            kept = sameRow(stored.at(head + above + i), stored_.at(head + i));
        if (kept) {
            QList<Rule> between = stored.mid(0, head + above) + stored_.mid(head);
            beginInsertRows({}, int(head), int(head + above - 1));
            std::swap(stored_, between);
            endInsertRows();
            if (between.size() >= kReleasedOnWorker)
                releaseOnWorkerLater(std::move(between));
            head += above + removed;
            inserted -= above + removed;
            removed = 0;
        }
    }
    if (removed > 0) {
        beginRemoveRows({}, int(head), int(head + removed - 1));
        stored_.remove(head, removed);
        endRemoveRows();
    }
    // The list replaced may be the last share of a long list once the cell
    // has published the new one: it is freed on a worker.
    QList<Rule> replaced;
    if (inserted > 0) {
        beginInsertRows({}, int(head), int(head + inserted - 1));
        replaced = std::exchange(stored_, std::move(stored));
        endInsertRows();
    } else {
        replaced = std::exchange(stored_, std::move(stored));
    }
    if (replaced.size() >= kReleasedOnWorker)
        releaseOnWorkerLater(std::move(replaced));
}

// ---- CustomRulesModel --------------------------------------------------------

CustomRulesModel::CustomRulesModel(QObject* parent)
    : QObject(parent), list_(new CustomRuleListModel(this)), content_(new RuleField(this)), import_(new RuleField(this))
{}

void CustomRulesModel::setSettings(SettingsPageModel* settings)
{
    if (settings_ == settings)
        return;
    settings_ = settings;
    Q_EMIT settingsChanged();
}

QVariantMap CustomRulesModel::selectedKind() const
{
    const RuleKind& kind = ruleKindFor(kind_);
    return {{u"type"_s, kind.type},
            {u"label"_s, kind.label},
            {u"hint"_s, kind.hint},
            {u"example"_s, kind.example},
            {u"icon"_s, kind.icon},
            {u"offersNoResolve"_s, kind.offersNoResolve},
            {u"needsContent"_s, kind.needsContent}};
}

void CustomRulesModel::setWriting(bool writing)
{
    if (writing == writing_)
        return;
    writing_ = writing;
    Q_EMIT writingChanged();
    if (!writing)
        turns_.wakeAll();
}

QCoro::Task<bool> CustomRulesModel::awaitTurn(std::shared_ptr<SettingsPlatform> platform)
{
    QPointer self{this};
    // The waiters resume one after the other; the first to run marks the
    // editor writing again before it waits, and the others wait once more.
    while (self && writing_) {
        auto waiting = turns_.wait(turnLimit);
        const bool woken = co_await std::move(waiting);
        if (!woken) {
            if (self)
                platform->notify(brand::tx(texts_, u"规则正在保存，请稍后再试"_s,
                                           u"Rules are still being saved, please try again later"_s));
            co_return false;
        }
    }
    co_return bool(self);
}

void CustomRulesModel::setLoading(bool loading)
{
    if (loading == loading_)
        return;
    loading_ = loading;
    Q_EMIT loadingChanged();
}

void CustomRulesModel::start()
{
    if (started_ || !settings_)
        return;
    started_ = true;
    if (!settings_->platform().attached()) {
        setLoading(false);
        return;
    }
    settings_->platform().cells().listen(
        globalRulesProvider(), this,
        [this](const AsyncValue<QList<Rule>>& value) {
            if (holdingStored_)
                heldStored_ = value;
            else
                takeValue(value);
        },
        true);
}

void CustomRulesModel::takeValue(const AsyncValue<QList<Rule>>& value)
{
    // Without a list (still loading, or failed before the first) the rows
    // stay as they are.
    const bool loading = value.state == AsyncState::loading;
    if (value.value)
        takeStored(*value.value, loading);
    else
        setLoading(loading && list_->size() == 0);
}

void CustomRulesModel::takeStored(const QList<Rule>& stored, bool loading)
{
    const int before = count();
    list_->setStored(stored);
    setLoading(loading && stored.isEmpty());
    if (count() != before)
        Q_EMIT countChanged();
}

void CustomRulesModel::pickKind(const QString& type)
{
    Q_EMIT operationRequested(u"pickKind"_s, {type});
    const RuleKind& kind = ruleKindFor(type);
    if (kind.type != kind_) {
        kind_ = kind.type;
        Q_EMIT selectedKindChanged();
    }
    // Also when the same kind is picked again.
    setNoResolve(kind.offersNoResolve);
}

void CustomRulesModel::pickPolicy(const QString& policy)
{
    Q_EMIT operationRequested(u"pickPolicy"_s, {policy});
    const auto policies = rulePolicies();
    if (std::none_of(policies.begin(), policies.end(), [&](const RulePolicy& p) { return p.policy == policy; }))
        return;
    if (policy == policy_)
        return;
    policy_ = policy;
    Q_EMIT selectedPolicyChanged();
}

void CustomRulesModel::setNoResolve(bool value)
{
    if (value == noResolve_)
        return;
    noResolve_ = value;
    Q_EMIT noResolveChanged();
}

void CustomRulesModel::setAdvanced(bool value)
{
    Q_EMIT operationRequested(u"setAdvanced"_s, {value});
    if (value == advanced_)
        return;
    advanced_ = value;
    Q_EMIT advancedChanged();
}

void CustomRulesModel::addQuickRule()
{
    Q_EMIT operationRequested(u"addQuickRule"_s, {});
    runDetached(discard(runAddQuickRule()), u"custom rule add"_s);
}

QCoro::Task<void> CustomRulesModel::discard(QCoro::Task<bool> task) { co_await task; }

QCoro::Task<bool> CustomRulesModel::runAddQuickRule()
{
    if (!settings_ || !settings_->platform().attached())
        co_return false;
    std::shared_ptr<SettingsPlatform> platform = settings_->sharedPlatform();
    const RuleKind& kind = ruleKindFor(kind_);
    const QString content = content_->text();
    try {
        checkQuickRuleContent(kind, content);
    } catch (const RuleFormatError& error) {
        platform->showMessage(u"规则格式错误"_s, error.message());
        co_return false;
    }
    const std::optional<QString> line = quickRuleLine(kind, content, policy_, noResolve_);
    if (!line) {
        platform->notify(u"请先填写匹配内容"_s);
        co_return false;
    }
    const std::optional<Rule> rule = parsedRule(*platform, *line);
    if (!rule)
        co_return false;
    // The rule is what the field held at the press: it leaves the field now,
    // so that keys typed while it waits for its turn or is written start the
    // next rule rather than join this one.
    const bool took = kind.needsContent;
    if (took)
        content_->setText({});
    QPointer self{this};
    auto storing = storeRule(platform, *rule, brand::RefusedChange::ruleAdd);
    const bool stored = co_await storing;
    // Not stored: the text comes back to be tried again, where nothing was
    // typed since; a text typed since stays, and the rule not kept is named.
    if (!self || stored || !took)
        co_return stored;
    if (content_->text().isEmpty())
        content_->setText(content);
    else
        platform->notify(brand::tx(texts_, u"没有保存的规则："_s, u"Rule not saved: "_s) + quotedRuleText(*line, 200),
                         platform::MessageKind::failure);
    co_return false;
}

std::optional<Rule> CustomRulesModel::parsedRule(SettingsPlatform& platform, const QString& text) const
{
    try {
        return parseRuleText(text, configGroups(platform));
    } catch (const RuleFormatError& error) {
        platform.showMessage(u"规则格式错误"_s, error.message());
        return std::nullopt;
    }
}

QStringList CustomRulesModel::configGroups(SettingsPlatform& platform)
{
    QStringList names;
    for (const Group& group : platform.cells().read(groupsProvider()))
        names.append(group.name);
    return names;
}

QCoro::Task<bool> CustomRulesModel::putRule(QString text)
{
    if (!settings_ || !settings_->platform().attached())
        co_return false;
    std::shared_ptr<SettingsPlatform> platform = settings_->sharedPlatform();
    const std::optional<Rule> rule = parsedRule(*platform, text);
    if (!rule)
        co_return false;
    auto storing = storeRule(platform, *rule, brand::RefusedChange::ruleAdd);
    co_return co_await storing;
}

QCoro::Task<bool> CustomRulesModel::storeRule(std::shared_ptr<SettingsPlatform> platform, Rule rule,
                                              brand::RefusedChange what)
{
    QPointer self{this};
    auto turn = awaitTurn(platform);
    if (!co_await turn || !self)
        co_return false;
    // One rule as an import of one: its place comes from the stored keys.
    auto writing = write(platform, what, [platform, rule] { return platform->putRules({rule}); });
    const bool stored = co_await writing;
    if (!self || !stored)
        co_return stored;
    platform->notify(u"规则已添加"_s);
    co_return true;
}

void CustomRulesModel::importRules()
{
    Q_EMIT operationRequested(u"importRules"_s, {});
    runDetached(discard(runImportRules()), u"custom rules import"_s);
}

QCoro::Task<bool> CustomRulesModel::runImportRules()
{
    if (!settings_ || !settings_->platform().attached())
        co_return false;
    std::shared_ptr<SettingsPlatform> platform = settings_->sharedPlatform();
    QPointer self{this};
    // What is imported is the text of the tap, also when it waits for a
    // write before it. A pasted file may be large: it is read on a worker
    // while the editor counts as writing, so no second request starts
    // meanwhile. The worker shares the text; this local keeps it until the
    // await is over (see worker_task.h).
    const QString text = import_->text();
    if (importsUnderWay_.contains(text))
        co_return false;
    importsUnderWay_.append(text);
    const auto over = qScopeGuard([self, text] {
        if (self)
            self->importsUnderWay_.removeOne(text);
    });
    auto turn = awaitTurn(platform);
    if (!co_await turn || !self)
        co_return false;
    // The new rules are placed there too, on the list the cell shows now, as
    // the cell places them: the cell then only publishes the list built
    // (unless its list changed meanwhile).
    const QList<Rule> current = platform->globalRules();
    const QStringList groups = configGroups(*platform);
    setWriting(true);
    struct Read {
        RuleImport read;
        PlacedRules placed;
    };
    auto reading = onWorker([text, current, groups] {
        Read out{importRuleLines(text, groups), {}};
        if (const auto* rules = std::get_if<QList<Rule>>(&out.read)) {
            out.placed = placeRules(current, *rules);
            // The placed rules are what is needed from here on: the parsed
            // ones are let go of on this worker, not on the UI thread.
            out.read = QList<Rule>{};
        }
        return out;
    });
    Read got = co_await reading;
    const RuleImport& outcome = got.read;
    if (!self)
        co_return false;
    setWriting(false);
    if (std::holds_alternative<RuleImportTooLarge>(outcome)) {
        showImportTooLarge(*platform);
        co_return false;
    }
    if (const auto* refused = std::get_if<RuleImportFailure>(&outcome)) {
        platform->showMessage(u"第 "_s + QString::number(refused->line) + u" 行规则格式错误"_s, refused->message());
        co_return false;
    }
    const qsizetype imported = got.placed.written.size();
    if (imported == 0) {
        platform->notify(u"没有可导入的规则"_s);
        co_return false;
    }
    // The cell shows the new list as the write starts. A field of a whole
    // import beside a list that moves is walked line by line by the text
    // item at each such frame, so the list takes it only once the write is
    // over, after the field is emptied: the rows, the emptied field and the
    // message come together.
    holdingStored_ = true;
    // The write lets go of its copy of the new rules as it ends, on this
    // thread; with this share kept until then, the last is let go of on a
    // worker.
    QList<Rule> written = got.placed.written;
    auto writing =
        write(platform, brand::RefusedChange::ruleImport, [platform, placed = std::move(got.placed)]() mutable {
            return platform->putPlacedRules(std::move(placed));
        });
    const bool stored = co_await writing;
    releaseOnWorkerLater(std::move(written));
    if (!self)
        co_return stored;
    holdingStored_ = false;
    if (stored)
        import_->setText(leftAfterImport(import_->text(), text));
    if (std::optional<AsyncValue<QList<Rule>>> held = std::exchange(heldStored_, std::nullopt))
        takeValue(*held);
    if (!stored)
        co_return false;
    platform->notify(u"已导入 "_s + QString::number(imported) + u" 条规则"_s);
    co_return true;
}

void CustomRulesModel::showImportTooLarge(SettingsPlatform& platform) const
{
    platform.showMessage(brand::tx(texts_, u"导入内容过多"_s, u"Import Too Large"_s),
                         brand::tx(texts_, u"一次最多导入 %1 条规则，文本最长 %2 个字符"_s,
                                   u"At most %1 rules and %2 characters can be imported at once"_s)
                             .arg(kMaxImportRules)
                             .arg(kMaxImportTextLength));
}

void CustomRulesModel::refuseImportText()
{
    Q_EMIT operationRequested(u"refuseImportText"_s, {});
    if (settings_ && settings_->platform().attached())
        showImportTooLarge(settings_->platform());
}

void CustomRulesModel::refusePaste(const QString& operation, const QString& title, const QString& body)
{
    Q_EMIT operationRequested(operation, {});
    if (settings_ && settings_->platform().attached())
        settings_->platform().showMessage(title, body);
}

void CustomRulesModel::refuseEmptyPaste()
{
    refusePaste(u"refuseEmptyPaste"_s, brand::tx(texts_, u"剪贴板里没有文本"_s, u"No Text on the Clipboard"_s),
                brand::tx(texts_, u"没有从剪贴板取到文本（剪贴板是空的，或者传送没有完成），输入框没有改变。"_s,
                          u"No text came from the clipboard (it is empty, or the transfer did not finish); "
                          u"the field is unchanged."_s));
}

void CustomRulesModel::refuseLongContent()
{
    refusePaste(u"refuseLongContent"_s, brand::tx(texts_, u"匹配内容过长"_s, u"Match Content Too Long"_s),
                brand::tx(texts_, u"匹配内容最多 %1 个字符，粘贴的内容没有放入输入框。"_s,
                          u"Match content takes at most %1 characters; the pasted text was not put into the field."_s)
                    .arg(kMaxRuleContentLength));
}

void CustomRulesModel::deleteRule(int row)
{
    Q_EMIT operationRequested(u"deleteRule"_s, {row});
    if (row < 0 || row >= count())
        return;
    runDetached(discard(runDeleteRule(list_->at(row).id)), u"custom rule delete"_s);
}

QCoro::Task<bool> CustomRulesModel::runDeleteRule(qint64 id)
{
    if (!settings_ || !settings_->platform().attached())
        co_return false;
    std::shared_ptr<SettingsPlatform> platform = settings_->sharedPlatform();
    QPointer self{this};
    auto turn = awaitTurn(platform);
    if (!co_await turn || !self)
        co_return false;
    auto writing =
        write(platform, brand::RefusedChange::ruleDelete, [platform, id] { return platform->deleteRules({id}); });
    co_return co_await writing;
}

QCoro::Task<bool> CustomRulesModel::write(std::shared_ptr<SettingsPlatform> platform, brand::RefusedChange what,
                                          std::function<QCoro::Task<void>()> change)
{
    QPointer self{this};
    setWriting(true);
    std::exception_ptr failure;
    try {
        auto changing = change();
        co_await changing;
    } catch (...) {
        failure = std::current_exception();
    }
    // The core gets the stored list even when the editor has gone meanwhile.
    if (!failure)
        platform->applyProfileDebounce();
    if (!self)
        co_return !failure;
    setWriting(false);
    if (failure) {
        // The database's own text, with its statement, is in the log already.
        platform->notify(brand::refusedWriteText(texts_, what, failure), platform::MessageKind::failure);
        co_return false;
    }
    co_return true;
}

} // namespace tovra::pages::settings
