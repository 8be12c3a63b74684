/*
 * Writes the two key store values that make an executable the handler of a URL scheme. The path
 * helpers insert the scheme name unchanged, so registerScheme() checks it before the first write.
 */
#include "platform/url_scheme/protocol.h"

#include <QCoreApplication>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace tovra::platform {

Protocol::Protocol(KeyStore& store, QString executablePath) : store_(store), executablePath_(std::move(executablePath))
{}

QString Protocol::schemeKeyPath(const QString& scheme) { return u"Software\\Classes\\"_s + scheme; }

QString Protocol::commandKeyPath(const QString& scheme) { return schemeKeyPath(scheme) + u"\\shell\\open\\command"_s; }

// The quotes keep a path with spaces, and the link put in place of %1, as one argument each.
QString Protocol::command() const { return u"\""_s + executablePath_ + u"\" \"%1\""_s; }

void Protocol::registerScheme(const QString& scheme)
{
    // A scheme name as URLs define it: a backslash or a dot-dot would name
    // another key.
    static const QRegularExpression schemeName(QRegularExpression::anchoredPattern(u"[A-Za-z][A-Za-z0-9+.-]{0,63}"_s));
    // The whole name must match: one letter and up to 63 further characters, so an empty name or
    // one of 65 characters throws with nothing written.
    if (!schemeName.match(scheme).hasMatch())
        throw KeyStoreError("key store: not a URL scheme name: " + scheme.left(80).toStdString());
    store_.setValue(schemeKeyPath(scheme), u"URL Protocol"_s, KeyValue::text(QString()));
    store_.setValue(commandKeyPath(scheme), QString(), KeyValue::text(command()));
}

Protocol* protocol()
{
    // The path is read once, on the first call, so the QCoreApplication must exist by then.
    static Protocol instance(keyStore(), QCoreApplication::applicationFilePath());
    return &instance;
}

} // namespace tovra::platform
