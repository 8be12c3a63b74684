#include "providers/app_state_cells.h"

namespace tovra {

void Logs::add(const Log& log)
{
    update([&log](const FixedList<Log>& lines) {
        FixedList<Log> next = lines.copyWith();
        next.add(log);
        return next;
    });
}

const CellDef<Logs>& logsProvider()
{
    static const CellDef<Logs> def{"logsProvider", CellLifetime::kept, [](CellRef&) { return FixedList<Log>(0); }};
    return def;
}

const CellFamily<IsUpdating, QString>& isUpdatingProvider()
{
    static const CellFamily<IsUpdating, QString> family{"isUpdatingProvider", CellLifetime::autoDispose,
                                                        [](CellRef&, const QString&) { return false; }};
    return family;
}

} // namespace tovra
