/*
 * Reads an HTTP/1 answer piece by piece as a state machine. parse() takes whole lines or counted
 * bytes from the view and moves between states until the answer is done, breaks a rule or needs
 * more input. headLine() gathers the head and at its blank line lets framing() choose how the body
 * ends: by chunks, by length or by the connection closing. Chunked bodies cycle through size, data
 * and line end until a zero size leads to the trailer. From a helper, Status::more means "carry
 * on"; from parse() it means "more bytes are needed".
 */
#include "network/http_answer_reader.h"

#include "network/http_wire.h"

#include <cctype>

namespace tovra {

namespace {

// A chunk-size line longer than this is no chunk size.
constexpr qsizetype maxChunkLineBytes = 4096;

} // namespace

// State, position and counters are members, so a call resumes where the previous one stopped.
HttpAnswerReader::Status HttpAnswerReader::parse()
{
    for (;;) {
        switch (state_) {
        case State::head:
        case State::trailer: {
            const qsizetype lf = view_.indexOf('\n', pos_);
            // Counts the unfinished line too, so a line that never ends is still refused. With
            // maxHead_ 100 and 90 bytes counted, 10 pending bytes may wait but 11 fail. Head and
            // trailer share this one budget.
            if (headBytes_ + (lf < 0 ? pending() : lf + 1 - pos_) > maxHead_)
                return Status::headTooLarge;
            if (lf < 0)
                return Status::more;
            headBytes_ += lf + 1 - pos_;
            // The dereference relies on the '\n' found above.
            const QByteArray text = *line();
            if (const Status s = state_ == State::head ? headLine(text) : trailerLine(text); s != Status::more)
                return s;
            break;
        }
        case State::body:
            if (!takeRemaining())
                return Status::more;
            state_ = State::done;
            return Status::done;
        case State::chunkSize: {
            const std::optional<QByteArray> text = line();
            // The limit holds for a finished line and for a partial one, so waiting for the line
            // end cannot go on without bound.
            if (text ? text->size() > maxChunkLineBytes : pending() > maxChunkLineBytes)
                return malformed("chunk size line too long");
            if (!text)
                return Status::more;
            if (const Status s = chunkSizeLine(*text); s != Status::more)
                return s;
            break;
        }
        case State::chunkData:
            if (!takeRemaining())
                return Status::more;
            state_ = State::chunkEnd;
            break;
        case State::chunkEnd: {
            const std::optional<QByteArray> text = line();
            if (!text) {
                // Only the "\r" of the line end may wait for its "\n".
                if (pending() > 1 || (pending() == 1 && view_[pos_] != '\r'))
                    return malformed("chunk data not followed by a line end");
                return Status::more;
            }
            if (!text->isEmpty())
                return malformed("chunk data not followed by a line end");
            state_ = State::chunkSize;
            break;
        }
        case State::untilClose: {
            // Checked before appending, so the body does not grow past maxBody_ here.
            if (answer_.body.size() + pending() > maxBody_)
                return Status::bodyTooLarge;
            answer_.body.append(view_.constData() + pos_, pending());
            pos_ = view_.size();
            // Even with all input taken the answer is not done: only the closing of the connection
            // ends this body, and the bytes cannot show that.
            return Status::more;
        }
        case State::done:
            return Status::done;
        }
    }
}

HttpAnswerReader::Status HttpAnswerReader::headLine(const QByteArray& text)
{
    // "HTTP/1.1 200" is exactly 12 characters: the minor version at index 7, a space at 8, the
    // code at 9 to 11. The length test comes first because the later ones index into the text.
    if (!statusSeen_) {
        // "HTTP/1.x 200 reason", the reason possibly empty or missing.
        if (text.size() < 12 || !text.startsWith("HTTP/1.") || text[7] < '0' || text[7] > '9' || text[8] != ' '
            || !http::allDigits(QByteArrayView(text).sliced(9, 3), 3) || (text.size() > 12 && text[12] != ' '))
            return malformed("no HTTP/1 status line");
        answer_.statusCode = text.mid(9, 3).toInt();
        http11_ = text[7] != '0';
        statusSeen_ = true;
        return Status::more;
    }
    if (!text.isEmpty()) {
        if (text[0] == ' ' || text[0] == '\t')
            return malformed("folded header line");
        const qsizetype colon = text.indexOf(':');
        if (colon <= 0 || !http::isToken(QByteArrayView(text).first(colon)))
            return malformed("malformed header line");
        const QByteArray value = http::trimmedOws(QByteArrayView(text).sliced(colon + 1));
        if (!http::isFieldValue(value))
            return malformed("control character in a header");
        answer_.headers.append({text.left(colon), value});
        return Status::more;
    }
    // The end of the head.
    const int status = answer_.statusCode;
    // An interim answer is dropped and the next line is read as a new status line. headBytes_ is
    // not reset, so a run of interim answers stays within maxHead_.
    if (status >= 100 && status < 200) {
        if (status == 101)
            return malformed("switching protocols unasked");
        answer_.headers.clear();
        statusSeen_ = false;
        return Status::more;
    }
    // The header may repeat or hold a list, so "keep-alive, Close" counts as well. This comes
    // before the bodiless return so that the flag is also set for those answers.
    for (const auto& [name, value] : answer_.headers)
        if (name.compare("connection", Qt::CaseInsensitive) == 0)
            for (const QByteArray& option : value.split(','))
                closeAsked_ = closeAsked_ || http::trimmedOws(option).compare("close", Qt::CaseInsensitive) == 0;
    // Has to precede framing(): such an answer may carry a Content-Length without a body, and
    // reading would wait for bytes that never come.
    if (bodilessMethod_ || status == 204 || status == 304) {
        state_ = State::done;
        return Status::done;
    }
    return framing();
}

HttpAnswerReader::Status HttpAnswerReader::framing()
{
    QList<QByteArray> codings;
    QList<QByteArray> lengths;
    // Kept apart from codings so that a transfer-encoding header with an empty value is refused
    // rather than treated as absent.
    bool anyCoding = false;
    for (const auto& [name, value] : answer_.headers) {
        if (name.compare("transfer-encoding", Qt::CaseInsensitive) == 0) {
            anyCoding = true;
            for (const QByteArray& c : value.split(','))
                if (const QByteArray t = http::trimmedOws(c).toLower(); !t.isEmpty())
                    codings.append(t);
        } else if (name.compare("content-length", Qt::CaseInsensitive) == 0) {
            for (const QByteArray& l : value.split(','))
                lengths.append(http::trimmedOws(l));
        }
    }
    // A transfer coding takes precedence over any content length, as HTTP/1.1 lays down. "gzip,
    // chunked" is refused.
    if (anyCoding) {
        // Nothing but "chunked" was asked for or can be read.
        if (codings != QList<QByteArray>{"chunked"})
            return malformed("unsupported transfer coding");
        state_ = State::chunkSize;
        return Status::more;
    }
    if (lengths.isEmpty()) {
        framedByClose_ = true;
        state_ = State::untilClose;
        return Status::more;
    }
    // Repeated lengths must match as text: "5, 5" passes, "5, 6" and "5, 05" do not. Eighteen
    // digits fit in a qint64.
    for (const QByteArray& l : lengths)
        if (!http::allDigits(l, 18) || l != lengths.first())
            return malformed("malformed content length");
    remaining_ = lengths.first().toLongLong();
    // Tested before reserve(), so an announced length cannot claim memory beyond maxBody_.
    if (remaining_ > maxBody_)
        return Status::bodyTooLarge;
    answer_.body.reserve(qsizetype(remaining_));
    state_ = remaining_ == 0 ? State::done : State::body;
    return remaining_ == 0 ? Status::done : Status::more;
}

HttpAnswerReader::Status HttpAnswerReader::chunkSizeLine(const QByteArray& text)
{
    // hex digits, then optional white space and ";extensions".
    qsizetype digits = 0;
    // The cast is needed because std::isxdigit is undefined for negative char values.
    while (digits < text.size() && std::isxdigit(static_cast<unsigned char>(text[digits])))
        ++digits;
    // Fifteen hex digits are 60 bits, which fit in a qint64; "1A" gives 26.
    if (digits == 0 || digits > 15)
        return malformed("malformed chunk size");
    qsizetype rest = digits;
    while (rest < text.size() && (text[rest] == ' ' || text[rest] == '\t'))
        ++rest;
    // "1a ;x=1" passes, "1a b" does not.
    if (rest < text.size() && text[rest] != ';')
        return malformed("malformed chunk size");
    if (!http::isFieldValue(QByteArrayView(text).sliced(rest)))
        return malformed("control character in a chunk extension");
    bool ok = false;
    const qint64 size = text.left(digits).toLongLong(&ok, 16);
    if (!ok)
        return malformed("malformed chunk size");
    if (size == 0) {
        state_ = State::trailer;
        return Status::more;
    }
    // Refuses the chunk before reading its data: with 90 bytes held and maxBody_ 100, a chunk of
    // 20 fails.
    if (answer_.body.size() + size > maxBody_)
        return Status::bodyTooLarge;
    remaining_ = size;
    state_ = State::chunkData;
    return Status::more;
}

HttpAnswerReader::Status HttpAnswerReader::trailerLine(const QByteArray& text)
{
    if (!text.isEmpty()) {
        // Trailer fields are read past, not kept.
        if (text[0] == ' ' || text[0] == '\t' || text.indexOf(':') <= 0)
            return malformed("malformed trailer line");
        return Status::more;
    }
    // The blank line ends the answer, so "0", a line end and an empty line close a chunked body
    // without trailer fields.
    state_ = State::done;
    return Status::done;
}

} // namespace tovra
