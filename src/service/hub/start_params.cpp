/*
 * Parses the body of a start request by recursive descent over its bytes, giving either both
 * strings or one line of fault text. read_start_params runs Reader::read, which picks the object
 * or the array form, and the helpers below it advance the shared pos_. Bad input throws a Fault
 * that ends the whole parse, and position() then turns pos_ into a line and column, so where pos_
 * stands at a throw is part of the result.
 */
#include "hub/start_params.h"

#include <optional>

namespace tovra::helper {
namespace {

// Counts the outer object or array too: level 128 is accepted and level 129 refused. skip_value
// recurses once per level, so this also bounds the stack that a deeply nested body can use.
constexpr int MAX_DEPTH = 128;
constexpr std::string_view STRUCT_NAME = "struct StartParams";

struct Fault {
    std::string what;
};

// A strict reader for the one JSON body the helper accepts. It keeps its
// position so every fault says where it happened, and never allocates more
// than the strings it returns.
class Reader {
public:
    explicit Reader(std::string_view text) : s_(text) {}

    StartParams read()
    {
        skip_ws();
        StartParams params;
        const int c = peek();
        if (c < 0)
            fail("EOF while parsing a value");
        if (c == '{')
            read_object(params);
        else if (c == '[')
            read_array(params);
        else
            fail("invalid type: " + describe_value(0) + ", expected " + std::string(STRUCT_NAME));
        skip_ws();
        // Only whitespace may follow the one value. The extra step makes the column count the
        // offending byte: an x right after a 22-byte object is reported at column 23.
        if (pos_ < s_.size()) {
            ++pos_;
            fail("trailing characters");
        }
        return params;
    }

    // The column is the number of bytes, not characters, consumed on the current line. For
    // {"path":1} the number has already been read when the fault is thrown, so pos_ is 9 and the
    // text ends in column 9. Right after a newline the column is 0.
    std::string position() const
    {
        std::size_t line = 1;
        std::size_t line_start = 0;
        for (std::size_t i = 0; i < pos_ && i < s_.size(); ++i) {
            if (s_[i] == '\n') {
                ++line;
                line_start = i + 1;
            }
        }
        return " at line " + std::to_string(line) + " column " + std::to_string(pos_ - line_start);
    }

private:
    // Callers rely on this never returning; read_string_member, for one, has no return statement
    // after it.
    [[noreturn]] void fail(std::string what) { throw Fault{std::move(what)}; }

    // The cast keeps bytes from 0x80 up positive, so -1 can mean only the end of the input. peek()
    // leaves pos_ alone; next() consumes a byte, except at the end.
    int peek() const { return pos_ < s_.size() ? static_cast<unsigned char>(s_[pos_]) : -1; }
    int next() { return pos_ < s_.size() ? static_cast<unsigned char>(s_[pos_++]) : -1; }

    void skip_ws()
    {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
            ++pos_;
    }

    // skip_value passes its own copy of depth, so leaving a container needs no matching decrement
    // and sibling containers do not add up.
    void enter(int& depth)
    {
        if (++depth > MAX_DEPTH)
            fail("recursion limit exceeded");
    }

    void read_object(StartParams& params)
    {
        int depth = 0;
        enter(depth);
        ++pos_;
        // Optionals tell a missing member from an empty string, which is accepted, and reveal a
        // repeated one.
        std::optional<std::string> path;
        std::optional<std::string> arg;
        skip_ws();
        if (peek() == '}') {
            ++pos_;
        } else {
            for (;;) {
                skip_ws();
                const int c = peek();
                if (c < 0)
                    fail("EOF while parsing an object");
                if (c != '"') {
                    ++pos_;
                    fail(c == '}' ? "trailing comma" : "key must be a string");
                }
                const std::string key = read_string();
                skip_ws();
                const int colon = next();
                if (colon < 0)
                    fail("EOF while parsing an object");
                if (colon != ':')
                    fail("expected `:`");
                skip_ws();
                // Keys are compared after their escapes are decoded, so an escaped spelling of
                // path matches too. A repeated path or arg fails before its second value is read;
                // repeats among other members are not checked.
                if (key == "path" || key == "arg") {
                    auto& slot = key == "path" ? path : arg;
                    if (slot)
                        fail("duplicate field `" + key + "`");
                    slot = read_string_member(depth);
                } else {
                    skip_value(depth);
                }
                skip_ws();
                const int sep = next();
                if (sep == ',')
                    continue;
                if (sep == '}')
                    break;
                if (sep < 0)
                    fail("EOF while parsing an object");
                fail("expected `,` or `}`");
            }
        }
        if (!path)
            fail("missing field `path`");
        if (!arg)
            fail("missing field `arg`");
        params.path = std::move(*path);
        params.arg = std::move(*arg);
    }

    void read_array(StartParams& params)
    {
        int depth = 0;
        enter(depth);
        ++pos_;
        std::string* fields[] = {&params.path, &params.arg};
        // A closing bracket after one string, with or without a comma before it, gives invalid
        // length 1, and an empty array gives invalid length 0. A comma after the second string
        // fails at once, whatever follows it.
        for (std::size_t i = 0; i < 2; ++i) {
            skip_ws();
            if (peek() == ']') {
                ++pos_;
                fail("invalid length " + std::to_string(i) + ", expected " + std::string(STRUCT_NAME)
                     + " with 2 elements");
            }
            *fields[i] = read_string_member(depth);
            skip_ws();
            const int sep = next();
            if (sep == ']') {
                if (i == 0)
                    fail("invalid length 1, expected " + std::string(STRUCT_NAME) + " with 2 elements");
                return;
            }
            if (sep < 0)
                fail("EOF while parsing a list");
            if (sep != ',')
                fail("expected `,` or `]`");
            if (i == 1)
                fail("trailing characters");
        }
    }

    std::string read_string_member(int depth)
    {
        if (peek() == '"')
            return read_string();
        // describe_value consumes the wrong value, so the column lies just past it, and a value
        // that is itself malformed raises its own fault instead.
        fail("invalid type: " + describe_value(depth) + ", expected a string");
    }

    // Reads any value and names its kind the way the faults above do.
    std::string describe_value(int depth)
    {
        const int c = peek();
        if (c == '{') {
            skip_value(depth);
            return "map";
        }
        if (c == '[') {
            skip_value(depth);
            return "sequence";
        }
        if (c == '"')
            return "string \"" + read_string() + "\"";
        if (c == 't' || c == 'f') {
            const bool value = c == 't';
            read_literal(value ? "true" : "false");
            return value ? "boolean `true`" : "boolean `false`";
        }
        if (c == 'n') {
            read_literal("null");
            return "null";
        }
        // The number is quoted as spelled in the body, so 1.50 keeps its last zero.
        const std::size_t start = pos_;
        const bool is_float = read_number();
        return std::string(is_float ? "floating point `" : "integer `") + std::string(s_.substr(start, pos_ - start))
               + "`";
    }

    void skip_value(int depth)
    {
        const int c = peek();
        if (c < 0)
            fail("EOF while parsing a value");
        if (c == '"') {
            read_string();
        } else if (c == '{' || c == '[') {
            enter(depth);
            const char close = c == '{' ? '}' : ']';
            ++pos_;
            skip_ws();
            if (peek() == close) {
                ++pos_;
                return;
            }
            for (;;) {
                skip_ws();
                if (close == '}') {
                    const int k = peek();
                    if (k < 0)
                        fail("EOF while parsing an object");
                    if (k != '"') {
                        ++pos_;
                        fail(k == '}' ? "trailing comma" : "key must be a string");
                    }
                    read_string();
                    skip_ws();
                    const int colon = next();
                    if (colon < 0)
                        fail("EOF while parsing an object");
                    if (colon != ':')
                        fail("expected `:`");
                    skip_ws();
                } else if (peek() == ']') {
                    // Only reachable after a comma, since an empty array returned before the loop.
                    ++pos_;
                    fail("trailing comma");
                }
                skip_value(depth);
                skip_ws();
                const int sep = next();
                if (sep == ',')
                    continue;
                if (sep == close)
                    return;
                if (sep < 0)
                    fail(close == '}' ? "EOF while parsing an object" : "EOF while parsing a list");
                fail(close == '}' ? "expected `,` or `}`" : "expected `,` or `]`");
            }
        } else if (c == 't') {
            read_literal("true");
        } else if (c == 'f') {
            read_literal("false");
        } else if (c == 'n') {
            read_literal("null");
        } else {
            read_number();
        }
    }

    // The first letter, already seen with peek(), is checked again here. What follows the word is
    // left to the caller: in a skipped member, the x of truex fails where a separator is expected.
    void read_literal(std::string_view word)
    {
        for (char expected : word) {
            const int c = next();
            if (c < 0)
                fail("EOF while parsing a value");
            if (c != static_cast<unsigned char>(expected))
                fail("expected ident");
        }
    }

    bool is_digit() const { return pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9'; }

    // Needs at least one digit: "1." at the end of the body is an EOF fault, while "-x" is an
    // invalid number.
    void digits()
    {
        if (!is_digit()) {
            if (pos_ >= s_.size())
                fail("EOF while parsing a value");
            ++pos_;
            fail("invalid number");
        }
        while (is_digit())
            ++pos_;
    }

    // Gives true for a number with a fraction or an exponent.
    bool read_number()
    {
        const int first = peek();
        if (first != '-' && (first < '0' || first > '9')) {
            ++pos_;
            fail("expected value");
        }
        if (first == '-')
            ++pos_;
        // A leading zero ends the integer part. In a skipped member, 01 yields the 0 and then
        // fails on the 1, where a separator is expected.
        if (peek() == '0')
            ++pos_;
        else
            digits();
        bool is_float = false;
        if (peek() == '.') {
            ++pos_;
            digits();
            is_float = true;
        }
        if (peek() == 'e' || peek() == 'E') {
            ++pos_;
            if (peek() == '+' || peek() == '-')
                ++pos_;
            digits();
            is_float = true;
        }
        return is_float;
    }

    // Shifts in four bits per digit, high digit first, so 00e9 gives 0xE9. The result may be half
    // of a surrogate pair, which read_string sorts out.
    unsigned hex4()
    {
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            const int c = next();
            if (c < 0)
                fail("EOF while parsing a string");
            value <<= 4;
            if (c >= '0' && c <= '9')
                value |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                value |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                value |= static_cast<unsigned>(c - 'A' + 10);
            else
                fail("invalid escape");
        }
        return value;
    }

    // Expects a code point up to 0x10FFFF that is no surrogate; both callers check this first. The
    // lead byte tells the length and each later byte carries six bits: 0xE9 becomes 0xC3 0xA9.
    static void append_utf8(std::string& out, unsigned cp)
    {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }

    // Copies one raw UTF-8 sequence that starts with `lead`, refusing overlong
    // forms, surrogates and code points past U+10FFFF.
    void copy_utf8(std::string& out, unsigned lead)
    {
        int extra = 0;
        unsigned cp = 0;
        unsigned min = 0;
        // Leads 0xC0 and 0xC1 could only start overlong forms, and those above 0xF4 only code
        // points past the limit, so they are refused here, as is a stray continuation byte.
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1, cp = lead & 0x1F, min = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2, cp = lead & 0x0F, min = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3, cp = lead & 0x07, min = 0x10000;
        } else {
            fail("invalid unicode code point");
        }
        for (int i = 0; i < extra; ++i) {
            const int c = next();
            if (c < 0)
                fail("EOF while parsing a string");
            if ((c & 0xC0) != 0x80)
                fail("invalid unicode code point");
            cp = (cp << 6) | (static_cast<unsigned>(c) & 0x3F);
        }
        // min is the smallest code point that needs this length. E0 80 80 decodes to 0, below
        // 0x800, and is refused as overlong; ED A0 80 decodes to 0xD800, a surrogate.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            fail("invalid unicode code point");
        append_utf8(out, cp);
    }

    // Precondition: pos_ is on the opening quote, which is stepped over unchecked. Returns the
    // decoded text with pos_ just past the closing quote.
    std::string read_string()
    {
        ++pos_;
        std::string out;
        for (;;) {
            const int c = next();
            if (c < 0)
                fail("EOF while parsing a string");
            if (c == '"')
                return out;
            if (c < 0x20)
                fail("control character (\\u0000-\\u001F) found while parsing a string");
            if (c >= 0x80) {
                copy_utf8(out, static_cast<unsigned>(c));
                continue;
            }
            if (c != '\\') {
                out.push_back(static_cast<char>(c));
                continue;
            }
            const int e = next();
            // The input may end right after the backslash; next() then gives -1, which has its own
            // case so that it is not reported as a bad escape.
            switch (e) {
            case '"':
                out.push_back('"');
                break;
            case '\\':
                out.push_back('\\');
                break;
            case '/':
                out.push_back('/');
                break;
            case 'b':
                out.push_back('\b');
                break;
            case 'f':
                out.push_back('\f');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'u': {
                unsigned cp = hex4();
                if (cp >= 0xDC00 && cp <= 0xDFFF)
                    fail("lone leading surrogate in hex escape");
                // A high half must be followed at once by a second escape holding a low half. For
                // D83D and DE00 the halves contribute 0xF400 and 0x200, so cp becomes 0x10000 +
                // 0xF400 + 0x200 = 0x1F600. Encoding the halves separately would yield invalid
                // UTF-8.
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (next() != '\\' || next() != 'u')
                        fail("unexpected end of hex escape");
                    const unsigned low = hex4();
                    if (low < 0xDC00 || low > 0xDFFF)
                        fail("lone leading surrogate in hex escape");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                append_utf8(out, cp);
                break;
            }
            case -1:
                fail("EOF while parsing a string");
            default:
                fail("invalid escape");
            }
        }
    }

    std::string_view s_;
    std::size_t pos_ = 0;
};

} // namespace

std::variant<StartParams, std::string> read_start_params(std::string_view body)
{
    // Declared outside the try block so that its position survives the throw. Only Fault becomes a
    // result; other exceptions, such as std::bad_alloc, pass through to the caller.
    Reader reader(body);
    try {
        return reader.read();
    } catch (const Fault& fault) {
        return fault.what + reader.position();
    }
}

} // namespace tovra::helper
