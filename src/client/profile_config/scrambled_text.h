#pragma once
// Short texts the program keeps as character codes XORed with one key byte,
// so they do not stand in the binary as they read.
#include <QString>

#include <initializer_list>

namespace tovra {

inline QString unscramble(std::initializer_list<unsigned char> codes, unsigned char key)
{
    QString out;
    out.reserve(qsizetype(codes.size()));
    for (unsigned char c : codes)
        out += QChar(char16_t(c ^ key));
    return out;
}

} // namespace tovra
