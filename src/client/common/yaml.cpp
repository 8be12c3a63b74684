#include "common/yaml.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace tovra {

namespace {

// Longest key written in the implicit "key: value" form. Readers built on the
// reference parser give up on implicit keys longer than 1,024 characters;
// longer ones are written as explicit "? key" entries.
constexpr std::size_t kMaxImplicitKey = 1000;

// Byte classes for the scanning loops.
enum : unsigned char {
    kPlain = 0,
    kEscape = 1, // '"', '\\', C0 controls, DEL
    kLead = 2,   // first byte of a character that may need escaping (C1, U+2028/9, U+FEFF, U+FFFE/F)
};

constexpr std::array<unsigned char, 256> makeClasses()
{
    std::array<unsigned char, 256> c{};
    for (int i = 0; i < 0x20; ++i)
        c[i] = kEscape;
    c['"'] = kEscape;
    c['\\'] = kEscape;
    c[0x7F] = kEscape;
    c[0xC2] = kLead;
    c[0xE2] = kLead;
    c[0xEF] = kLead;
    return c;
}
constexpr auto kClass = makeClasses();

// The code point of the character starting at s[i] when it must be escaped
// (C1 controls, line and paragraph separators, byte-order mark,
// non-characters), else 0. `length` gets its UTF-8 length.
unsigned specialAt(std::string_view s, std::size_t i, std::size_t& length)
{
    const auto b = [&](std::size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u; };
    switch (b(0)) {
    case 0xC2:
        if (b(1) >= 0x80 && b(1) <= 0x9F) {
            length = 2;
            return b(1);
        }
        break;
    case 0xE2:
        if (b(1) == 0x80 && (b(2) == 0xA8 || b(2) == 0xA9)) {
            length = 3;
            return 0x2000 + (b(2) & 0x3F);
        }
        break;
    case 0xEF:
        if (b(1) == 0xBB && b(2) == 0xBF) {
            length = 3;
            return 0xFEFF;
        }
        if (b(1) == 0xBF && (b(2) == 0xBE || b(2) == 0xBF)) {
            length = 3;
            return 0xFFC0 + (b(2) & 0x3F);
        }
        break;
    default:
        break;
    }
    return 0;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A text that a YAML 1.1 or 1.2 reader resolves to a number.
bool looksNumeric(std::string_view s)
{
    if (!s.empty() && (s[0] == '-' || s[0] == '+'))
        s.remove_prefix(1);
    if (s.empty())
        return false;
    for (auto special : {".inf", ".Inf", ".INF", ".nan", ".NaN", ".NAN"})
        if (s == special)
            return true;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'o' || s[1] == 'b')) {
        const std::string_view digits = s[1] == 'x' ? "0123456789abcdefABCDEF_" : s[1] == 'o' ? "01234567_" : "01_";
        return s.find_first_not_of(digits, 2) == std::string_view::npos;
    }
    // Decimal, with '_' separators, base-60 parts (12:30), a fraction and an
    // exponent.
    std::size_t i = 0;
    bool digit = false;
    while (i < s.size() && (isDigit(s[i]) || s[i] == '_' || (s[i] == ':' && digit))) {
        digit |= isDigit(s[i]);
        ++i;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        // YAML 1.1 lets the fraction hold further dots ("1.2.3" is a number).
        while (i < s.size() && (isDigit(s[i]) || s[i] == '_' || s[i] == '.')) {
            digit |= isDigit(s[i]);
            ++i;
        }
    }
    if (digit && i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        const std::size_t start = i;
        while (i < s.size() && isDigit(s[i]))
            ++i;
        if (i == start)
            return false;
    }
    return digit && i == s.size();
}

// A date or date-time (2001-12-14...), which YAML 1.1 readers resolve.
bool looksLikeTimestamp(std::string_view s)
{
    if (s.size() < 8 || !isDigit(s[0]) || !isDigit(s[1]) || !isDigit(s[2]) || !isDigit(s[3]) || s[4] != '-')
        return false;
    std::size_t i = 5;
    const std::size_t monthStart = i;
    while (i < s.size() && isDigit(s[i]))
        ++i;
    return i > monthStart && i - monthStart <= 2 && i < s.size() && s[i] == '-' && i + 1 < s.size()
           && isDigit(s[i + 1]);
}

// A text that resolves to something other than a text when written plain:
// null, a boolean in any schema's spelling, the merge and value keys, numbers
// and time stamps.
bool resolvesToNonText(std::string_view s)
{
    static constexpr std::string_view words[] = {
        "~",    "null", "Null", "NULL",  "y",     "Y",     "yes", "Yes", "YES", "n",   "N",   "no",  "No", "NO",
        "true", "True", "TRUE", "false", "False", "FALSE", "on",  "On",  "ON",  "off", "Off", "OFF", "<<", "=",
    };
    for (auto w : words)
        if (s == w)
            return true;
    return looksNumeric(s) || looksLikeTimestamp(s);
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Whether the key reads back as exactly itself when written plain.
bool plainKeyIsSafe(std::string_view k)
{
    if (k.empty())
        return false;
    // Indicators, quotes and reserved characters at the start, and white space.
    static constexpr std::string_view leading = "-?:,[]{}#&*!|>'\"%@` \t";
    if (leading.find(k.front()) != std::string_view::npos || isBlank(k.back()) || k.back() == ':')
        return false;
    if (k.starts_with("...")) // document end marker at the start of a line
        return false;
    for (std::size_t i = 0; i < k.size(); ++i) {
        const auto c = static_cast<unsigned char>(k[i]);
        if (kClass[c] == kEscape && c != '"' && c != '\\')
            return false; // control characters, line breaks, tabs
        if (kClass[c] == kLead) {
            std::size_t length = 0;
            if (specialAt(k, i, length))
                return false;
        }
        if (c == ':' && i + 1 < k.size() && isBlank(k[i + 1]))
            return false;
        if (c == '#' && isBlank(k[i - 1])) // i > 0: '#' cannot lead here
            return false;
    }
    return !resolvesToNonText(k);
}

class Writer {
public:
    explicit Writer(std::string& out) : out_(out) {}

    // Writes `v` where the cursor stands; its further lines start at `indent`.
    void value(const Json& v, int indent)
    {
        switch (v.type()) {
        case Json::value_t::object:
            if (v.empty())
                out_ += "{}";
            else
                map(v, indent);
            break;
        case Json::value_t::array:
            if (v.empty())
                out_ += "[]";
            else
                list(v, indent);
            break;
        case Json::value_t::string:
            text(v.get_ref<const std::string&>(), indent);
            break;
        case Json::value_t::boolean:
            out_ += v.get<bool>() ? "true" : "false";
            break;
        case Json::value_t::number_integer:
            integer(v.get<std::int64_t>());
            break;
        case Json::value_t::number_unsigned:
            integer(v.get<std::uint64_t>());
            break;
        case Json::value_t::number_float:
            real(v.get<double>());
            break;
        case Json::value_t::binary:
            bytes(v.get_binary());
            break;
        case Json::value_t::null:
        case Json::value_t::discarded:
            out_ += "null";
            break;
        }
    }

private:
    static bool isNonEmptyCollection(const Json& v) { return (v.is_object() || v.is_array()) && !v.empty(); }

    void newline(int indent)
    {
        out_ += '\n';
        out_.append(std::size_t(indent), ' ');
    }

    void map(const Json& m, int indent)
    {
        bool first = true;
        for (auto it = m.begin(); it != m.end(); ++it) {
            if (!first)
                newline(indent);
            first = false;
            entry(it.key(), it.value(), indent);
        }
    }

    void entry(const std::string& k, const Json& v, int indent)
    {
        const std::size_t start = out_.size();
        key(k);
        if (out_.size() - start > kMaxImplicitKey) {
            out_.insert(start, "? ");
            newline(indent);
        }
        if (isNonEmptyCollection(v)) {
            out_ += ':';
            newline(indent + 2);
        } else {
            out_ += ": ";
        }
        value(v, indent + 2);
    }

    void list(const Json& l, int indent)
    {
        bool first = true;
        for (const auto& item : l) {
            if (!first)
                newline(indent);
            first = false;
            out_ += "- ";
            value(item, indent + 2);
        }
    }

    void key(std::string_view k)
    {
        if (plainKeyIsSafe(k))
            out_ += k;
        else
            quoted(k);
    }

    void text(std::string_view s, int indent)
    {
        if (s.empty()) {
            out_ += "\"\"";
            return;
        }
        if (s.find('\n') != std::string_view::npos && literalIsExact(s))
            literal(s, indent);
        else
            quoted(s);
    }

    // A literal block gives back the text byte for byte only when it has no
    // character that needs an escape, its first line starts with neither a
    // blank nor a line break (the block's indentation is read from it), it
    // ends with at most one line feed (one is kept by "|", none by "|-"), and
    // its last line is not blank (trailing blank lines are dropped).
    static bool literalIsExact(std::string_view s)
    {
        if (isBlank(s.front()) || s.front() == '\n')
            return false;
        if (s.size() >= 2 && s[s.size() - 1] == '\n' && s[s.size() - 2] == '\n')
            return false;
        for (std::size_t i = 0; i < s.size(); ++i) {
            const auto c = static_cast<unsigned char>(s[i]);
            if (kClass[c] == kEscape && c != '\n' && c != '\t' && c != '"' && c != '\\')
                return false;
            if (kClass[c] == kLead) {
                std::size_t length = 0;
                if (specialAt(s, i, length))
                    return false;
            }
        }
        std::string_view body = s.ends_with('\n') ? s.substr(0, s.size() - 1) : s;
        const std::string_view lastLine = body.substr(body.rfind('\n') + 1);
        return lastLine.find_first_not_of(" \t") != std::string_view::npos;
    }

    void literal(std::string_view s, int indent)
    {
        const bool keepFinal = s.back() == '\n';
        out_ += keepFinal ? "|" : "|-";
        if (keepFinal)
            s.remove_suffix(1);
        std::size_t start = 0;
        while (start <= s.size()) {
            std::size_t end = s.find('\n', start);
            if (end == std::string_view::npos)
                end = s.size();
            if (end == start)
                out_ += '\n'; // an empty line needs no indentation
            else {
                newline(indent);
                out_.append(s.data() + start, end - start);
            }
            start = end + 1;
        }
    }

    void quoted(std::string_view s)
    {
        out_ += '"';
        std::size_t run = 0; // start of the bytes not yet copied
        for (std::size_t i = 0; i < s.size();) {
            const auto c = static_cast<unsigned char>(s[i]);
            const auto cls = kClass[c];
            if (cls == kPlain) {
                ++i;
                continue;
            }
            std::size_t length = 1;
            unsigned special = 0;
            if (cls == kLead) {
                special = specialAt(s, i, length);
                if (!special) {
                    ++i;
                    continue;
                }
            }
            out_.append(s.data() + run, i - run);
            if (cls == kLead)
                escapeCodePoint(special);
            else
                escapeByte(c);
            i += length;
            run = i;
        }
        out_.append(s.data() + run, s.size() - run);
        out_ += '"';
    }

    void escapeByte(unsigned char c)
    {
        switch (c) {
        case '"':
            out_ += "\\\"";
            return;
        case '\\':
            out_ += "\\\\";
            return;
        case '\n':
            out_ += "\\n";
            return;
        case '\r':
            out_ += "\\r";
            return;
        case '\t':
            out_ += "\\t";
            return;
        case '\0':
            out_ += "\\0";
            return;
        default:
            escapeCodePoint(c);
            return;
        }
    }

    void escapeCodePoint(unsigned cp)
    {
        static constexpr char hex[] = "0123456789ABCDEF";
        if (cp <= 0xFF) {
            const char e[] = {'\\', 'x', hex[cp >> 4], hex[cp & 0xF]};
            out_.append(e, sizeof e);
        } else {
            const char e[] = {'\\', 'u', hex[cp >> 12], hex[(cp >> 8) & 0xF], hex[(cp >> 4) & 0xF], hex[cp & 0xF]};
            out_.append(e, sizeof e);
        }
    }

    template <class I>
    void integer(I v)
    {
        char buffer[24];
        auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
        out_.append(buffer, r.ptr);
    }

    // The shortest text that reads back as the same double, always with a
    // fraction or exponent so that it stays a floating-point number
    // ("1.0", "1.0e+21"); infinities and NaN in YAML's own spelling.
    void real(double v)
    {
        if (std::isnan(v)) {
            out_ += ".nan";
            return;
        }
        if (std::isinf(v)) {
            out_ += v > 0 ? ".inf" : "-.inf";
            return;
        }
        char buffer[40];
        auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
        const std::string_view t(buffer, std::size_t(r.ptr - buffer));
        const auto e = t.find('e');
        const auto mantissa = t.substr(0, e);
        out_ += mantissa;
        if (mantissa.find('.') == std::string_view::npos)
            out_ += ".0";
        if (e != std::string_view::npos)
            out_ += t.substr(e);
    }

    void bytes(const Json::binary_t& b)
    {
        out_ += '[';
        for (std::size_t i = 0; i < b.size(); ++i) {
            if (i)
                out_ += ", ";
            integer(unsigned(b[i]));
        }
        out_ += ']';
    }

    std::string& out_;
};

// A close upper estimate of the document's size, so the buffer is allocated
// once: texts and keys (with room for quotes), indentation and punctuation.
// It walks the document before the writer does and so also stops one nested
// too deeply, before anything is written; `depth` counts the collections
// around `v`.
std::size_t estimateSize(const Json& v, std::size_t indent, int depth)
{
    if ((v.is_object() || v.is_array()) && depth >= Yaml::kMaxDepth)
        throw YamlDepthError("The document nests deeper than " + std::to_string(Yaml::kMaxDepth) + " levels");
    switch (v.type()) {
    case Json::value_t::object: {
        std::size_t n = 2;
        for (auto it = v.begin(); it != v.end(); ++it)
            n += indent + it.key().size() + 5 + estimateSize(it.value(), indent + 2, depth + 1);
        return n;
    }
    case Json::value_t::array: {
        std::size_t n = 2;
        for (const auto& item : v)
            n += indent + 3 + estimateSize(item, indent + 2, depth + 1);
        return n;
    }
    case Json::value_t::string:
        return v.get_ref<const std::string&>().size() + 2;
    default:
        return 24;
    }
}

} // namespace

void Yaml::encode(const Json& map, std::string& out) const
{
    out.reserve(out.size() + estimateSize(map, 0, 0) + 1);
    Writer(out).value(map, 0);
    out += '\n';
}

std::string Yaml::encode(const Json& map) const
{
    std::string out;
    encode(map, out);
    return out;
}

const Yaml& yaml()
{
    static const Yaml instance;
    return instance;
}

} // namespace tovra
