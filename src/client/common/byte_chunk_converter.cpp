/*
 * Widens bytes to ints, either one chunk at a time or through a Sink that passes each converted
 * chunk to a callback until it is closed.
 */
#include "common/byte_chunk_converter.h"

namespace tovra {

QList<int> Uint8ListToListIntConverter::convert(QByteArrayView chunk) const
{
    QList<int> out;
    out.reserve(chunk.size());
    // Plain char may be signed; without the cast byte 0xFF would become -1 instead of 255.
    for (char c : chunk)
        out.append(static_cast<unsigned char>(c));
    return out;
}

Uint8ListToListIntConverter::Sink::Sink(std::function<void(QList<int>)> onChunk, std::function<void()> onClose)
    : onChunk_(std::move(onChunk)), onClose_(std::move(onClose))
{}

void Uint8ListToListIntConverter::Sink::add(QByteArrayView chunk)
{
    // Chunks that arrive after close() are dropped.
    if (!closed_ && onChunk_)
        onChunk_(uint8ListToListIntConverter().convert(chunk));
}

void Uint8ListToListIntConverter::Sink::close()
{
    if (closed_)
        return;
    // Set before the callback, so a close() or add() made from within onClose_ does nothing.
    closed_ = true;
    if (onClose_)
        onClose_();
}

Uint8ListToListIntConverter::Sink
Uint8ListToListIntConverter::startChunkedConversion(std::function<void(QList<int>)> onChunk,
                                                    std::function<void()> onClose) const
{
    return Sink(std::move(onChunk), std::move(onClose));
}

const Uint8ListToListIntConverter& uint8ListToListIntConverter()
{
    static const Uint8ListToListIntConverter instance;
    return instance;
}

} // namespace tovra
