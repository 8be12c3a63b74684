#pragma once
// Why the database refused a write, in the few causes a user can act on.
#include <exception>

namespace tovra {

enum class WriteRefusal {
    diskFull, // no space left for the file or its journal
    busy,     // another connection or program holds the lock
    readOnly, // the file or its folder may not be written
    other,    // anything else: a damaged file, an input/output error, a refused row
};

// The cause of a failure a write raised; `other` for a failure that did not
// come from SQLite.
WriteRefusal writeRefusalOf(std::exception_ptr error);

} // namespace tovra
