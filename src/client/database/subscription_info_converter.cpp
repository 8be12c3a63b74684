/*
 * Stores subscription info as JSON text and reads it back; an absent value maps to absent text in
 * both directions.
 */
#include "database/profiles_table.h"

namespace tovra {

std::optional<QString> SubscriptionInfoConverter::toSql(const std::optional<SubscriptionInfo>& info)
{
    if (!info)
        return std::nullopt;
    return QString::fromStdString(toJson(*info).dump());
}

std::optional<SubscriptionInfo> SubscriptionInfoConverter::fromSql(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    // Only JsonReadError is turned into SqlReadException; anything else thrown here passes through
    // unchanged.
    try {
        return fromJsonText<SubscriptionInfo>(text->toUtf8());
    } catch (const JsonReadError& e) {
        throw SqlReadException(std::string("Stored subscription info does not read: ") + e.what());
    }
}

} // namespace tovra
