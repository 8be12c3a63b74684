#pragma once
// The process-wide state of message lookup: the current locale name, the
// catalogues registered so far (only ever added to) and a one-entry cache of
// the catalogue found for the last locale name. All of it is used on the UI
// thread only.
#include "l10n/message_lookup.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace tovra {

class MessageFacility {
public:
    // Registers the catalogue that serves the name (tried as itself, its
    // canonical form and its language part). False when none serves it;
    // then nothing changes.
    bool initializeMessages(const QString& name);

    // The current locale name; none before the first load.
    const std::optional<QString>& currentLocale() const { return currentLocale_; }
    void setCurrentLocale(const QString& name) { currentLocale_ = name; }

    bool isRegistered(const QString& name) const { return registered(name) != nullptr; }

    // The registered catalogue that serves the current locale, or none.
    const MessageLookup* currentCatalogue() const;

    // The text of the key in the current catalogue; the English default when
    // there is no catalogue or the catalogue lacks the key.
    QString text(std::string_view key, const QString& englishDefault) const;
    QString text(std::string_view key, const QVariant& argument, const QString& englishDefault) const;

private:
    const MessageLookup* registered(const QString& name) const;
    void add(const QString& name, const MessageLookup* catalogue);

    std::optional<QString> currentLocale_;
    std::vector<std::pair<QString, const MessageLookup*>> registered_; // at most ten entries
    mutable std::optional<QString> cachedLocale_;
    mutable const MessageLookup* cachedCatalogue_ = nullptr;
};

// The facility the client uses.
MessageFacility& messageFacility();

} // namespace tovra
