#include "pages/tovra/settings/rules/rule_views.h"

#include "pages/tovra/settings/rules/code_points.h"
#include "pages/tovra/settings/rules/rule_content.h"
#include "pages/tovra/settings/rules/rule_display.h"
#include "pages/tovra/settings/rules/rule_kinds.h"

#include "pages/tovra/settings/rules/rule_text.h"

#include "common/heap_release.h"
#include "enum/enum.h"

#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QTextDocument>

#include <algorithm>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace tovra::pages::settings {

namespace {

brand::TextContext contextOf(bool english, bool traditional) { return {english, traditional}; }

QVariant optionalText(const std::optional<QString>& text) { return text ? QVariant(*text) : QVariant(); }

// A text field of a map from QML: none unless it holds a text.
std::optional<QString> textField(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

std::optional<QString> textOf(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

QList<RuleSelectOption> optionsFrom(const QVariantList& list)
{
    QList<RuleSelectOption> options;
    options.reserve(list.size());
    for (const QVariant& entry : list) {
        const QVariantMap map = entry.toMap();
        options.append({map.value(u"value"_s).toString(), map.value(u"label"_s).toString(),
                        map.value(u"description"_s).toString()});
    }
    return options;
}

QVariantList optionsTo(const QList<RuleSelectOption>& options)
{
    QVariantList list;
    list.reserve(options.size());
    for (const RuleSelectOption& option : options)
        list.append(QVariantMap{
            {u"value"_s, option.value}, {u"label"_s, option.label}, {u"description"_s, option.description}});
    return list;
}

// The first `limit` UTF-16 units of a text, never half of a surrogate pair.
QString prefix(const QString& text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    return text.left(boundaryBefore(text, limit));
}

// A row shows its texts on one line cut with an ellipsis: a prefix longer than
// any row is wide shows the same, and a huge rule does not have to be laid
// out whole.
QString rowText(const QString& text) { return prefix(text, 300); }

// The details dialog wraps its texts; laying out a wrapped text grows faster
// than its length, so a text beyond a few screens is cut, marked with "…".
QString detailText(const QString& text)
{
    constexpr qsizetype shown = 4096;
    return text.size() <= shown ? text : prefix(text, shown) + u"…"_s;
}

// From this many lines a field's document is deleted on a worker.
constexpr int kDocumentReleasedOnWorker = 512;

// When `field`, a text edit, is destroyed, its document goes to a worker if
// it is long. The document is the field's child: `destroyed` comes after the
// field's own destructors and before its children are deleted, so the
// document is taken while nothing uses it any more; what the field's other
// children let go of in it on their way out is let go before the worker
// starts.
QMetaObject::Connection releaseLongDocumentWith(QObject* field)
{
    const auto* wrapper = field->property("textDocument").value<QQuickTextDocument*>();
    QPointer<QTextDocument> document = wrapper ? wrapper->textDocument() : nullptr;
    if (!document || document->parent() != field)
        return {};
    return QObject::connect(field, &QObject::destroyed, [document, field] {
        if (!document || document->parent() != field || document->blockCount() < kDocumentReleasedOnWorker
            || !QCoreApplication::instance())
            return;
        document->setParent(nullptr);
        // Without a thread it is handed no more events, and a worker may
        // delete it.
        document->moveToThread(nullptr);
        if (document->thread()) {
            document->deleteLater();
            return;
        }
        releaseOnWorkerLater(std::shared_ptr<void>(document.data()));
    });
}

// What a paste by the keys or the middle button, or a drop, would put into a
// field; none for any other event. `expected` when a text was asked for: the
// keys ask the clipboard for one whatever it holds, and a source that says
// it has a text promises one; an empty text then is one it could not hand
// over.
struct Insertion {
    QString text;
    bool expected = false;
};

std::optional<Insertion> insertionOf(QEvent* event)
{
    const QMimeData* data = nullptr;
    switch (event->type()) {
    case QEvent::KeyPress:
        if (!static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste))
            return std::nullopt;
        data = QGuiApplication::clipboard()->mimeData();
        break;
    case QEvent::MouseButtonRelease:
        // X11 pastes the selection with the middle button.
        if (static_cast<QMouseEvent*>(event)->button() != Qt::MiddleButton
            || !QGuiApplication::clipboard()->supportsSelection())
            return std::nullopt;
        data = QGuiApplication::clipboard()->mimeData(QClipboard::Selection);
        break;
    case QEvent::Drop:
        data = static_cast<QDropEvent*>(event)->mimeData();
        if (!data || !data->hasText())
            return std::nullopt;
        break;
    default:
        return std::nullopt;
    }
    const bool keys = event->type() == QEvent::KeyPress;
    if (!data)
        return Insertion{{}, keys};
    const QStringList formats = data->formats();
    const bool announced = std::any_of(formats.cbegin(), formats.cend(),
                                       [](const QString& format) { return format.startsWith(u"text/plain"); });
    return Insertion{data->text(), keys || announced};
}

// The text with `inserted` in place of its characters from `start` to `end`;
// none when it would be longer than `longest`.
std::optional<QString> textWith(const QString& text, qsizetype start, qsizetype end, const QString& inserted,
                                qsizetype longest)
{
    if (text.size() - (end - start) + inserted.size() > longest)
        return std::nullopt;
    return text.left(start) + inserted + text.mid(end);
}

// The text of a field (`target`, an item with text, selectionStart and
// selectionEnd) with `inserted` in place of its selection.
std::optional<QString> fieldTextWith(const QObject* target, const QString& inserted, qsizetype longest)
{
    const QString text = target->property("text").toString();
    const qsizetype start = std::clamp<qsizetype>(target->property("selectionStart").toInt(), 0, text.size());
    const qsizetype end = std::clamp<qsizetype>(target->property("selectionEnd").toInt(), start, text.size());
    return textWith(text, start, end, inserted, longest);
}

// A paste or drop expected to bring a text that brings none: the clipboard
// is empty or holds no text (an image), or its transfer did not end.
bool bringsNothing(const Insertion& inserted) { return inserted.expected && inserted.text.isEmpty(); }

} // namespace

QVariantMap ruleViewData(const Rule& rule)
{
    return {
        {u"id"_s, QString::number(rule.id)},
        {u"type"_s, ruleActionConfigText(rule.ruleAction)},
        {u"content"_s, optionalText(rule.content)},
        {u"ruleTarget"_s, optionalText(rule.ruleTarget)},
        {u"ruleProvider"_s, optionalText(rule.ruleProvider)},
        {u"subRule"_s, optionalText(rule.subRule)},
        {u"rawValue"_s, rule.rawValue()},
    };
}

Rule ruleFromViewData(const QVariantMap& data)
{
    Rule rule;
    rule.id = data.value(u"id"_s).toString().toLongLong();
    rule.ruleAction = ruleActionFromConfigText(data.value(u"type"_s).toString()).value_or(RuleAction::DOMAIN);
    rule.content = textField(data, u"content"_s);
    rule.ruleTarget = textField(data, u"ruleTarget"_s);
    rule.ruleProvider = textField(data, u"ruleProvider"_s);
    rule.subRule = textField(data, u"subRule"_s);
    return rule;
}

QVariantList RuleViews::kinds() const
{
    QVariantList list;
    for (const RuleKind& kind : ruleKinds())
        list.append(QVariantMap{{u"type"_s, kind.type},
                                {u"label"_s, kind.label},
                                {u"hint"_s, kind.hint},
                                {u"example"_s, kind.example},
                                {u"icon"_s, kind.icon},
                                {u"offersNoResolve"_s, kind.offersNoResolve},
                                {u"needsContent"_s, kind.needsContent}});
    return list;
}

QVariantList RuleViews::policies() const
{
    QVariantList list;
    for (const RulePolicy& policy : rulePolicies())
        list.append(QVariantMap{
            {u"policy"_s, policy.policy}, {u"label"_s, policy.label}, {u"description"_s, policy.description}});
    return list;
}

QVariantMap RuleViews::ruleTexts(const QVariantMap& data, bool english, bool traditional) const
{
    const brand::TextContext context = contextOf(english, traditional);
    const Rule rule = ruleFromViewData(data);
    const std::optional<QString> matchText = ruleMatchText(context, rule);
    const std::optional<QString> target = ruleTarget(rule);
    const QString shownTarget = shownRuleText(target);
    // The type and the line are shown as the data has them: the line is what
    // the core receives, not a rebuild from the displayed parts.
    return {
        {u"type"_s, data.value(u"type"_s).toString()},
        {u"rawValue"_s, data.value(u"rawValue"_s).toString()},
        {u"match"_s, shownRuleText(matchText)},
        {u"matchLine"_s, rowText(shownRuleText(matchText))},
        {u"rawLine"_s, rowText(data.value(u"rawValue"_s).toString())},
        {u"matchText"_s, optionalText(matchText)},
        {u"target"_s, shownTarget},
        {u"targetValue"_s, optionalText(target)},
        {u"targetLabel"_s, rowText(localizedRuleTargetLabel(context, shownTarget))},
        {u"targetColor"_s, ruleTargetColor(shownTarget)},
        {u"explanation"_s, ruleExplanation(context, rule)},
    };
}

QString RuleViews::detailMatch(const QVariant& matchText) const
{
    const std::optional<QString> text = textOf(matchText);
    return text && !text->trimmed().isEmpty() ? detailText(*text) : u"-"_s;
}

QString RuleViews::detailTarget(const QVariant& target, bool english, bool traditional) const
{
    const std::optional<QString> text = textOf(target);
    return text ? detailText(localizedRuleTargetLabel(contextOf(english, traditional), *text)) : u"-"_s;
}

QString RuleViews::detailShown(const QString& text) const { return detailText(text); }

QString RuleViews::targetLabel(const QString& target, bool english, bool traditional) const
{
    return localizedRuleTargetLabel(contextOf(english, traditional), target);
}

QVariantList RuleViews::kindOptions(const QVariantList& kinds, bool english, bool traditional) const
{
    QList<RuleKind> read;
    read.reserve(kinds.size());
    for (const QVariant& entry : kinds) {
        const QVariantMap map = entry.toMap();
        RuleKind kind;
        kind.type = map.value(u"type"_s).toString();
        kind.label = map.value(u"label"_s).toString();
        read.append(kind);
    }
    return optionsTo(ruleKindOptions(contextOf(english, traditional), read));
}

QVariantList RuleViews::policyOptions(const QVariantList& policies, bool english, bool traditional) const
{
    QList<RulePolicy> read;
    read.reserve(policies.size());
    for (const QVariant& entry : policies) {
        const QVariantMap map = entry.toMap();
        read.append({map.value(u"policy"_s).toString(), map.value(u"label"_s).toString(),
                     map.value(u"description"_s).toString()});
    }
    return optionsTo(rulePolicyOptions(contextOf(english, traditional), read));
}

int RuleViews::optionIndex(const QVariantList& options, const QVariant& value) const
{
    return int(indexOfRuleOption(optionsFrom(options), value.toString()));
}

QString RuleViews::shownOption(const QVariantList& options, const QVariant& value) const
{
    return shownRuleOption(optionsFrom(options), value.toString());
}

QString RuleViews::finalCardText(const QString& policyLabel, bool english, bool traditional) const
{
    return ruleFinalCardText(contextOf(english, traditional), policyLabel);
}

bool RuleViews::importTextFits(const QString& text) const { return settings::importTextFits(text); }

bool RuleViews::importHeld(const QString& text) const { return importTextHeld(text) && settings::importTextFits(text); }

int RuleViews::importLineCount(const QString& text) const { return int(settings::importLineCount(text)); }

QVariantMap RuleViews::importShown(const QString& text) const
{
    const QStringList tail = settings::importTail(text);
    QStringList head = settings::importPreview(text).split(u'\n');
    if (text.isEmpty())
        head.clear();
    // Every line the text has, the empty one after a closing line end
    // included, as the tail counts them.
    const qsizetype lines = settings::importLineCount(text) + (!tail.isEmpty() && tail.back().isEmpty() ? 1 : 0);
    // The tail keeps the line where keys go; the head gives up the lines
    // the tail shows.
    const qsizetype headLines = std::min(head.size(), std::max<qsizetype>(lines - tail.size(), 0));
    head.resize(headLines);
    return {{u"head"_s, head.join(u'\n')},
            {u"headLines"_s, int(headLines)},
            {u"gap"_s, headLines + tail.size() < lines},
            {u"tail"_s, tail}};
}

QString RuleViews::withoutLastCharacter(const QString& text) const { return settings::withoutLastCharacter(text); }

void RuleViews::copyHeldText(const QString& text) const
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

void ImportFieldGuard::setTarget(QObject* target)
{
    if (target == target_)
        return;
    if (target_)
        target_->removeEventFilter(this);
    QObject::disconnect(release_);
    QObject::disconnect(observe_);
    target_ = target;
    if (target_) {
        target_->installEventFilter(this);
        release_ = releaseLongDocumentWith(target_);
        // A text edit draws only the lines in its view when it observes its
        // viewport; it sets that itself only when its text is set whole, and
        // a text typed or pasted into it would be drawn with every line, each
        // frame, however few are in view (a pasted list of 100,000 lines
        // took gigabytes and minutes a frame). It is set after every change,
        // once the edit that set the text whole has turned it off again.
        if (auto* item = qobject_cast<QQuickItem*>(target_.data())) {
            item->setFlag(QQuickItem::ItemObservesViewport);
            if (item->metaObject()->indexOfSignal("textChanged()") >= 0)
                observe_ =
                    QObject::connect(item, SIGNAL(textChanged()), this, SLOT(observeViewport()), Qt::QueuedConnection);
        }
    }
    Q_EMIT targetChanged();
}

void ImportFieldGuard::observeViewport()
{
    if (auto* item = qobject_cast<QQuickItem*>(target_.data()))
        item->setFlag(QQuickItem::ItemObservesViewport);
}

void ImportFieldGuard::setAppending(bool appending)
{
    if (appending == appending_)
        return;
    appending_ = appending;
    Q_EMIT appendingChanged();
}

void ImportFieldGuard::setController(QObject* controller)
{
    if (controller == controller_)
        return;
    controller_ = controller;
    Q_EMIT controllerChanged();
}

void ImportFieldGuard::setReplacing(bool replacing)
{
    if (replacing == replacing_)
        return;
    replacing_ = replacing;
    Q_EMIT replacingChanged();
}

bool ImportFieldGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != target_)
        return false;
    std::optional<Insertion> inserted = insertionOf(event);
    if (!inserted)
        return false;
    if (bringsNothing(*inserted)) {
        event->accept();
        Q_EMIT nothingPasted();
        return true;
    }
    // The pasted text goes as soon as it is looked at: one far beyond the
    // bounds is not kept while the dialog tells why it was refused.
    std::optional<QString> result;
    if (!appending_) {
        result = fieldTextWith(target_, std::exchange(inserted->text, {}), kMaxImportTextLength);
    } else if (controller_) {
        const QString text = controller_->property("text").toString();
        result = textWith(text, replacing_ ? 0 : text.size(), text.size(), std::exchange(inserted->text, {}),
                          kMaxImportTextLength);
    }
    const bool fits = result && settings::importTextFits(*result);
    if (fits && !appending_ && !importTextHeld(*result))
        return false;
    event->accept();
    if (!fits)
        Q_EMIT refused();
    else if (controller_)
        controller_->setProperty("text", *result);
    return true;
}

void ContentFieldGuard::setTarget(QObject* target)
{
    if (target == target_)
        return;
    if (target_)
        target_->removeEventFilter(this);
    target_ = target;
    if (target_)
        target_->installEventFilter(this);
    Q_EMIT targetChanged();
}

bool ContentFieldGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != target_)
        return false;
    const std::optional<Insertion> inserted = insertionOf(event);
    if (!inserted)
        return false;
    const bool nothing = bringsNothing(*inserted);
    if (!nothing && fieldTextWith(target_, inserted->text, kMaxRuleContentLength))
        return false;
    event->accept();
    if (nothing)
        Q_EMIT nothingPasted();
    else
        Q_EMIT refused();
    return true;
}

} // namespace tovra::pages::settings
