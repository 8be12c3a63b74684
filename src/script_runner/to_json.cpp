/*
 * Turns an engine value into JSON text in one recursive pass. appendJson sets up a Walk, whose
 * write picks a branch by the value's type and is called again, one level deeper, for the members
 * of arrays and maps. The text goes straight into the caller's string, so a failure leaves what
 * was already appended. Reading members can run script code, so a failed engine read there becomes
 * ScriptThrew. Node count and depth together bound the pass.
 */
#include "to_json.h"

#include <js/Array.h>
#include <js/BigInt.h>
#include <js/CharacterEncoding.h>
#include <js/Date.h>
#include <js/PropertyAndElement.h>
#include <js/String.h>
#include <jsapi.h>
#include <jsfriendapi.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <new>

namespace tovra::script_runner {

namespace {

// A result deeper than any configuration is a cycle or a mistake.
constexpr int maxDepth = 256;
// About a hundred times the nodes of a very large profile; bounds the memory
// a result can take (sparse arrays claim any length).
constexpr std::size_t maxNodes = 20'000'000;

const char* const tooLarge = "The override script returned a value that is too large";
const char* const tooDeep = "The override script returned a value nested too deeply (or holding itself)";

// Whole numbers stay integers, so a port is written as 7890, not 7890.0; a
// number JSON cannot hold (NaN, infinities) is null.
void appendNumber(double d, std::string& out)
{
    // Up to this bound a double holds whole numbers exactly and the cast to int64 loses nothing.
    // The integer branch matters for the spelling too: 100000.0 gives 100000, where the double
    // overload would pick the shorter 1e+05. Negative zero comes out as 0.
    constexpr double exact = 9007199254740992.0; // 2^53
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    // The shortest form of a double takes at most 24 characters, so to_chars cannot run out of
    // room and its error code is not checked.
    char text[32];
    const auto written = std::fabs(d) <= exact && d == std::trunc(d)
                             ? std::to_chars(text, text + sizeof text, static_cast<std::int64_t>(d))
                             : std::to_chars(text, text + sizeof text, d);
    out.append(text, written.ptr);
}

template <class Integer>
void appendInteger(Integer value, std::string& out)
{
    // The longest 64-bit values, signed or unsigned, take 20 characters.
    char text[24];
    out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// A time as Date's own ISO form: "1970-01-01T00:00:00.000Z", six-digit signed
// years outside 0 to 9999.
std::string isoTime(double ms)
{
    // The caller must rule out NaN first, as casting it to an integer is undefined.
    const auto total = static_cast<std::int64_t>(ms);
    std::int64_t days = total / 86'400'000;
    std::int64_t rest = total % 86'400'000;
    // Division truncates toward zero, so times before 1970 need a borrow: -1 ms gives days 0 and
    // rest -1, which become day -1 and 86,399,999, the last millisecond of 1969-12-31.
    if (rest < 0) {
        rest += 86'400'000;
        --days;
    }
    // Days to a civil date (proleptic Gregorian calendar).
    const std::int64_t z = days + 719'468;
    // Here z counts days from 0000-03-01, and 146,097 days make one 400-year era. The adjustment
    // for negative z rounds the division down, which keeps doe within 0 to 146,096. For
    // 1970-01-01, z is 719,468, era 4 and doe 135,080.
    const std::int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
    const std::int64_t doe = z - era * 146'097;
    // Takes out the leap days before dividing by 365; the example gives year 369 of the era and,
    // below, day 306 of that year.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Years start in March here, so the leap day falls at the end and the month lengths follow a
    // pattern of 153 days per five months. Day 306 gives mp 10 and day 1.
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the March-based year, so they belong to the next civil one: 369 +
    // 1600 + 1 = 1970.
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);

    char out[64];
    const int hours = int(rest / 3'600'000), minutes = int(rest / 60'000 % 60), seconds = int(rest / 1000 % 60),
              millis = int(rest % 1000);
    if (year >= 0 && year <= 9999)
        std::snprintf(out, sizeof out, "%04lld-%02lld-%02lldT%02d:%02d:%02d.%03dZ", static_cast<long long>(year),
                      static_cast<long long>(month), static_cast<long long>(day), hours, minutes, seconds, millis);
    else
        std::snprintf(out, sizeof out, "%c%06lld-%02lld-%02lldT%02d:%02d:%02d.%03dZ", year < 0 ? '-' : '+',
                      static_cast<long long>(year < 0 ? -year : year), static_cast<long long>(month),
                      static_cast<long long>(day), hours, minutes, seconds, millis);
    return out;
}

// The string's UTF-8 form into `out`, whose buffer is reused.
void assignUtf8(JSContext* cx, JS::HandleString text, std::string& out)
{
    // A string built by concatenation may be stored in pieces; encoding needs it in one.
    JSLinearString* linear = JS_EnsureLinearString(cx, text);
    if (!linear)
        throw std::bad_alloc();
    out.resize(JS::GetDeflatedUTF8StringLength(linear));
    out.resize(JS::DeflateStringToUTF8Buffer(linear, mozilla::Span<char>(out.data(), out.size())));
}

class Walk {
public:
    Walk(JSContext* cx, std::string& out) : cx_(cx), out_(out) {}

    void write(JS::HandleValue v, int depth)
    {
        // Scalars count as well, and an object reachable by two paths is counted and written
        // twice. Cycles are not detected by identity; they end at the depth check.
        if (++nodes_ > maxNodes)
            throw ValueTypeError{tooLarge};
        if (depth > maxDepth)
            throw ValueTypeError{tooDeep};
        if (v.isBoolean()) {
            out_ += v.toBoolean() ? "true" : "false";
        } else if (v.isInt32()) {
            appendInteger(v.toInt32(), out_);
        } else if (v.isDouble()) {
            appendNumber(v.toDouble(), out_);
        } else if (v.isString()) {
            JS::RootedString s(cx_, v.toString());
            writeString(s);
        } else if (v.isBigInt()) {
            bigInt(v.toBigInt());
        } else if (!v.isObject()) {
            out_ += "null"; // null, undefined, symbols
        } else {
            object(v, depth);
        }
    }

private:
    void object(JS::HandleValue v, int depth)
    {
        JS::RootedObject object(cx_, &v.toObject());
        // Comes before the other object checks, so a function becomes null with its properties
        // unread, and its key stays in the enclosing map.
        if (JS::IsCallable(object)) {
            out_ += "null";
            return;
        }
        bool isDate = false;
        if (!JS::ObjectIsDate(cx_, object, &isDate))
            throw ScriptThrew{};
        if (isDate)
            return date(object);
        bool isArray = false;
        if (!JS::IsArrayObject(cx_, object, &isArray))
            throw ScriptThrew{};
        if (isArray)
            array(object, depth);
        else
            map(object, depth);
    }

    void writeString(JS::HandleString s)
    {
        // One scratch buffer serves keys and values at all depths, because its content is copied
        // to the output before the next string is encoded.
        assignUtf8(cx_, s, scratch_);
        appendJsonString(scratch_, out_);
    }

    void bigInt(JS::BigInt* value)
    {
        // The unsigned attempt covers 2^63 to 2^64 - 1: 9223372036854775808 fails the first test
        // and passes the second, while -9223372036854775809 fails both.
        std::int64_t signedValue = 0;
        std::uint64_t unsignedValue = 0;
        if (JS::BigIntFits(value, &signedValue))
            appendInteger(signedValue, out_);
        else if (JS::BigIntFits(value, &unsignedValue))
            appendInteger(unsignedValue, out_);
        else
            throw ValueTypeError{"The override script returned a BigInt beyond 64 bits"};
    }

    void date(JS::HandleObject object)
    {
        double ms = 0;
        if (!js::DateGetMsecSinceEpoch(cx_, object, &ms))
            throw ScriptThrew{};
        if (std::isfinite(ms))
            appendJsonString(isoTime(ms), out_);
        else
            out_ += "null"; // an invalid date
    }

    void array(JS::HandleObject object, int depth)
    {
        uint32_t length = 0;
        if (!JS::GetArrayLength(cx_, object, &length))
            throw ScriptThrew{};
        // Every element is a node: a longer array cannot fit, so it fails
        // now rather than after walking billions of holes.
        if (length > maxNodes - nodes_)
            throw ValueTypeError{tooLarge};
        out_ += '[';
        JS::RootedValue item(cx_);
        for (uint32_t i = 0; i < length; ++i) {
            // A getter may run here. A hole with nothing inherited reads as undefined, so [1,,2]
            // is written as [1,null,2] and positions are kept.
            if (!JS_GetElement(cx_, object, i, &item))
                throw ScriptThrew{};
            if (i > 0)
                out_ += ',';
            write(item, depth + 1);
        }
        out_ += ']';
    }

    void map(JS::HandleObject object, int depth)
    {
        JS::Rooted<JS::IdVector> ids(cx_, JS::IdVector(cx_));
        if (!JS_Enumerate(cx_, object, &ids))
            throw ScriptThrew{};
        // The subtraction cannot wrap, since write throws as soon as nodes_ exceeds maxNodes.
        if (ids.length() > maxNodes - nodes_)
            throw ValueTypeError{tooLarge};
        out_ += '{';
        JS::RootedValue key(cx_);
        JS::RootedString name(cx_);
        JS::RootedValue item(cx_);
        for (size_t i = 0; i < ids.length(); ++i) {
            // An index key arrives as a number, so it is converted to text to serve as a JSON
            // name.
            if (!JS_IdToValue(cx_, ids[i], &key) || !(name = JS::ToString(cx_, key))
                || !JS_GetPropertyById(cx_, object, ids[i], &item))
                throw ScriptThrew{};
            if (i > 0)
                out_ += ',';
            writeString(name);
            out_ += ':';
            write(item, depth + 1);
        }
        out_ += '}';
    }

    JSContext* cx_;
    std::string& out_;
    std::string scratch_;
    std::size_t nodes_ = 0;
};

} // namespace

std::string utf8(JSContext* cx, JS::HandleString text)
{
    std::string out;
    assignUtf8(cx, text, out);
    return out;
}

void appendJson(JSContext* cx, JS::HandleValue value, std::string& out)
{
    Walk walk(cx, out);
    walk.write(value, 0);
}

void appendJsonString(std::string_view text, std::string& out)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    // Start of the stretch not yet copied. For a"b, the quote at 1 copies a, adds the escape and
    // moves this to 2; the append after the loop copies b.
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and be
        // taken for control characters.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(text.data() + plain, i - plain);
        plain = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        // Just control characters below 0x20 get here, so two hex digits suffice: 0x1f ends in 1f.
        default:
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    out.append(text.data() + plain, text.size() - plain);
    out += '"';
}

} // namespace tovra::script_runner
