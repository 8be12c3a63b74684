#pragma once
// The texts of the Windows diagnostics list, made in Simplified Chinese, in
// English or Traditional Chinese: by the table, then by two patterns (the
// service name line and "<name>文件<state>").

#include "pages/tovra/brand/tovra_text_table.h"

#include <QString>

#include <span>

namespace tovra::pages::brand {

// english: the English form; else traditional: the Traditional Chinese form;
// else the text unchanged. A text the table and the patterns do not know
// stays as it is.
QString tovraDiagnosticText(const QString& text, bool english, bool traditional);

// The table's 58 rows.
std::span<const TovraTextRow> tovraDiagnosticRows();

} // namespace tovra::pages::brand
