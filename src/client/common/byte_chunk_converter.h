#pragma once
// Hands each incoming byte chunk on as one list of the same byte values, in
// order; closing the input closes the output.
#include <QByteArrayView>
#include <QList>

#include <functional>

namespace tovra {

class Uint8ListToListIntConverter {
public:
    QList<int> convert(QByteArrayView chunk) const;

    // The chunked form: `add` for each chunk, `close` once at the end.
    class Sink {
    public:
        Sink(std::function<void(QList<int>)> onChunk, std::function<void()> onClose);
        void add(QByteArrayView chunk);
        void close();

    private:
        std::function<void(QList<int>)> onChunk_;
        std::function<void()> onClose_;
        bool closed_ = false;
    };

    Sink startChunkedConversion(std::function<void(QList<int>)> onChunk, std::function<void()> onClose) const;
};

const Uint8ListToListIntConverter& uint8ListToListIntConverter();

} // namespace tovra
