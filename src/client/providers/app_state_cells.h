#pragma once
// Application state cells of one run: the log lines and the per-key
// is-updating flags.

#include "common/fixed_list.h"
#include "models/log.h"
#include "providers/state_container.h"

#include <QString>

namespace tovra {

// The client's own log lines. Start-up gives it a list of at most 1,000
// lines; without that override the list is unbounded.
class Logs : public ValueCell<FixedList<Log>> {
public:
    // Copies the list (same bound), appends the line, dropping the oldest ones
    // beyond the bound, and publishes the copy.
    void add(const Log& log);
};

const CellDef<Logs>& logsProvider();

// One update-in-progress flag per text key (a profile's is "profile_<id>");
// dropped, and so false again, while nothing watches it.
using IsUpdating = ValueCell<bool>;
const CellFamily<IsUpdating, QString>& isUpdatingProvider();

} // namespace tovra
