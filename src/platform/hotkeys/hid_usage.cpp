#include "platform/hotkeys/hid_usage.h"

#include <array>

namespace tovra::platform {

namespace {
constexpr quint32 keyboardPage = 0x0007;

// Keyboard-page usages 0x00..0x81 in order, then the modifier keys
// 0xE0..0xE7; 0 where the usage names no key.
constexpr std::array<quint16, 0x82> mainKeys{
    0,   0,   0,   0,   30,  48,  46,  32,  18,  33,  34,  35,  23,  36,  37,  38,  // 0x00 .. 0x0F: a .. l
    50,  49,  24,  25,  16,  19,  31,  20,  22,  47,  17,  45,  21,  44,  2,   3,   // 0x10 .. 0x1F: m .. z, 1, 2
    4,   5,   6,   7,   8,   9,   10,  11,  28,  1,   14,  15,  57,  12,  13,  26,  // 0x20 .. 0x2F: 3 .. 0, Enter ..
    27,  43,  43,  39,  40,  41,  51,  52,  53,  58,  59,  60,  61,  62,  63,  64,  // 0x30 .. 0x3F: ] .. F6
    65,  66,  67,  68,  87,  88,  99,  70,  119, 110, 102, 104, 111, 107, 109, 106, // 0x40 .. 0x4F: F7 .. Right
    105, 108, 103, 69,  98,  55,  74,  78,  96,  79,  80,  81,  75,  76,  77,  71,  // 0x50 .. 0x5F: Left .. KP7
    72,  73,  82,  83,  86,  127, 116, 117, 183, 184, 185, 186, 187, 188, 189, 190, // 0x60 .. 0x6F: KP8 .. F20
    191, 192, 193, 194, 134, 138, 130, 132, 128, 129, 131, 137, 133, 135, 136, 113, // 0x70 .. 0x7F: F21 .. Mute
    115, 114,                                                                       // 0x80 .. 0x81: volume
};
constexpr std::array<quint16, 8> modifierKeys{29, 42, 56, 125, 97, 54, 100, 126}; // 0xE0 .. 0xE7
} // namespace

std::optional<quint16> evdevCodeForHidUsage(quint32 usage)
{
    if ((usage >> 16) != keyboardPage)
        return std::nullopt;
    const quint32 id = usage & 0xFFFF;
    quint16 code = 0;
    if (id < mainKeys.size())
        code = mainKeys[id];
    else if (id >= 0xE0 && id <= 0xE7)
        code = modifierKeys[id - 0xE0];
    if (code == 0)
        return std::nullopt;
    return code;
}

std::optional<quint8> x11KeycodeForHidUsage(quint32 usage)
{
    const auto code = evdevCodeForHidUsage(usage);
    // X keycodes are 8 .. 255.
    if (!code || *code + 8 > 255)
        return std::nullopt;
    return quint8(*code + 8);
}

} // namespace tovra::platform
