/*
 * Rethrows a captured exception to learn its type and sorts SQLite's result codes into the few
 * causes callers tell apart.
 */
#include "database/write_refusal.h"

#include "database/sql_value.h"

#include <sqlite3.h>

namespace tovra {

WriteRefusal writeRefusalOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SqliteException& e) {
        // The connection reports extended codes: the primary code is their
        // low byte.
        switch (e.code() & 0xff) {
        // Extended codes land here by their low byte: 517, a busy snapshot, masks to 5,
        // SQLITE_BUSY.
        case SQLITE_FULL:
            return WriteRefusal::diskFull;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return WriteRefusal::busy;
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_CANTOPEN:
            return WriteRefusal::readOnly;
        default:
            return WriteRefusal::other;
        }
    } catch (...) {
        return WriteRefusal::other;
    }
}

} // namespace tovra
