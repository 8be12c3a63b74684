/*
 * Finds the catalogue for a locale name and reads messages from it, with the caller's English text
 * as the fallback. Catalogues must be registered by initializeMessages before a lookup can see
 * them; the lookup then remembers its last result until the locale or the registrations change.
 */
#include "l10n/message_facility.h"

#include "l10n/messages_all.h"

namespace tovra {

bool MessageFacility::initializeMessages(const QString& name)
{
    const QStringList& known = messages_all::catalogueNames();
    QString catalogueName;
    // The first candidate with a catalogue wins, so the order of localeCandidates sets the
    // priority.
    for (const QString& candidate : messages_all::localeCandidates(name)) {
        if (known.contains(candidate)) {
            catalogueName = candidate;
            break;
        }
    }
    if (catalogueName.isEmpty())
        return false;
    if (!registered(catalogueName)) {
        const QString canonical = messages_all::canonicalizedLocale(catalogueName);
        if (const MessageLookup* catalogue = messages_all::findGeneratedMessagesFor(canonical)) {
            add(catalogueName, catalogue);
            // Registered under both spellings, so a lookup by either finds it; if they are equal,
            // add ignores the second.
            add(canonical, catalogue);
        }
    }
    return true;
}

const MessageLookup* MessageFacility::currentCatalogue() const
{
    if (!currentLocale_)
        return nullptr;
    // A null result is remembered too, so a locale without a catalogue is not searched again for
    // every text.
    if (cachedLocale_ != currentLocale_) {
        const MessageLookup* found = nullptr;
        for (const QString& candidate : messages_all::localeCandidates(*currentLocale_)) {
            if ((found = registered(candidate)))
                break;
        }
        cachedLocale_ = currentLocale_;
        cachedCatalogue_ = found;
    }
    return cachedCatalogue_;
}

QString MessageFacility::text(std::string_view key, const QString& englishDefault) const
{
    const MessageLookup* catalogue = currentCatalogue();
    // Two fallbacks meet here: no catalogue at all, and a catalogue without this key.
    return catalogue ? catalogue->message(key).value_or(englishDefault) : englishDefault;
}

QString MessageFacility::text(std::string_view key, const QVariant& argument, const QString& englishDefault) const
{
    const MessageLookup* catalogue = currentCatalogue();
    return catalogue ? catalogue->message(key, argument).value_or(englishDefault) : englishDefault;
}

const MessageLookup* MessageFacility::registered(const QString& name) const
{
    for (const auto& [registeredName, catalogue] : registered_) {
        if (registeredName == name)
            return catalogue;
    }
    return nullptr;
}

void MessageFacility::add(const QString& name, const MessageLookup* catalogue)
{
    // The first registration of a name stays. Only the pointer is stored, so the catalogue must
    // outlive the facility.
    if (registered(name))
        return;
    registered_.emplace_back(name, catalogue);
    cachedLocale_.reset(); // a name looked up before may now find this catalogue
}

MessageFacility& messageFacility()
{
    static MessageFacility facility;
    return facility;
}

} // namespace tovra
