#include "common/traced_error.h"

// Return addresses by the unwinder, names by the dynamic linker's look-up
// and, for the executable's own functions, which it does not export, by the
// executable's symbol table: none of it starts a process or reads debug
// information.
#include <boost/stacktrace/frame.hpp>
#include <boost/stacktrace/safe_dump_to.hpp>

#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace tovra {

namespace {
// Deeper calls than this are cut: the innermost frames say where it failed.
constexpr std::size_t maxFrames = 48;

// The symbol table of the running executable, mapped when the first trace
// is read and kept for the run: a read page of it can be dropped and read
// again, and an unmap would stop every core the process runs on. A trace's
// look-up walks the table once for all its frames; a trace is read only when
// a failure is shown or logged.
class ExecutableSymbols {
public:
    static const ExecutableSymbols& get()
    {
        static const ExecutableSymbols symbols;
        return symbols;
    }

    // The functions holding the `offsets` (addresses less the executable's
    // load bias), demangled, in their order; empty where the table has none
    // or there is no table.
    std::vector<std::string> functionsAt(const std::vector<quintptr>& offsets) const
    {
        std::vector<std::string> names(offsets.size());
        std::vector<std::size_t> order(offsets.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return offsets[a] < offsets[b]; });
        for (std::size_t i = 0; i < symbolCount_; ++i) {
            Elf64_Sym symbol;
            std::memcpy(&symbol, symbols_ + i * sizeof(Elf64_Sym), sizeof symbol);
            if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_shndx == SHN_UNDEF || symbol.st_size == 0
                || symbol.st_name >= namesSize_)
                continue;
            auto at = std::lower_bound(order.begin(), order.end(), symbol.st_value,
                                       [&](std::size_t frame, quintptr value) { return offsets[frame] < value; });
            for (; at != order.end() && offsets[*at] - symbol.st_value < symbol.st_size; ++at)
                if (names[*at].empty())
                    names[*at] = nameAt(symbol.st_name);
        }
        return names;
    }

private:
    ExecutableSymbols()
    {
        const int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && st.st_size > 0) {
            void* mapped = ::mmap(nullptr, std::size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (mapped != MAP_FAILED)
                find(static_cast<const char*>(mapped), std::size_t(st.st_size));
        }
        ::close(fd);
    }

    // The file is read as bytes with every offset checked against its size:
    // a damaged or foreign file leaves the table empty.
    void find(const char* file, std::size_t size)
    {
        auto within = [size](std::uint64_t offset, std::uint64_t length) {
            return offset <= size && length <= size - offset;
        };
        Elf64_Ehdr header;
        if (size < sizeof header)
            return;
        std::memcpy(&header, file, sizeof header);
        if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64
            || header.e_shentsize != sizeof(Elf64_Shdr)
            || !within(header.e_shoff, std::uint64_t(header.e_shnum) * sizeof(Elf64_Shdr)))
            return;
        auto section = [&](std::size_t index) {
            Elf64_Shdr s;
            std::memcpy(&s, file + header.e_shoff + index * sizeof s, sizeof s);
            return s;
        };
        for (std::size_t i = 0; i < header.e_shnum; ++i) {
            const Elf64_Shdr table = section(i);
            if (table.sh_type != SHT_SYMTAB || table.sh_link >= header.e_shnum || !within(table.sh_offset, table.sh_size))
                continue;
            const Elf64_Shdr strings = section(table.sh_link);
            if (strings.sh_type != SHT_STRTAB || !within(strings.sh_offset, strings.sh_size))
                return;
            symbols_ = file + table.sh_offset;
            symbolCount_ = table.sh_size / sizeof(Elf64_Sym);
            names_ = file + strings.sh_offset;
            namesSize_ = strings.sh_size;
            return;
        }
    }

    // The name at `offset` of the string table, demangled; empty when it
    // does not end inside the table.
    std::string nameAt(std::size_t offset) const
    {
        const char* name = names_ + offset;
        const std::size_t length = strnlen(name, namesSize_ - offset);
        if (length == namesSize_ - offset)
            return {};
        int status = 0;
        char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
        if (status != 0 || !readable)
            return std::string(name, length);
        std::string out(readable);
        std::free(readable);
        return out;
    }

    const char* symbols_ = nullptr;
    std::size_t symbolCount_ = 0;
    const char* names_ = nullptr;
    std::size_t namesSize_ = 0;
};

// Where `address` lies in the executable, as the symbol table counts it;
// none for an address outside it (a library's, whose exported names the
// dynamic linker knows).
std::optional<quintptr> executableOffset(void* address)
{
    Dl_info info{};
    link_map* module = nullptr;
    if (dladdr1(address, &info, reinterpret_cast<void**>(&module), RTLD_DL_LINKMAP) == 0 || !module
        || (module->l_name && module->l_name[0] != '\0'))
        return std::nullopt;
    // A return address may lie just past its function, when the call was the
    // function's last instruction: the call itself is one byte before it.
    return quintptr(address) - 1 - quintptr(module->l_addr);
}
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
    std::vector<std::string> names(size());
    // The frames the dynamic linker cannot name, looked up together.
    std::vector<std::size_t> unnamed;
    std::vector<quintptr> offsets;
    for (std::size_t i = 0; i < size(); ++i) {
        names[i] = boost::stacktrace::frame(frames_->addresses[i]).name();
        if (!names[i].empty() && names[i].rfind("0x", 0) != 0)
            continue;
        names[i].clear();
        if (const std::optional<quintptr> offset = executableOffset(frames_->addresses[i])) {
            unnamed.push_back(i);
            offsets.push_back(*offset);
        }
    }
    if (!offsets.empty()) {
        std::vector<std::string> found = ExecutableSymbols::get().functionsAt(offsets);
        for (std::size_t j = 0; j < unnamed.size(); ++j)
            names[unnamed[j]] = std::move(found[j]);
    }

    QString out;
    for (std::size_t i = 0; i < size(); ++i) {
        void* address = frames_->addresses[i];
        Dl_info info{};
        const bool found = dladdr(address, &info) != 0;
        const QString module = found && info.dli_fname ? QString::fromLocal8Bit(info.dli_fname) : u"?"_s;
        if (!out.isEmpty())
            out += u'\n';
        out += u'#' + QString::number(i) + u' ';
        if (!names[i].empty()) {
            out += QString::fromStdString(names[i]) + u" in "_s + module;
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
