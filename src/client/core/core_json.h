#pragma once

#include "common/json.h"
#include "common/record.h"
#include "models/action_result.h"

#include <QByteArray>

#include <qcoro/qcorotask.h>

#include <optional>
#include <string_view>
#include <utility>

namespace tovra {

// Texts of this many characters or more are decoded on a background worker,
// so large core replies do not stall the UI thread.
inline constexpr qsizetype backgroundDecodeThreshold = 51200;

// Decodes a JSON text, off the UI thread when it is long; throws the
// decoder's error.
QCoro::Task<Json> decodeCoreJson(QByteArray utf8, qsizetype characters);

// Whether no array or object of the JSON text nests deeper than `limit`: a
// scan of the bytes that any text passes before a recursive decoder sees it.
bool nestsWithin(std::string_view text, std::size_t limit);

// As fromJson, for a record whose "data" member is any JSON value (a
// message, an event): the value is moved out of `j` into the record, not
// copied, as the message is not read again. The events of a busy core carry
// a connection each, thousands a second.
template <JsonRecord T>
T fromJsonTakingData(Json& j)
{
    std::optional<Json> data;
    if (j.is_object())
        if (const auto it = j.find("data"); it != j.end() && !it->is_null())
            // A stand-in that the reader takes as any other value.
            data.emplace(std::exchange(*it, Json(true)));
    T out = fromJson<T>(j);
    if (data)
        out.data = std::move(*data);
    return out;
}

// Reads one message of the core, an object with "method", "data", "id" and
// "code". A reply to "getProxies" keeps its data as checked JSON text in
// rawData, for readProxiesGroups; every other message is decoded whole.
// Throws when the text is no JSON, nests too deep or is no object, and as
// the record's reader throws.
ActionResult readCoreMessage(const QByteArray& utf8);
// One message as the core's pipe delivers it: strict UTF-8, white space
// around it allowed; throws as readCoreMessage does, and for bytes that are
// not UTF-8.
ActionResult readCoreBytes(const QByteArray& bytes);
// readCoreBytes, off the UI thread when the message is long.
QCoro::Task<ActionResult> decodeCoreMessage(QByteArray bytes);

} // namespace tovra
