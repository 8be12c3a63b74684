#pragma once
// Closed value sets with their text forms, declared once:
//
//   TOVRA_ENUM(Mode, rule, global, direct)
//   TOVRA_ENUM_TEXTS(DnsMode, ("normal", "fake-ip", "redir-host", "hosts"), normal, fakeIp, redirHost, hosts)
//
// declares `enum class` and its table: the value names (for the diagnostic form
// "Mode.rule"), the texts written to JSON, the database and the core, and the
// readers that fail with the messages the record readers promise.
#include <QString>
#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tovra {

// A value that a reader could not take: wrong JSON kind, a text outside an
// enumeration's table, a missing required value.
class JsonReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

template <class E>
struct EnumMeta; // specialised by TOVRA_ENUM

template <class E>
concept TovraEnum = requires
{
    EnumMeta<E>::names;
};

namespace detail {
constexpr std::size_t countNames(std::string_view list)
{
    std::size_t n = list.empty() ? 0 : 1;
    for (char c : list)
        n += c == ',';
    return n;
}

constexpr std::string_view trimName(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\n' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

template <std::size_t N>
constexpr std::array<std::string_view, N> splitNames(std::string_view list)
{
    std::array<std::string_view, N> out{};
    std::size_t i = 0;
    while (i < N) {
        auto comma = list.find(',');
        out[i++] = trimName(list.substr(0, comma));
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
    return out;
}

std::string joinedTexts(const std::string_view* texts, std::size_t n);
} // namespace detail

#define TOVRA_ENUM_TEXTS(Name, Texts, ...)                                                                             \
    enum class Name { __VA_ARGS__ };                                                                                   \
    template <>                                                                                                        \
    struct EnumMeta<Name> {                                                                                            \
        static constexpr std::string_view typeName = #Name;                                                            \
        static constexpr std::size_t size = ::tovra::detail::countNames(#__VA_ARGS__);                                 \
        static constexpr auto names = ::tovra::detail::splitNames<size>(#__VA_ARGS__);                                 \
        static constexpr std::array<std::string_view, size> texts = {Texts};                                           \
    };

#define TOVRA_ENUM(Name, ...)                                                                                          \
    enum class Name { __VA_ARGS__ };                                                                                   \
    template <>                                                                                                        \
    struct EnumMeta<Name> {                                                                                            \
        static constexpr std::string_view typeName = #Name;                                                            \
        static constexpr std::size_t size = ::tovra::detail::countNames(#__VA_ARGS__);                                 \
        static constexpr auto names = ::tovra::detail::splitNames<size>(#__VA_ARGS__);                                 \
        static constexpr auto texts = names;                                                                           \
    };

#define TOVRA_TEXTS(...) __VA_ARGS__

// All values in declaration order.
template <TovraEnum E>
constexpr auto enumValues()
{
    std::array<E, EnumMeta<E>::size> out{};
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<E>(i);
    return out;
}

// The text written to JSON, the database and the core.
template <TovraEnum E>
constexpr std::string_view enumText(E v)
{
    return EnumMeta<E>::texts[static_cast<std::size_t>(v)];
}

template <TovraEnum E>
QString enumQText(E v)
{
    auto t = enumText(v);
    return QString::fromUtf8(t.data(), qsizetype(t.size()));
}

// The value's own name, as code spells it ("fakeIp").
template <TovraEnum E>
constexpr std::string_view enumName(E v)
{
    return EnumMeta<E>::names[static_cast<std::size_t>(v)];
}

// The diagnostic form "DnsMode.fakeIp".
template <TovraEnum E>
QString enumDiagnostic(E v)
{
    auto type = EnumMeta<E>::typeName;
    auto name = enumName(v);
    return QString::fromUtf8(type.data(), qsizetype(type.size())) + u'.'
           + QString::fromUtf8(name.data(), qsizetype(name.size()));
}

template <TovraEnum E>
constexpr std::optional<E> enumTryFromText(std::string_view text)
{
    for (std::size_t i = 0; i < EnumMeta<E>::size; ++i)
        if (EnumMeta<E>::texts[i] == text)
            return static_cast<E>(i);
    return std::nullopt;
}

template <TovraEnum E>
std::optional<E> enumTryFromText(const QString& text)
{
    return enumTryFromText<E>(std::string_view(text.toStdString()));
}

template <TovraEnum E>
std::optional<E> enumTryFromName(std::string_view name)
{
    for (std::size_t i = 0; i < EnumMeta<E>::size; ++i)
        if (EnumMeta<E>::names[i] == name)
            return static_cast<E>(i);
    return std::nullopt;
}

// Strict reading of a text form: "`x` is not one of the supported values: a, b".
template <TovraEnum E>
E enumFromText(std::string_view text)
{
    if (auto v = enumTryFromText<E>(text))
        return *v;
    throw JsonReadError("`" + std::string(text) + "` is not one of the supported values: "
                        + detail::joinedTexts(EnumMeta<E>::texts.data(), EnumMeta<E>::size));
}

template <TovraEnum E>
E enumFromText(const QString& text)
{
    return enumFromText<E>(std::string_view(text.toStdString()));
}

template <TovraEnum E>
E enumFromText(const char* text)
{
    return enumFromText<E>(std::string_view(text));
}

template <TovraEnum E>
std::optional<E> enumTryFromText(const char* text)
{
    return enumTryFromText<E>(std::string_view(text));
}

// The failure of a required enumeration that is missing.
template <TovraEnum E>
[[noreturn]] void enumMissing()
{
    throw JsonReadError("A value must be provided. Supported values: "
                        + detail::joinedTexts(EnumMeta<E>::texts.data(), EnumMeta<E>::size));
}

} // namespace tovra
