/*
 * Turns a loosely typed JSON update record into the styled text of the update prompt, and defines
 * the cells that hold the prompt's state. Fields are looked up so that a missing one reads as
 * null, then converted to numbers, dates or text that may be absent. The remaining time feeds the
 * countdown line, and promptSpans assembles the pieces that promptText joins. A field that cannot
 * be read drops its line or leaves an empty text; the conversions report this as none and not as
 * an error.
 */
#include "actions/update_prompt.h"

#include "common/utils.h"

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace tovra {

namespace {

template <class N>
CellDef<N> keptCell(const char* name, typename N::ValueType start)
{
    return CellDef<N>(QString::fromLatin1(name), CellLifetime::kept, [start](CellRef&) { return start; });
}

// The text of a value as the record gives it; none for absent or null.
std::optional<QString> textOf(const Json& value)
{
    if (value.is_null())
        return std::nullopt;
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    // Values other than text are written as JSON: the number 12 gives "12" and true gives "true".
    return QString::fromStdString(value.dump());
}

// A record that is not an object, a missing key and an explicit null look the same to the caller.
// The result refers into the record or to a static null, so it must not outlive the record.
const Json& field(const Json& record, const char* key)
{
    static const Json none;
    if (!record.is_object())
        return none;
    const auto it = record.find(key);
    return it == record.end() ? none : *it;
}

// The integer part of a finite number that fits in 64 bits.
std::optional<qint64> wholePart(double number)
{
    if (!std::isfinite(number))
        return std::nullopt;
    // Cuts towards zero: 2.9 gives 2 and -2.9 gives -2. The range is tested on the cut value
    // before the cast, since converting a double that does not fit is undefined.
    const double cut = std::trunc(number);
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (cut >= 9223372036854775808.0 || cut < -9223372036854775808.0)
        return std::nullopt;
    return static_cast<qint64>(cut);
}

} // namespace

const CellDef<AvailableUpdate>& availableUpdateProvider()
{
    static const CellDef<AvailableUpdate> def = keptCell<AvailableUpdate>("availableUpdateProvider", std::nullopt);
    return def;
}

const CellDef<UpdatePromptVisible>& updatePromptVisibleProvider()
{
    static const CellDef<UpdatePromptVisible> def = keptCell<UpdatePromptVisible>("updatePromptVisibleProvider", false);
    return def;
}

const CellDef<ForceUpdateBlocking>& forceUpdateBlockingProvider()
{
    static const CellDef<ForceUpdateBlocking> def = keptCell<ForceUpdateBlocking>("forceUpdateBlockingProvider", false);
    return def;
}

// Returns the value just stored, as clear does, so the caller need not read the cell again.
bool ForceUpdateBlocking::activate()
{
    set(true);
    return true;
}

bool ForceUpdateBlocking::clear()
{
    set(false);
    return false;
}

namespace update_prompt {

std::optional<qint64> intFrom(const Json& value)
{
    if (value.is_number_integer()) {
        // The JSON library keeps unsigned integers apart from signed ones. Only the unsigned kind
        // can exceed the signed maximum, so it is compared before the cast instead of turning
        // negative.
        if (value.is_number_unsigned()) {
            const auto n = value.get<std::uint64_t>();
            if (n > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
                return std::nullopt;
            return static_cast<qint64>(n);
        }
        return value.get<std::int64_t>();
    }
    if (value.is_number_float())
        return wholePart(value.get<double>());
    // An absent value becomes an empty text and a boolean becomes "true" or "false"; neither
    // parses as a number, so both end as none.
    const QString text = textOf(value).value_or(QString());
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

std::optional<QDateTime> dateFrom(const Json& value)
{
    if (value.is_number()) {
        const std::optional<qint64> n = intFrom(value);
        if (!n)
            return std::nullopt;
        // Seconds up to 100,000,000,000 (the year 5138), milliseconds above.
        constexpr qint64 secondsLimit = 100'000'000'000;
        // Beyond about 100,000,000 days from 1970 there is no date to give.
        constexpr qint64 msLimit = 8'640'000'000'000'000;
        qint64 ms = 0;
        // 1,700,000,000 is taken as seconds and becomes 1,700,000,000,000 ms; 1,700,000,000,000
        // itself is above the limit and is kept as it is.
        if (*n <= secondsLimit) {
            // Checked before multiplying, so a very negative count of seconds cannot overflow. On
            // the positive side the seconds limit already keeps the product at 100,000,000,000,000
            // or below.
            if (*n < -msLimit / 1000)
                return std::nullopt;
            ms = *n * 1000;
        } else {
            ms = *n;
        }
        if (ms > msLimit || ms < -msLimit)
            return std::nullopt;
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
        if (!at.isValid())
            return std::nullopt;
        return at;
    }
    // A number written as text is not tried as an epoch value here; text goes to the ISO parser
    // alone.
    const QString text = textOf(value).value_or(QString()).trimmed();
    QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!at.isValid())
        return std::nullopt;
    return at.toUTC();
}

std::optional<qint64> remainingSeconds(const Json& record)
{
    // Zero and negative values count as an answer too, and mean that the deadline has passed.
    if (const auto seconds = intFrom(field(record, "remaining_seconds")))
        return seconds;
    const Json& forceAt = field(record, "force_at");
    // The fallback depends on force_at being null or absent. A force_at that is present but
    // unreadable gives no deadline, even when force_after is valid.
    const auto deadline = dateFrom(forceAt.is_null() ? field(record, "force_after") : forceAt);
    // The difference is taken from the server's time in the record, so a wrong local clock does
    // not shift the countdown.
    const auto base = dateFrom(field(record, "server_time"));
    if (!deadline || !base)
        return std::nullopt;
    // Whole seconds, cut towards zero.
    return (deadline->toMSecsSinceEpoch() - base->toMSecsSinceEpoch()) / 1000;
}

std::optional<QString> formatUpdateCountdown(const Json& record)
{
    const auto seconds = remainingSeconds(record);
    if (!seconds)
        return std::nullopt;
    if (*seconds <= 0)
        return u"已到强制更新时间，请更新后继续使用。"_s;
    // 93,784 s gives 1 day, 26 % 24 = 2 hours and 1,563 % 60 = 3 minutes. The text shows the two
    // largest units, here the day and the hours, and leaves the minutes out.
    const qint64 days = *seconds / 86'400;
    const qint64 hours = (*seconds / 3'600) % 24;
    const qint64 minutes = (*seconds / 60) % 60;
    if (days > 0)
        return u"距离强制更新还有 %1 天 %2 小时"_s.arg(days).arg(hours);
    if (hours > 0)
        return u"距离强制更新还有 %1 小时 %2 分钟"_s.arg(hours).arg(minutes);
    // Below one minute this reads 0 minutes; the text for a passed deadline appears from zero
    // seconds down.
    return u"距离强制更新还有 %1 分钟"_s.arg(minutes);
}

std::optional<QString> formatForceAfter(const Json& value)
{
    const QString text = textOf(value).value_or(QString()).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!at.isValid())
        return text;
    return at.toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s);
}

QList<platform::TextSpan> promptSpans(const Json& record)
{
    using Style = platform::TextSpan::Style;
    // Only a JSON true forces the update; the text "true" or the number 1 does not.
    const bool forced = field(record, "force_update").is_boolean() && field(record, "force_update").get<bool>();
    const auto current = textOf(field(record, "current_version"));
    const auto minSupported = textOf(field(record, "min_supported"));
    const auto forceAfter = formatForceAfter(field(record, "force_after"));
    const auto countdown = formatUpdateCountdown(record);
    const QStringList items = utils().parseReleaseBody(textOf(field(record, "body")));

    QList<platform::TextSpan> spans;
    spans.append({textOf(field(record, "tag_name")).value_or(QString()) + u" \n"_s, Style::headline});
    QString plain = u"\n"_s;
    if (forced) {
        plain += u"当前版本"_s;
        if (current)
            plain += u" v"_s + *current;
        plain += u"已停止支持，请更新后继续使用。\n\n"_s;
    }
    for (const QString& item : items)
        plain += u"- "_s + item + u" \n"_s;
    // The forced notice and the release items share one unstyled piece. It is added even without
    // either, and then holds just the line break.
    spans.append({plain});
    if (countdown)
        spans.append({u"\n"_s + *countdown + u"\n"_s, Style::emphasis});
    // The date line belongs to optional updates and the minimum version to forced ones, so the two
    // do not appear together.
    if (!forced && forceAfter)
        spans.append({u"强制更新时间："_s + *forceAfter + u"\n"_s, Style::muted});
    if (forced && minSupported)
        spans.append({u"\n最低可用版本：v"_s + *minSupported + u"\n"_s});
    return spans;
}

QString promptText(const Json& record)
{
    QString text;
    for (const platform::TextSpan& span : promptSpans(record))
        text += span.text;
    return text;
}

} // namespace update_prompt

} // namespace tovra
