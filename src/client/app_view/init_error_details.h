#pragma once
// What the start-up error screen shows: the error's text and its stack trace
// (the error's own, else empty), and its actions: copying both to the
// clipboard, and, for a failure that can pass on its own (another program
// holding the database locked), starting again.

#include <QObject>
#include <QString>

#include <exception>

namespace tovra {

class InitErrorDetails : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString error READ error CONSTANT)
    Q_PROPERTY(QString stackTrace READ stackTrace CONSTANT)
    Q_PROPERTY(bool canRetry READ canRetry CONSTANT)
public:
    InitErrorDetails(QString error, QString stackTrace, QObject* parent = nullptr, bool canRetry = false);
    // The text and trace of a caught failure; a database that another
    // program held locked can be tried again.
    static InitErrorDetails* of(std::exception_ptr failure, QObject* parent = nullptr);

    const QString& error() const { return error_; }
    const QString& stackTrace() const { return stackTrace_; }
    bool canRetry() const { return canRetry_; }

    // Asks the run to start again (only where canRetry).
    Q_INVOKABLE void retry();

Q_SIGNALS:
    void retryRequested();

public:
    // "=== ERROR ===\n<error>\n\n=== STACK TRACE ===\n<trace>"
    QString report() const;

    // Puts report() on the clipboard.
    Q_INVOKABLE void copyDetails() const;

private:
    QString error_;
    QString stackTrace_;
    bool canRetry_;
};

} // namespace tovra
