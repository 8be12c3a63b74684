#include "common/traced_error.h"

// Return addresses by the unwinder, names by the dynamic linker's look-up:
// neither starts a process nor reads debug information.
#include <boost/stacktrace/frame.hpp>
#include <boost/stacktrace/safe_dump_to.hpp>

#include <dlfcn.h>

#include <array>

using namespace Qt::StringLiterals;

namespace tovra {

namespace {
// Deeper calls than this are cut: the innermost frames say where it failed.
constexpr std::size_t maxFrames = 48;
} // namespace

struct CallTrace::Frames {
    std::array<void*, maxFrames> addresses{};
    std::size_t count = 0;
};

CallTrace CallTrace::here(std::size_t skip)
{
    auto frames = std::make_shared<Frames>();
    // One more for this function itself.
    const std::size_t taken =
        boost::stacktrace::safe_dump_to(skip + 1, frames->addresses.data(), sizeof(frames->addresses));
    frames->count = std::min(taken, maxFrames);
    CallTrace trace;
    if (frames->count > 0)
        trace.frames_ = std::move(frames);
    return trace;
}

bool CallTrace::empty() const { return !frames_ || frames_->count == 0; }

std::size_t CallTrace::size() const { return frames_ ? frames_->count : 0; }

QString CallTrace::text() const
{
    QString out;
    for (std::size_t i = 0; i < size(); ++i) {
        void* address = frames_->addresses[i];
        const std::string name = boost::stacktrace::frame(address).name();
        Dl_info info{};
        const bool found = dladdr(address, &info) != 0;
        const QString module = found && info.dli_fname ? QString::fromLocal8Bit(info.dli_fname) : u"?"_s;
        if (!out.isEmpty())
            out += u'\n';
        out += u'#' + QString::number(i) + u' ';
        if (!name.empty() && name.rfind("0x", 0) != 0) {
            out += QString::fromStdString(name) + u" in "_s + module;
        } else {
            const auto offset = found ? quintptr(address) - quintptr(info.dli_fbase) : quintptr(address);
            out += module + u"+0x"_s + QString::number(offset, 16);
        }
    }
    return out;
}

// Past the taking: this constructor and the failure type's own.
TracedError::TracedError() : trace_(CallTrace::here(1)) {}

QString stackOf(std::exception_ptr error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const TracedError& e) {
        return e.stackTrace();
    } catch (...) {
        return {};
    }
}

} // namespace tovra
