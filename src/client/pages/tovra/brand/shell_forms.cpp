/*
 * Adapts the free functions of input_rules.h to types QML can take: an optional error becomes a
 * plain text, and a filtered edit becomes a map.
 */
#include "pages/tovra/brand/shell_forms.h"

#include "pages/tovra/brand/input_rules.h"

using namespace Qt::StringLiterals;

namespace tovra::pages::brand {

QString ShellForms::validateEmailInput(const QString& text, bool emptyIsError) const
{
    return brand::validateEmailInput(text, emptyIsError).value_or(QString());
}

QString ShellForms::validateLogin(const QString& email, const QString& password) const
{
    return brand::validateLogin(email, password).value_or(QString());
}

QVariantMap ShellForms::filterEdit(int filter, const QString& text, int cursor) const
{
    // None and numbers outside the enum, such as 7, end here with a default-made list; being
    // static, it is built once.
    static const InputFilters none;
    const InputFilters& filters = filter == Ascii   ? asciiInputFormatters()
                                  : filter == Email ? emailInputFormatters()
                                                    : none;
    const FilteredEdit edit = brand::filterEdit(filters, text, cursor);
    return {{u"text"_s, edit.text}, {u"cursor"_s, edit.cursor}};
}

} // namespace tovra::pages::brand
