#pragma once
// The texts of the custom-rule editor, made in Simplified Chinese, in English
// or Traditional Chinese: a plain lookup in the rule table.

#include "pages/tovra/brand/tovra_text_table.h"

#include <QString>

#include <span>

namespace tovra::pages::brand {

// english: the English form; else traditional: the Traditional Chinese form;
// else, and for a text the table does not know, the text unchanged.
QString tovraRuleText(const QString& text, bool english, bool traditional);

// The table's 40 rows.
std::span<const TovraTextRow> tovraRuleRows();

} // namespace tovra::pages::brand
