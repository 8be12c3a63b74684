/*
 * Byte-level checks and trimming for HTTP/1.1 fields, working on explicit ASCII ranges so that no
 * result depends on the locale; no function keeps state.
 */
#include "network/http_wire.h"

namespace tovra::http {

namespace {

// A byte above 127 or a NUL matches none of these and is refused.
bool isTokenChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
           || QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

} // namespace

bool isToken(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (char c : text)
        if (!isTokenChar(c))
            return false;
    return true;
}

bool isFieldValue(QByteArrayView text)
{
    for (char c : text)
        if (c == '\r' || c == '\n' || c == '\0')
            return false;
    return true;
}

bool isFramingField(QByteArrayView name)
{
    for (const char* own : {"host", "content-length", "transfer-encoding", "connection"})
        if (name.compare(own, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QByteArray trimmedOws(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    // The bound on begin stops this loop when the text is all blanks, leaving an empty result; for
    // " \tok " begin ends at 2 and end at 4.
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    return text.sliced(begin, end - begin).toByteArray();
}

bool allDigits(QByteArrayView text, qsizetype maxDigits)
{
    // The cap counts leading zeros too. A caller can choose it so that the later conversion cannot
    // overflow: 18 digits always fit a qint64.
    if (text.isEmpty() || text.size() > maxDigits)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace tovra::http
