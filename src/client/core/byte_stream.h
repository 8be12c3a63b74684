#pragma once

#include <QByteArray>
#include <QList>

#include <functional>

namespace tovra {

// A single-reader stream of byte payloads: what arrives before the reader is
// attached is kept and handed over first, in arrival order.
class ByteStream {
public:
    using Reader = std::function<void(const QByteArray&)>;

    void push(const QByteArray& bytes);
    // Attaches the one reader; throws std::logic_error for a second one.
    void listen(Reader reader);
    void close();
    bool isClosed() const { return closed_; }
    qsizetype buffered() const { return buffer_.size(); }

private:
    QList<QByteArray> buffer_;
    Reader reader_;
    bool closed_ = false;
};

} // namespace tovra
