#pragma once
// Reads one HTTP/1.1 answer from the bytes as they come: the status line and
// header fields within the head limit, interim answers skipped, a body
// framed by its length, by chunks (trailers read past) or by the end of the
// connection within the body limit, and whether the connection may carry
// another request after it.
#include "network/http_exchange.h"

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <optional>
#include <utility>

namespace tovra {

class HttpAnswerReader {
public:
    enum class Status { more, done, malformed, headTooLarge, bodyTooLarge, closed };

    HttpAnswerReader(bool bodiless, const HttpExchangeLimits& limits)
        : bodilessMethod_(bodiless), maxHead_(limits.maxHeadBytes), maxBody_(limits.maxBodyBytes)
    {}

    // Reads the bytes where they are; only a line begun and not yet ended
    // is kept for the next read (bounded by the head's and the chunk line's
    // limits), so a body is copied once, from the read into the answer.
    Status feed(QByteArrayView bytes)
    {
        if (!buffer_.isEmpty()) {
            // The line begun before is ended first, with what follows it
            // read in place.
            const qsizetype lf = bytes.indexOf('\n');
            const qsizetype take = lf < 0 ? bytes.size() : lf + 1;
            buffer_.append(bytes.first(take));
            bytes = bytes.sliced(take);
            const QByteArray begun = std::exchange(buffer_, {});
            const Status status = parseOver(begun);
            if (status != Status::more || bytes.isEmpty()) {
                // What comes after an answer is kept: it leaves the connection unfit for another.
                buffer_.append(bytes);
                return status;
            }
            if (!buffer_.isEmpty()) {
                // Still inside a line (it ended where the read did).
                buffer_.append(bytes);
                return parseOver(std::exchange(buffer_, {}));
            }
        }
        return parseOver(bytes);
    }

    // The connection closed: the end of a body that runs until then, else
    // too early.
    Status end()
    {
        if (state_ == State::untilClose) {
            state_ = State::done;
            return Status::done;
        }
        return state_ == State::done ? Status::done : Status::closed;
    }

    HttpExchangeAnswer take() { return std::move(answer_); }
    const QByteArray& problem() const { return problem_; }

    // Whether the connection may carry another request after this answer:
    // it is whole, its end was known without the connection closing,
    // nothing came after it, and the server keeps HTTP/1.1 connections.
    bool leavesConnectionOpen() const
    {
        return state_ == State::done && !framedByClose_ && http11_ && !closeAsked_ && buffer_.isEmpty();
    }

private:
    enum class State { head, body, chunkSize, chunkData, chunkEnd, trailer, untilClose, done };

    Status parseOver(QByteArrayView bytes)
    {
        view_ = bytes;
        pos_ = 0;
        const Status status = parse();
        buffer_ = view_.sliced(pos_).toByteArray();
        view_ = {};
        pos_ = 0;
        return status;
    }

    Status malformed(QByteArray what)
    {
        problem_ = std::move(what);
        return Status::malformed;
    }

    // The next line without its line end (CRLF, or a bare LF); none while it
    // is not whole.
    std::optional<QByteArray> line()
    {
        const qsizetype lf = view_.indexOf('\n', pos_);
        if (lf < 0)
            return std::nullopt;
        qsizetype end = lf;
        if (end > pos_ && view_[end - 1] == '\r')
            --end;
        QByteArray text = view_.sliced(pos_, end - pos_).toByteArray();
        pos_ = lf + 1;
        return text;
    }

    qsizetype pending() const { return view_.size() - pos_; }

    // Moves what has arrived of the current body or chunk into the answer;
    // true once all of it is there.
    bool takeRemaining()
    {
        const qsizetype take = qsizetype(std::min<qint64>(remaining_, pending()));
        answer_.body.append(view_.constData() + pos_, take);
        pos_ += take;
        remaining_ -= take;
        return remaining_ == 0;
    }

    Status parse();
    Status headLine(const QByteArray& text);
    // The body's framing, once the head is whole.
    Status framing();
    Status chunkSizeLine(const QByteArray& text);
    Status trailerLine(const QByteArray& text);

    bool bodilessMethod_;
    qint64 maxHead_;
    qint64 maxBody_;
    State state_ = State::head;
    bool statusSeen_ = false;
    bool http11_ = false;
    bool closeAsked_ = false;
    bool framedByClose_ = false;
    qint64 headBytes_ = 0;
    qint64 remaining_ = 0;
    // What is being read now, and the part of a line kept from the read
    // before.
    QByteArrayView view_;
    qsizetype pos_ = 0;
    QByteArray buffer_;
    QByteArray problem_;
    HttpExchangeAnswer answer_;
};

} // namespace tovra
