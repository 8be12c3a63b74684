// The socket side of the bridge, shared by the library and the stand-in core:
// where the socket of a pipe name lives and how messages are framed on it.
//
// The pipe name keeps its Windows form ("\\.\pipe\tovraCore_1234"); its last
// component names a Unix-domain socket inside a folder only the user can
// open. On the socket every message travels as a 32-bit little-endian length
// followed by that many bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovra::platform {

// Largest message either side accepts; a longer announced length is a
// protocol error and ends the connection.
inline constexpr uint32_t kQuorMaxMessage = 64u * 1024u * 1024u;

// The folder that holds the sockets: $TOVRA_IPC_DIR when set, else
// $XDG_RUNTIME_DIR/tovra-ipc, else /tmp/tovra-ipc-<uid>.
std::string quorSocketFolder();

// The socket path for a pipe name; empty (with `error` set) when the name has
// no usable last component or the path would not fit a socket address.
std::string quorSocketPath(std::string_view pipeName, std::string* error = nullptr);

// Creates the folder with mode 0700 when missing and checks that it is a real
// folder owned by this user that nobody else can open.
bool quorEnsurePrivateFolder(const std::string& folder, std::string* error);

// The 4-byte length header of a message of `length` bytes.
void quorEncodeHeader(uint32_t length, unsigned char out[4]);

// Collects bytes from the socket and hands out complete messages.
class QuorFrameReader {
public:
    void feed(const void* data, std::size_t length);
    // True with `message` set when a complete message is buffered; false when
    // more bytes are needed or (with `error` set) the peer broke the framing.
    bool next(std::string& message, std::string& error);
    // The room the reader holds, read or not.
    std::size_t heldBytes() const { return buffer_.capacity(); }

    // What an idle reader may keep for the next messages.
    static constexpr std::size_t keptCapacity = 64 * 1024;

private:
    void dropConsumed();

    std::vector<unsigned char> buffer_;
    std::size_t offset_ = 0;
};

// Writes all bytes to a blocking socket; false on any failure.
bool quorWriteAll(int fd, const void* data, std::size_t length);

// A message with its length header, ready for the socket.
std::string quorFrame(std::string_view message);

// Writes one framed message in a single write, so the reader wakes once for
// it rather than once for the header and again for the body.
bool quorWriteMessage(int fd, std::string_view message);

} // namespace tovra::platform
