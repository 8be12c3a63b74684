#pragma once
// The rule list and the rule editor's controls in QML see their C++ through
// the singleton `RuleViews`. It holds nothing: each call takes what it reads,
// and the language flags where a text is translated. Views call it through
// a `RuleTexts` object of their own (RuleTexts.qml), which adds the flags of
// the locale in force, so their bindings follow the locale:
//
//   readonly property RuleTexts ruleTexts: RuleTexts {}
//   readonly property var texts: ruleTexts.rule(rule)   // rule: ruleViewData
//   Label { text: texts.targetLabel; color: texts.targetColor }
//
// A rule reaches QML as ruleViewData: {id (text: ids do not fit a JavaScript
// number), type, content, ruleTarget, ruleProvider, subRule (text or null),
// rawValue}. Kinds and policies are the builder's tables as maps with their
// fields' names.
#include "models/rule.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tovra::pages::settings {

QVariantMap ruleViewData(const Rule& rule);
// The displayed parts of a ruleViewData map; a type that is no keyword reads
// as DOMAIN, missing or non-text fields as none.
Rule ruleFromViewData(const QVariantMap& data);

class RuleViews : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(RuleViews)
    QML_SINGLETON
    Q_PROPERTY(QVariantList kinds READ kinds CONSTANT)
    Q_PROPERTY(QVariantList policies READ policies CONSTANT)

public:
    using QObject::QObject;

    QVariantList kinds() const;
    QVariantList policies() const;

    // What a row and the detail dialog show of a rule: type, match (shown),
    // matchText (untrimmed or null), rawValue, target (shown), targetValue
    // (untrimmed or null), targetLabel, targetColor, explanation; matchLine
    // and rawLine are match and rawValue cut to what one row line can show
    // (targetLabel is cut the same way).
    Q_INVOKABLE QVariantMap ruleTexts(const QVariantMap& rule, bool english, bool traditional) const;
    // The detail dialog's values: the match text or "-" when missing or
    // blank; "-" for a missing target, else its translated label. The dialog
    // wraps what it shows, and wrapping a huge text would hold the interface
    // for minutes: every text it shows is cut after 4,096 characters, marked
    // with "…" (detailShown does that for the line and the explanation).
    Q_INVOKABLE QString detailMatch(const QVariant& matchText) const;
    Q_INVOKABLE QString detailTarget(const QVariant& target, bool english, bool traditional) const;
    Q_INVOKABLE QString detailShown(const QString& text) const;
    Q_INVOKABLE QString targetLabel(const QString& target, bool english, bool traditional) const;

    // Picker entries {value, label, description} for kind and policy maps.
    Q_INVOKABLE QVariantList kindOptions(const QVariantList& kinds, bool english, bool traditional) const;
    Q_INVOKABLE QVariantList policyOptions(const QVariantList& policies, bool english, bool traditional) const;
    // The index of the first option whose value equals `value`, or -1; the
    // text a picker box shows for it (the first option when none matches).
    Q_INVOKABLE int optionIndex(const QVariantList& options, const QVariant& value) const;
    Q_INVOKABLE QString shownOption(const QVariantList& options, const QVariant& value) const;

    Q_INVOKABLE QString finalCardText(const QString& policyLabel, bool english, bool traditional) const;

    // Whether the import field may show the text: within the import's bounds.
    Q_INVOKABLE bool importTextFits(const QString& text) const;
    // Whether the import field holds the text rather than edits it (one
    // beyond the import's bounds it neither holds nor edits), and what it
    // shows of a held one (see rule_text.h).
    Q_INVOKABLE bool importHeld(const QString& text) const;
    Q_INVOKABLE int importLineCount(const QString& text) const;
    // The lines a held text shows, each once: {head (its first lines, as
    // importPreview gives them), headLines, gap (whether lines between
    // them are left out), tail (its last lines, as importTail gives them,
    // the last one where keys go)}. A text of few long lines shows them all,
    // in the head and the tail, without a gap.
    Q_INVOKABLE QVariantMap importShown(const QString& text) const;
    // What a held text is once a key erased the character before its end.
    Q_INVOKABLE QString withoutLastCharacter(const QString& text) const;
    // Puts a held text on the clipboard (the copy and the cut of a held list
    // selected whole; the list shows no text item to copy from).
    Q_INVOKABLE void copyHeldText(const QString& text) const;
};

// Keeps a text beyond the import's bounds out of a text field (`target`, an
// item with text, selectionStart and selectionEnd): a paste by the keys or
// the middle button, or a drop, whose result would not fit is swallowed
// before the field's document takes it, and `refused` is emitted. One whose
// source announces a text and gives none (the clipboard is empty, or the
// transfer of a huge text timed out) is swallowed and `nothingPasted`
// emitted, rather than vanish without a word. A paste whose result the field
// would hold rather than edit (importTextHeld) is swallowed too and its
// result, as pasted, is written to `controller` (an object with `text`), so
// that the field never lays it out.
//
// With `appending`, the target is the input of a held text, and what is
// pasted or dropped goes at the end of the controller's text; with
// `replacing` as well (the whole held text is selected), it takes the place
// of the controller's text.
//
// The field draws only the lines in its view, whatever put its text there.
//
// A field of a whole import holds a laid-out block per line, and deleting
// them holds the thread for tens of milliseconds: when a text edit target
// goes, a document of many lines is taken from it and deleted on a worker.
class ImportFieldGuard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(QObject* controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(bool appending READ appending WRITE setAppending NOTIFY appendingChanged)
    Q_PROPERTY(bool replacing READ replacing WRITE setReplacing NOTIFY replacingChanged)

public:
    using QObject::QObject;

    QObject* target() const { return target_; }
    void setTarget(QObject* target);
    QObject* controller() const { return controller_; }
    void setController(QObject* controller);
    bool appending() const { return appending_; }
    void setAppending(bool appending);
    bool replacing() const { return replacing_; }
    void setReplacing(bool replacing);

Q_SIGNALS:
    void targetChanged();
    void controllerChanged();
    void appendingChanged();
    void replacingChanged();
    void refused();
    void nothingPasted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private Q_SLOTS:
    void observeViewport();

private:
    QPointer<QObject> target_;
    QPointer<QObject> controller_;
    bool appending_ = false;
    bool replacing_ = false;
    QMetaObject::Connection release_;
    QMetaObject::Connection observe_;
};

// Keeps what a single-line field (`target`, as above) takes within
// kMaxRuleContentLength characters: a paste or drop whose result would be
// longer is swallowed and `refused` emitted, rather than cut at the field's
// own limit without a word; one whose source gives no text it announces is
// swallowed and `nothingPasted` emitted.
class ContentFieldGuard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* target READ target WRITE setTarget NOTIFY targetChanged)

public:
    using QObject::QObject;

    QObject* target() const { return target_; }
    void setTarget(QObject* target);

Q_SIGNALS:
    void targetChanged();
    void refused();
    void nothingPasted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QObject> target_;
};

} // namespace tovra::pages::settings
