#pragma once
// The custom rules editor's backend: the stored global rules in the order the
// core matches them (a new rule at the top, an import on top in its line
// order), the quick builder's and the importer's fields, and the editor's
// requests.
//
// Every write is awaited: "规则已添加" and "已导入 ..." appear only once the
// rows are stored; a refused write says in plain words what was not kept and
// why (the database's text goes to the log), the list goes back to what is
// stored (the cell reloads it) and the fields keep their text. An
// import is one transaction. After each stored change the settings page
// applies the profile again, debounced, so the core gets the list once.
//
// One write at a time: an add, import or delete asked for while another is
// written waits for it and then runs, in the order asked. What it stores is
// what the user asked for at the tap (the field's text, the row's rule). A
// quick add takes its text out of the field at the press, so what is typed
// while it waits or is written stays there, whole, for the next rule; an
// import takes out of its field only the text it stored.
//
// A rule's policy must be one the configuration in hand resolves: a
// built-in one, or a group the core runs now (rule_text.h). An import of a text that is already being imported
// (a second tap while the first is read or written) is not asked again: it
// would store the same list twice.
#include "pages/tovra/settings/page/settings_page_model.h"

#include "core/wake_list.h"
#include "models/rule.h"
#include "pages/tovra/brand/refused_write_texts.h"
#include "pages/tovra/brand/shell_texts.h"
#include "providers/async_cell.h"

#include <QAbstractListModel>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tovra::pages::settings {

// The rules as rows, in the order the core matches them: the stored list, by
// order key ascending. The list is the cell's own, shared rather than copied,
// so a long list costs nothing to show. The role "rule" is ruleViewData of
// the rule.
class CustomRuleListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    using QAbstractListModel::QAbstractListModel;
    enum Roles { RuleRole = Qt::UserRole + 1 };

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(stored_.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    qsizetype size() const { return stored_.size(); }
    const Rule& at(qsizetype row) const { return stored_.at(row); }
    // The rows as a list, top first.
    QList<Rule> shown() const { return stored_; }
    // Takes the stored list, telling views only which rows changed between
    // the ones both lists share at the top and at the bottom.
    void setStored(QList<Rule> stored);

private:
    QList<Rule> stored_;
};

// A text field's content, kept by the backend so that it survives a change of
// mode (the views edit `text`).
class RuleField : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)

public:
    using QObject::QObject;
    QString text() const { return text_; }
    void setText(const QString& text)
    {
        if (text == text_)
            return;
        text_ = text;
        Q_EMIT textChanged();
    }

Q_SIGNALS:
    void textChanged();

private:
    QString text_;
};

class CustomRulesModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(
        tovra::pages::settings::SettingsPageModel* settings READ settings WRITE setSettings NOTIFY settingsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QAbstractListModel* rules READ rules CONSTANT)
    Q_PROPERTY(bool advanced READ advanced NOTIFY advancedChanged)
    Q_PROPERTY(QVariantMap selectedKind READ selectedKind NOTIFY selectedKindChanged)
    Q_PROPERTY(QString selectedPolicy READ selectedPolicy NOTIFY selectedPolicyChanged)
    Q_PROPERTY(bool noResolve READ noResolve NOTIFY noResolveChanged)
    // The quick builder's content field and the importer's field.
    Q_PROPERTY(tovra::pages::settings::RuleField* contentField READ contentField CONSTANT)
    Q_PROPERTY(tovra::pages::settings::RuleField* importField READ importField CONSTANT)
    // A write (or an import's reading) is under way; the add, import and
    // delete requests asked meanwhile wait for it, in order.
    Q_PROPERTY(bool writing READ writing NOTIFY writingChanged)
    // The language of the texts the backend shows through the translation
    // call (the views bind them to the shell's locale).
    Q_PROPERTY(bool english READ english WRITE setEnglish)
    Q_PROPERTY(bool traditional READ traditional WRITE setTraditional)

public:
    explicit CustomRulesModel(QObject* parent = nullptr);

    SettingsPageModel* settings() const { return settings_; }
    void setSettings(SettingsPageModel* settings);

    bool loading() const { return loading_; }
    int count() const { return int(list_->size()); }
    QAbstractListModel* rules() const { return list_; }
    QList<Rule> shownRules() const { return list_->shown(); }
    bool advanced() const { return advanced_; }
    QVariantMap selectedKind() const;
    QString selectedPolicy() const { return policy_; }
    bool noResolve() const { return noResolve_; }
    RuleField* contentField() const { return content_; }
    RuleField* importField() const { return import_; }
    bool writing() const { return writing_; }
    bool english() const { return texts_.isEnglish; }
    void setEnglish(bool english) { texts_.isEnglish = english; }
    bool traditional() const { return texts_.isTraditionalChinese; }
    void setTraditional(bool traditional) { texts_.isTraditionalChinese = traditional; }

    // Follows the stored list from now on (the settings must be set).
    Q_INVOKABLE void start();
    Q_INVOKABLE void pickKind(const QString& type);
    Q_INVOKABLE void pickPolicy(const QString& policy);
    Q_INVOKABLE void setNoResolve(bool value);
    Q_INVOKABLE void setAdvanced(bool value);
    Q_INVOKABLE void addQuickRule();
    Q_INVOKABLE void importRules();
    Q_INVOKABLE void deleteRule(int row);
    // The import field kept out a text beyond the import's bounds: the same
    // dialog as an import refused for its size.
    Q_INVOKABLE void refuseImportText();
    // A field took nothing from a paste whose source gave no text, or the
    // quick builder's field kept out one longer than a rule's content may
    // be: a dialog tells why nothing was pasted.
    Q_INVOKABLE void refuseEmptyPaste();
    Q_INVOKABLE void refuseLongContent();

    // The same, for those who wait: true when something was stored.
    QCoro::Task<bool> runAddQuickRule();
    QCoro::Task<bool> putRule(QString text);
    QCoro::Task<bool> runImportRules();
    QCoro::Task<bool> runDeleteRule(qint64 id);

    // How long a request waits for the write before it; past it the request
    // is refused with a message.
    static constexpr std::chrono::minutes turnLimit{3};

Q_SIGNALS:
    void settingsChanged();
    void loadingChanged();
    void countChanged();
    void advancedChanged();
    void selectedKindChanged();
    void selectedPolicyChanged();
    void noResolveChanged();
    void writingChanged();
    void operationRequested(const QString& operation, const QVariantList& arguments);

private:
    void takeValue(const AsyncValue<QList<Rule>>& value);
    void takeStored(const QList<Rule>& stored, bool loading);
    void showImportTooLarge(SettingsPlatform& platform) const;
    void refusePaste(const QString& operation, const QString& title, const QString& body);
    void setWriting(bool writing);
    void setLoading(bool loading);
    // The rule of a line, its policy resolved by the configuration in hand;
    // none when it is refused, the refusal shown.
    std::optional<Rule> parsedRule(SettingsPlatform& platform, const QString& text) const;
    // The names of the groups the core runs now: none without a configuration.
    static QStringList configGroups(SettingsPlatform& platform);
    // Stores one rule when its turn comes and says so; the refusal is told as
    // `what` not kept.
    QCoro::Task<bool> storeRule(std::shared_ptr<SettingsPlatform> platform, Rule rule, brand::RefusedChange what);
    static QCoro::Task<void> discard(QCoro::Task<bool> task);
    // Waits until no write is under way (true), or refuses with a message
    // when the wait passes turnLimit (false). The caller checks that it
    // still exists before it goes on.
    QCoro::Task<bool> awaitTurn(std::shared_ptr<SettingsPlatform> platform);
    // Runs one change of the stored list with the backend marked writing:
    // after a stored change the profile is applied again (debounced); a
    // refused one is told as `what` not kept and why, in plain words. True
    // when the change was stored.
    QCoro::Task<bool> write(std::shared_ptr<SettingsPlatform> platform, brand::RefusedChange what,
                            std::function<QCoro::Task<void>()> change);

    QPointer<SettingsPageModel> settings_;
    CustomRuleListModel* list_;
    bool started_ = false;
    bool loading_ = true;
    bool advanced_ = false;
    QString kind_ = QStringLiteral("DOMAIN-SUFFIX");
    QString policy_ = QStringLiteral("GLOBAL");
    bool noResolve_ = true;
    RuleField* content_;
    RuleField* import_;
    bool writing_ = false;
    // The requests waiting for the write under way.
    WakeList turns_;
    // While an import is written, the lists the cell publishes wait here.
    bool holdingStored_ = false;
    std::optional<AsyncValue<QList<Rule>>> heldStored_;
    // The texts of the imports asked for and not yet over.
    QList<QString> importsUnderWay_;
    brand::TextContext texts_;
};

} // namespace tovra::pages::settings
