#pragma once
// What the start-up error screen shows: the error's text and its stack trace
// (the error's own, else empty), and the one action the screen offers,
// copying both to the clipboard.

#include <QObject>
#include <QString>

#include <exception>

namespace tovra {

class InitErrorDetails : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString error READ error CONSTANT)
    Q_PROPERTY(QString stackTrace READ stackTrace CONSTANT)
public:
    InitErrorDetails(QString error, QString stackTrace, QObject* parent = nullptr);
    // The text and trace of a caught failure.
    static InitErrorDetails* of(std::exception_ptr failure, QObject* parent = nullptr);

    const QString& error() const { return error_; }
    const QString& stackTrace() const { return stackTrace_; }
    // "=== ERROR ===\n<error>\n\n=== STACK TRACE ===\n<trace>"
    QString report() const;

    // Puts report() on the clipboard.
    Q_INVOKABLE void copyDetails() const;

private:
    QString error_;
    QString stackTrace_;
};

} // namespace tovra
