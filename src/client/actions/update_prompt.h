#pragma once
// The update prompt's cells and the texts it is made of. The prompt itself is
// CommonAction::checkUpdateResultHandle.

#include "actions/action_cell.h"
#include "common/json.h"
#include "platform/desktop/dialog_presenter.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace tovra {

// The last update record handed to the prompt; never cleared.
using AvailableUpdate = ValueCell<std::optional<Json>>;
const CellDef<AvailableUpdate>& availableUpdateProvider();

// True once a prompt opens; false again only when an optional prompt closes.
using UpdatePromptVisible = ValueCell<bool>;
const CellDef<UpdatePromptVisible>& updatePromptVisibleProvider();

// True after a forced record, false after any other.
class ForceUpdateBlocking : public ValueCell<bool> {
public:
    bool activate();
    bool clear();
};
const CellDef<ForceUpdateBlocking>& forceUpdateBlockingProvider();

namespace update_prompt {

// An integer gives itself, another finite number its integer part, a text
// (trimmed) its integer value; none otherwise, and for NaN, infinities and
// numbers beyond 64 bits.
std::optional<qint64> intFrom(const Json& value);
// A number up to 100,000,000,000 counts as epoch seconds, a larger one as
// milliseconds; a text is read as an ISO-8601 date-time (local time when it
// names no zone). None for anything else and for dates out of range.
std::optional<QDateTime> dateFrom(const Json& value);
// "remaining_seconds" when it is an integer, else "force_at" (or
// "force_after") minus "server_time" in whole seconds.
std::optional<qint64> remainingSeconds(const Json& record);
// The countdown line, or none when the record gives no time left.
std::optional<QString> formatUpdateCountdown(const Json& record);
// The forced-update time as "yyyy-MM-dd HH:mm" in local time; a text that
// is not a date-time comes back trimmed and unchanged.
std::optional<QString> formatForceAfter(const Json& value);
// The prompt's text in its styled pieces: the version as a headline, the
// countdown emphasised, the forced-update time muted.
QList<platform::TextSpan> promptSpans(const Json& record);
// The prompt's text, in its plain form.
QString promptText(const Json& record);

} // namespace update_prompt

} // namespace tovra
