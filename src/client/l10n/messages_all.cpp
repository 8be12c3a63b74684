/*
 * Resolves a locale name to a compiled-in catalogue by trying broader and broader forms of the
 * name until one matches exactly. The candidates are built first, then each goes through
 * findExact, and the first hit wins; the catalogues themselves are never changed here.
 */
#include "l10n/messages_all.h"

#include "l10n/catalogues.h"

using namespace Qt::StringLiterals;

namespace tovra::messages_all {

namespace {

// The position of a "-" or "_" at index 2, or else 3; -1 when neither.
qsizetype separatorAt(const QString& name)
{
    // The size check keeps short names in range: "en" has no character at index 2.
    for (qsizetype i : {2, 3}) {
        if (name.size() > i && (name[i] == u'-' || name[i] == u'_'))
            return i;
    }
    return -1;
}

} // namespace

const QStringList& catalogueNames()
{
    static const QStringList names{u"en"_s, u"ja"_s, u"ru"_s,
                                   u"zh_CN"_s, u"zh_TW"_s};
    return names;
}

QString canonicalizedLocale(const QString& name)
{
    if (name == u"C")
        return u"en_ISO"_s;
    if (name.size() <= 4)
        return name;
    const qsizetype at = separatorAt(name);
    if (at < 0)
        return name;
    QString region = name.mid(at + 1);
    // Only a short region is upper-cased; a four-letter part such as "Hans" keeps its case.
    if (region.size() < 4)
        region = region.toUpper();
    return name.left(at) + u'_' + region;
}

QString shortLocale(const QString& name)
{
    const qsizetype at = separatorAt(name);
    if (at >= 0)
        return name.left(at).toLower();
    if (name.size() == 2 || name.size() == 3)
        return name.toLower();
    return name;
}

QStringList localeCandidates(const QString& name)
{
    return {name, canonicalizedLocale(name), shortLocale(name), u"fallback"_s};
}

const MessageLookup* findExact(const QString& name)
{
    if (name == u"en")
        return &messages_en::messages();
    if (name == u"ja")
        return &messages_ja::messages();
    if (name == u"ru")
        return &messages_ru::messages();
    if (name == u"zh_CN" || name == u"zh_TW") // no Traditional Chinese catalogue
        return &messages_zh_CN::messages();
    return nullptr;
}

const MessageLookup* findGeneratedMessagesFor(const QString& name)
{
    // "en_GB" misses twice and then matches as "en"; "de_DE" also misses as "de" and "fallback",
    // so the result is null.
    for (const QString& candidate : localeCandidates(name)) {
        if (const MessageLookup* catalogue = findExact(candidate))
            return catalogue;
    }
    return nullptr;
}

} // namespace tovra::messages_all
