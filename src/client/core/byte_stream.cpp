/*
 * Passes pushed bytes straight to the reader once one is attached and buffers them until then;
 * closing drops both, and later pushes are ignored.
 */
#include "core/byte_stream.h"

#include <stdexcept>

namespace tovra {

void ByteStream::push(const QByteArray& bytes)
{
    if (closed_)
        return;
    if (reader_)
        reader_(bytes);
    else
        buffer_.append(bytes);
}

void ByteStream::listen(Reader reader)
{
    if (reader_)
        throw std::logic_error("the stream has a reader already");
    reader_ = std::move(reader);
    auto pending = std::exchange(buffer_, {});
    for (const auto& bytes : pending)
        reader_(bytes);
}

void ByteStream::close()
{
    closed_ = true;
    buffer_.clear();
    reader_ = nullptr;
}

} // namespace tovra
