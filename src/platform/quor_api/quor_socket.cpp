/*
 * Maps a pipe name to a socket path in a per-user folder and converts between messages and
 * length-prefixed frames. A server calls quorSocketPath and then quorEnsurePrivateFolder before it
 * binds, since the first only computes the path. Outgoing messages pass through quorFrame;
 * incoming bytes go into QuorFrameReader::feed, after which next is called until it returns false.
 * The reader keeps its place between calls, so one reader serves one connection.
 */
#include "quor_socket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace tovra::platform {

// A variable that is set but empty counts as unset.
std::string quorSocketFolder()
{
    if (const char* dir = std::getenv("TOVRA_IPC_DIR"); dir && *dir)
        return dir;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return std::string(runtime) + "/tovra-ipc";
    return "/tmp/tovra-ipc-" + std::to_string(getuid());
}

// With XDG_RUNTIME_DIR=/run/user/1000 and no TOVRA_IPC_DIR, "\\.\pipe\core.1" becomes
// /run/user/1000/tovra-ipc/core_1.sock. Names that differ only in replaced characters share a
// socket, and a name ending in a separator is refused as empty.
std::string quorSocketPath(std::string_view pipeName, std::string* error)
{
    // Only the last component names the socket; anything that could walk
    // out of the folder is replaced, so the name cannot pick the path.
    auto cut = pipeName.find_last_of("\\/");
    std::string_view last = cut == std::string_view::npos ? pipeName : pipeName.substr(cut + 1);
    std::string name;
    for (char c : last) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        name.push_back(plain ? c : '_');
    }
    if (name.empty()) {
        if (error)
            *error = "invalid pipe name";
        return {};
    }
    std::string path = quorSocketFolder() + "/" + name + ".sock";
    // An equal size is refused too, because the address needs room for the terminating null.
    if (path.size() >= sizeof(sockaddr_un{}.sun_path)) {
        if (error)
            *error = "socket path too long: " + path;
        return {};
    }
    return path;
}

bool quorEnsurePrivateFolder(const std::string& folder, std::string* error)
{
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = "cannot create " + folder + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // lstat makes a symbolic link fail the folder test. Mode 0750 is refused, as 0750 & 077 leaves
    // 050.
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0) {
        if (error)
            *error = "unsafe socket folder " + folder + " (must be a folder of this user with mode 0700)";
        return false;
    }
    return true;
}

void quorEncodeHeader(uint32_t length, unsigned char out[4])
{
    out[0] = static_cast<unsigned char>(length);
    out[1] = static_cast<unsigned char>(length >> 8);
    out[2] = static_cast<unsigned char>(length >> 16);
    out[3] = static_cast<unsigned char>(length >> 24);
}

void QuorFrameReader::feed(const void* data, std::size_t length)
{
    auto* bytes = static_cast<const unsigned char*>(data);
    buffer_.insert(buffer_.end(), bytes, bytes + length);
}

// Consumes nothing until a whole message is buffered. error is left alone unless the length is too
// large, so pass it in empty.
bool QuorFrameReader::next(std::string& message, std::string& error)
{
    std::size_t available = buffer_.size() - offset_;
    if (available < 4)
        return false;
    const unsigned char* p = buffer_.data() + offset_;
    uint32_t length = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    if (length > kQuorMaxMessage) {
        error = "message too large: " + std::to_string(length) + " bytes";
        return false;
    }
    // Subtracting from available, which is at least 4 here, avoids a sum that could overflow.
    if (available - 4 < length)
        return false;
    message.assign(reinterpret_cast<const char*>(p + 4), length);
    offset_ += 4 + std::size_t(length);
    dropConsumed();
    return true;
}

// With 200000 bytes buffered, 90000 read ones stay, but 110000 are erased. Waiting until over half
// is read means an erase moves fewer bytes than it frees.
void QuorFrameReader::dropConsumed()
{
    if (offset_ == buffer_.size()) {
        buffer_.clear();
        offset_ = 0;
    } else if (offset_ > keptCapacity && offset_ * 2 > buffer_.size()) {
        // Drop consumed bytes once they dominate the buffer.
        buffer_.erase(buffer_.begin(), buffer_.begin() + std::ptrdiff_t(offset_));
        offset_ = 0;
    }
    // A connection lives as long as the core: room grown for one large
    // message (a whole configuration, every proxy) is given back once it is
    // read, not kept until the connection ends.
    if (offset_ == 0 && buffer_.capacity() > keptCapacity && buffer_.capacity() > 2 * buffer_.size())
        std::vector<unsigned char>(buffer_.begin(), buffer_.end()).swap(buffer_);
}

// MSG_NOSIGNAL turns a closed peer into a false result instead of a SIGPIPE. After false, part of
// the data may already be sent, so a new frame must not follow on that connection.
bool quorWriteAll(int fd, const void* data, std::size_t length)
{
    auto* p = static_cast<const char*>(data);
    while (length > 0) {
        ssize_t n = ::send(fd, p, length, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        length -= std::size_t(n);
    }
    return true;
}

// "hi" becomes 02 00 00 00 68 69. The size is not checked here, so callers keep to
// kQuorMaxMessage.
std::string quorFrame(std::string_view message)
{
    std::string framed(4 + message.size(), '\0');
    quorEncodeHeader(static_cast<uint32_t>(message.size()), reinterpret_cast<unsigned char*>(framed.data()));
    std::memcpy(framed.data() + 4, message.data(), message.size());
    return framed;
}

bool quorWriteMessage(int fd, std::string_view message)
{
    const std::string framed = quorFrame(message);
    return quorWriteAll(fd, framed.data(), framed.size());
}

} // namespace tovra::platform
