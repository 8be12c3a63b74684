/*
 * Hashes text through OpenSSL's one-shot digest call, picks the first non-blank text and cuts text
 * at separators, with no state kept between calls.
 */
#include "common/string_ext.h"

#include <openssl/evp.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tovra {

QString toMd5(QByteArrayView utf8)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(utf8.data(), size_t(utf8.size()), digest, &length, EVP_md5(), nullptr) != 1)
        throw std::runtime_error("MD5 is not available");
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), length).toHex());
}

// The temporary UTF-8 bytes live until the whole expression ends, so the view stays valid during
// the call.
QString toMd5(const QString& text) { return toMd5(QByteArrayView(text.toUtf8())); }

QString takeFirstValid(const QString& text, const QList<QString>& others)
{
    if (QString t = text.trimmed(); !t.isEmpty())
        return t;
    for (const auto& other : others)
        if (QString t = other.trimmed(); !t.isEmpty())
            return t;
    return u""_s;
}

QStringList splitByMultipleSeparators(const QString& text)
{
    QStringList parts;
    qsizetype start = -1;
    auto isSeparator = [](QChar c) { return c == u',' || c == u' ' || c == u';'; };
    // Goes one step past the last character so that a part reaching the end is closed too: "a, b"
    // yields "a" at index 1 and "b" at index 4.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool boundary = i == text.size() || isSeparator(text[i]);
        if (boundary && start >= 0) {
            parts.append(text.mid(start, i - start));
            start = -1;
        } else if (!boundary && start < 0) {
            start = i;
        }
    }
    return parts;
}

} // namespace tovra
