#pragma once
// What the user is told when the local database refuses a write: which change
// was not kept and why, in plain words of the interface's language. The
// database's own text (with the statement it ran) is for the log alone: it
// means nothing to the user and shows the tables' layout.
#include "database/write_refusal.h"
#include "pages/tovra/brand/shell_texts.h"

#include <QString>

#include <exception>

namespace tovra::pages::brand {

// The change that was not kept.
enum class RefusedChange { ruleAdd, ruleImport, ruleDelete, nodeChoice };

// One line: the change not kept, then the cause and what to do, e.g.
// "规则没有保存：磁盘空间已满，请清理后重试".
QString refusedWriteText(const TextContext& context, RefusedChange change, std::exception_ptr error);

} // namespace tovra::pages::brand
