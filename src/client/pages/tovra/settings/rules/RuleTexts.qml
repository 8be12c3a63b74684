import QtQml
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Settings

// RuleViews in the locale in force: every function reads ShellLocale's flags,
// so a binding that calls it is evaluated again when the locale changes. A
// view that needs it holds one:
//
//   readonly property RuleTexts ruleTexts: RuleTexts {}
//
// It is no singleton: a second composite singleton of the module beside
// ShellTexts makes the two depend on each other, which the engine refuses.
QtObject {
    function rule(data) {
        return RuleViews.ruleTexts(data ?? {}, ShellLocale.isEnglish, ShellLocale.isTraditionalChinese)
    }

    function detailMatch(matchText) {
        return RuleViews.detailMatch(matchText)
    }

    function detailTarget(target) {
        return RuleViews.detailTarget(target, ShellLocale.isEnglish, ShellLocale.isTraditionalChinese)
    }

    function targetLabel(target) {
        return RuleViews.targetLabel(target ?? "", ShellLocale.isEnglish, ShellLocale.isTraditionalChinese)
    }

    function kindOptions(kinds) {
        return RuleViews.kindOptions(kinds ?? [], ShellLocale.isEnglish, ShellLocale.isTraditionalChinese)
    }

    function policyOptions(policies) {
        return RuleViews.policyOptions(policies ?? [], ShellLocale.isEnglish, ShellLocale.isTraditionalChinese)
    }

    function finalCardText(policyLabel) {
        return RuleViews.finalCardText(policyLabel ?? "", ShellLocale.isEnglish, ShellLocale.isTraditionalChinese)
    }
}
