#pragma once
// Failures that carry the calls that led to them. The trace is taken where
// the failure is made (its constructor), as return addresses only, which
// costs a few microseconds and no lookup; names are looked up only when the
// text is asked for (the start-up error screen, the log line of a failure).
// A trace holds function names and code offsets, never argument values, so
// it carries nothing the failing call was given.
//
//   class GatewayException : public std::runtime_error, public TracedError { ... };
//   throw TracedRuntimeError("the main window could not be built");
//   stackOf(std::current_exception()) // "#0 tovra::ClientRun::start(...) in /usr/bin/tovra\n#1 ..."
#include <QString>

#include <cstddef>
#include <exception>
#include <memory>
#include <stdexcept>

namespace tovra {

// The calls that led to where it was taken, innermost first.
class CallTrace {
public:
    CallTrace() = default;
    // Taken here, without the frames of the taking itself and `skip` more.
    static CallTrace here(std::size_t skip = 0);

    bool empty() const;
    std::size_t size() const;
    // One frame a line, "#<n> <function> in <module>"; the executable's own
    // functions are named from its symbol table, which it need not export. A
    // frame whose name is nowhere (a stripped build) shows as
    // "#<n> <module>+0x<offset>", the address `addr2line -e <module>
    // 0x<offset>` resolves.
    QString text() const;

private:
    struct Frames;
    std::shared_ptr<const Frames> frames_;
};

// An error that carries a stack trace: by default the calls that led to its
// construction. A failure type derives from its standard base and from this.
class TracedError {
public:
    TracedError();
    virtual ~TracedError() = default;
    virtual QString stackTrace() const { return trace_.text(); }

private:
    CallTrace trace_;
};

// A runtime error that carries its trace, for failures without a type of
// their own.
class TracedRuntimeError : public std::runtime_error, public TracedError {
public:
    using std::runtime_error::runtime_error;
};

// The stack trace an error carries; empty when it carries none.
QString stackOf(std::exception_ptr error);

} // namespace tovra
