#pragma once
// The small grammar of HTTP/1.1 fields both directions share: what may stand
// in a name or a value, the fields that frame a message, and the trimming and
// number forms the answer's head uses.
#include <QByteArray>
#include <QByteArrayView>

namespace tovra::http {

// A token: one or more of the characters a field name or method may hold.
bool isToken(QByteArrayView text);
// No line break and no NUL: a value that cannot end its line early.
bool isFieldValue(QByteArrayView text);
// The fields that frame the request on the wire: the exchange's own.
bool isFramingField(QByteArrayView name);
// Without the optional white space (spaces and tabs) around it.
QByteArray trimmedOws(QByteArrayView text);
// One to `maxDigits` decimal digits and nothing else.
bool allDigits(QByteArrayView text, qsizetype maxDigits);

} // namespace tovra::http
