#pragma once
// A table of texts of the branded screens: each row is a Simplified Chinese
// source text with its English and Traditional Chinese forms.

#include <QString>
#include <QStringView>

#include <optional>
#include <span>

namespace tovra::pages::brand {

struct TovraTextRow {
    QStringView source;
    QStringView english;
    QStringView traditional;
};

// The row whose source is exactly the text; none when there is none.
inline const TovraTextRow* findTovraTextRow(std::span<const TovraTextRow> rows, QStringView text)
{
    for (const TovraTextRow& row : rows) {
        if (row.source == text)
            return &row;
    }
    return nullptr;
}

// English wins over Traditional Chinese; with neither, the source as it is.
inline QStringView tovraTextForm(const TovraTextRow& row, bool english, bool traditional)
{
    return english ? row.english : traditional ? row.traditional : row.source;
}

} // namespace tovra::pages::brand
