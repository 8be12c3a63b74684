#pragma once

#include "common/json.h"

#include <QByteArray>

#include <qcoro/qcorotask.h>

namespace tovra {

// Texts of this many characters or more are decoded on a background worker,
// so large core replies do not stall the UI thread.
inline constexpr qsizetype backgroundDecodeThreshold = 51200;

// Decodes a JSON text, off the UI thread when it is long; throws the
// decoder's error.
QCoro::Task<Json> decodeCoreJson(QByteArray utf8, qsizetype characters);

} // namespace tovra
