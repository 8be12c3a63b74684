/*
 * Maps enum values to and from the spellings used in configuration lines and JSON, and picks a
 * view mode from a width. Unknown group types and result codes throw JsonReadError, whereas an
 * unknown rule kind yields an empty optional, so callers handle the two differently.
 */
#include "enum/enum.h"

#include <QStringList>

namespace tovra {

GroupType parseGroupType(const QString& text)
{
    const QString t = text.toLower();
    if (t == u"url-test" || t == u"urltest")
        return GroupType::URLTest;
    if (t == u"select" || t == u"selector")
        return GroupType::Selector;
    if (t == u"fallback")
        return GroupType::Fallback;
    if (t == u"load-balance" || t == u"loadbalance")
        return GroupType::LoadBalance;
    if (t == u"relay")
        return GroupType::Relay;
    throw JsonReadError("Unknown proxy group type: " + text.toStdString());
}

const QStringList& groupTypeValueList()
{
    static const QStringList names = [] {
        QStringList out;
        // The size is passed along with the data, so the name need not be null-terminated.
        for (auto v : enumValues<GroupType>())
            out.append(QString::fromLatin1(enumName(v).data(), qsizetype(enumName(v).size())));
        return out;
    }();
    return names;
}

bool isComputedSelected(GroupType type) { return type == GroupType::URLTest || type == GroupType::Fallback; }

QString ruleActionConfigText(RuleAction action) { return enumQText(action).replace(u'_', u'-'); }

std::optional<RuleAction> ruleActionFromConfigText(const QString& text)
{
    // A rule line spells kinds with hyphens only; "DOMAIN_SUFFIX" is not one.
    if (text.contains(u'_'))
        return std::nullopt;
    QString name = text;
    // The replacement works in place, hence the copy: "IP-CIDR" becomes "IP_CIDR" and is then
    // looked up by enum name.
    return enumTryFromText<RuleAction>(name.replace(u'-', u'_'));
}

bool hasParams(RuleAction action)
{
    switch (action) {
    case RuleAction::GEOIP:
    case RuleAction::IP_ASN:
    case RuleAction::SRC_IP_ASN:
    case RuleAction::IP_CIDR:
    case RuleAction::IP_CIDR6:
    case RuleAction::IP_SUFFIX:
    case RuleAction::RULE_SET:
        return true;
    default:
        return false;
    }
}

int resultTypeCode(ResultType type) { return type == ResultType::success ? 0 : -1; }

ResultType JsonCodec<ResultType>::read(const Json& j)
{
    // A string such as "0" is turned away here, although the enum's own text form is exactly that.
    if (!j.is_number())
        throw JsonReadError("Expected the number 0 or -1, got " + j.dump());
    const auto code = JsonCodec<std::int64_t>::read(j);
    if (code == 0)
        return ResultType::success;
    if (code == -1)
        return ResultType::error;
    throw JsonReadError("`" + std::to_string(code) + "` is not one of the supported values: 0, -1");
}

ViewMode viewModeForWidth(double width)
{
    // Both bounds are inclusive: 600 is still mobile, 601 and 840 are laptop, 841 is desktop.
    if (width <= 600)
        return ViewMode::mobile;
    if (width <= 840)
        return ViewMode::laptop;
    return ViewMode::desktop;
}

} // namespace tovra
