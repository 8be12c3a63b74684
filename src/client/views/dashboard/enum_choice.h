#pragma once
// Enumerations offered to QML as choices by their texts ("rule", "gvisor").
#include "common/enum_meta.h"

#include <QStringList>
#include <QVariant>

#include <optional>

namespace tovra {

// The texts of every value, in declaration order.
template <TovraEnum E>
QStringList enumChoices()
{
    QStringList texts;
    for (E value : enumValues<E>())
        texts.append(enumQText(value));
    return texts;
}

// The value whose text QML handed in; none for anything else (undefined, a
// number, a text of another case).
template <TovraEnum E>
std::optional<E> enumFromChoice(const QVariant& choice)
{
    if (choice.typeId() != QMetaType::QString)
        return std::nullopt;
    const QByteArray text = choice.toString().toUtf8();
    return enumTryFromText<E>(std::string_view(text.constData(), std::size_t(text.size())));
}

} // namespace tovra
