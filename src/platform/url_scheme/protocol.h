#pragma once
// `Protocol`: registers a URL scheme for the current user in the key store, so
// that links of the scheme start the client:
//
//   Software\Classes\<scheme>                      "URL Protocol" = "" (text)
//   Software\Classes\<scheme>\shell\open\command   (default)      = "\"<executable>\" \"%1\"" (text)
//
// Both values are written on every registration, so the command always names
// the executable that ran last (the installation may have moved).
#include "platform/key_store/key_store.h"

namespace tovra::platform {

class Protocol {
public:
    Protocol(KeyStore& store, QString executablePath);

    // ("register" is a keyword.) Throws a KeyStoreError when the store cannot
    // be written, and refuses a scheme that is not a plain scheme name.
    void registerScheme(const QString& scheme);

    static QString schemeKeyPath(const QString& scheme);
    static QString commandKeyPath(const QString& scheme);
    // The command line the scheme's open command holds.
    QString command() const;

private:
    KeyStore& store_;
    QString executablePath_;
};

// The process-wide instance over keyStore() and the running executable.
Protocol* protocol();

} // namespace tovra::platform
