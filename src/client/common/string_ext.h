#pragma once
// Text operations shared by the client.
#include "common/decode_json_task.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

namespace tovra {

// The MD5 digest of the text's UTF-8 bytes, as 32 lower-case hex digits.
QString toMd5(const QString& text);
QString toMd5(QByteArrayView utf8);

// Texts of this length or more are decoded on a background worker.
inline constexpr qsizetype kBackgroundDecodeLength = 51'200;

// Decodes the text as JSON of type T: long texts off this thread (so the user
// interface keeps running), short ones at once.
template <class T = Json>
QCoro::Task<T> commonToJSON(QString text)
{
    if (text.size() >= kBackgroundDecodeLength) {
        auto decoding = decodeJSONTask<T>(std::move(text)); // see decodeJSONTask on awaited temporaries
        co_return co_await decoding;
    }
    co_return decodeJSON<T>(text);
}

// The trimmed text when it is present (not null) and not blank; otherwise the
// first present, non-blank entry of `others`, trimmed; otherwise "".
QString takeFirstValid(const QString& text, const QList<QString>& others = {});

// The parts between runs of ',', ' ' and ';', empty parts dropped.
QStringList splitByMultipleSeparators(const QString& text);

} // namespace tovra
