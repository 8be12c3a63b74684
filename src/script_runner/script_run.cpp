#include "script_run.h"

#include <js/Array.h>
#include <js/CompilationAndEvaluation.h>
#include <js/Conversions.h>
#include <js/Exception.h>
#include <js/GlobalObject.h>
#include <js/Initialization.h>
#include <js/JSON.h>
#include <js/PropertyAndElement.h>
#include <js/RealmOptions.h>
#include <js/SourceText.h>
#include <js/Stack.h>
#include <js/String.h>
#include <jsapi.h>
#include <jsfriendapi.h>

#include <new>
#include <optional>
#include <string>
#include <string_view>

namespace tovra::script_runner {

namespace {

// A global with the standard library only: the engine's shell functions
// (print, read, load, os) belong to its shell, not to an embedding, and no
// module loader is installed, so an import fails.
const JSClass globalClass = {"global", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps, nullptr, nullptr, nullptr};

// What the binding offers besides the standard library. It exists so a
// script that calls it runs; none of it can affect the value `main` returns
// (the value is taken at once, so no timer or promise could change it), and
// none of it reaches outside.
const char binding[] = R"((function (g) {
    var quiet = function () {};
    var none = function () { return 0; };
    var console = {};
    ["log", "info", "warn", "error", "debug", "trace", "assert", "count", "countReset", "dir", "group",
     "groupCollapsed", "groupEnd", "table", "time", "timeEnd", "timeLog"].forEach(function (name) {
        console[name] = quiet;
    });
    g.console = console;
    g.setTimeout = none;
    g.setInterval = none;
    g.clearTimeout = quiet;
    g.clearInterval = quiet;
    g.fetch = function () { return new Promise(function () {}); };
})(this);)";

// Part of the thread's stack kept back from scripts for the engine's own
// calls and ours.
constexpr std::size_t stackReserve = 512 * 1024;

const char* const notStarted = "The override script's engine could not start";
const char* const uncatchable = "The override script was stopped by an error it cannot catch (out of memory?)";

std::string outcome(const char* kind, std::string_view text)
{
    std::string out = "{\"";
    out.append(kind).append("\":");
    appendJsonString(text, out);
    out += '}';
    return out;
}
std::string exception(std::string_view text) { return outcome("exception", text); }
std::string typeError(std::string_view text) { return outcome("typeError", text); }

// A value's text as String(value) gives it; a value that has none (a symbol,
// an object whose toString throws) by its source form.
std::string textOf(JSContext* cx, JS::HandleValue value)
{
    JS::RootedString text(cx, JS::ToString(cx, value));
    if (!text) {
        JS_ClearPendingException(cx);
        text = JS_ValueToSource(cx, value);
    }
    if (!text) {
        JS_ClearPendingException(cx);
        return "uncaught exception";
    }
    return utf8(cx, text);
}

// The stack of a thrown value: an error's own, else where it was thrown,
// else (an error found while compiling) its line and column.
std::string stackOf(JSContext* cx, JS::HandleValue thrown, JS::HandleObject savedStack)
{
    JS::RootedValue stack(cx);
    JS::RootedObject object(cx, thrown.isObject() ? &thrown.toObject() : nullptr);
    if (object && JS_GetProperty(cx, object, "stack", &stack) && stack.isString()
        && JS_GetStringLength(stack.toString()) > 0) {
        JS::RootedString text(cx, stack.toString());
        return utf8(cx, text);
    }
    JS_ClearPendingException(cx);
    JS::RootedString built(cx);
    if (savedStack && JS::BuildStackString(cx, nullptr, savedStack, &built) && built && JS_GetStringLength(built) > 0)
        return utf8(cx, built);
    JS_ClearPendingException(cx);
    if (object && JS_ErrorFromException(cx, object)) {
        JS::RootedValue line(cx), column(cx);
        if (JS_GetProperty(cx, object, "lineNumber", &line) && JS_GetProperty(cx, object, "columnNumber", &column)
            && line.isNumber() && column.isNumber())
            return "@:" + std::to_string(static_cast<long long>(line.toNumber())) + ":"
                   + std::to_string(static_cast<long long>(column.toNumber())) + "\n";
    }
    JS_ClearPendingException(cx);
    return {};
}

// The pending exception as the run's failure: the thrown value's text, then
// a line feed and the stack when there is one.
std::string thrownOutcome(JSContext* cx)
{
    JS::ExceptionStack pending(cx);
    if (!JS::StealPendingExceptionStack(cx, &pending))
        return exception(uncatchable);
    JS::RootedValue thrown(cx, pending.exception());
    JS::RootedObject savedStack(cx, pending.stack());
    std::string text = textOf(cx, thrown);
    const std::string stack = stackOf(cx, thrown, savedStack);
    if (!stack.empty())
        text += "\n" + stack;
    return exception(text);
}

// The program's value as the run's result: a plain object, or a type error.
std::string valueOutcome(JSContext* cx, JS::HandleValue value)
{
    bool isArray = false;
    bool isCallable = false;
    if (value.isObject()) {
        JS::RootedObject object(cx, &value.toObject());
        JS::RootedValue then(cx);
        if (!JS_GetProperty(cx, object, "then", &then) || !JS::IsArrayObject(cx, object, &isArray))
            return thrownOutcome(cx);
        if (then.isObject() && JS::IsCallable(&then.toObject()))
            return typeError("The override script's main returned a promise; it must return the configuration");
        isCallable = JS::IsCallable(object);
    }
    if (!value.isObject() || isArray || isCallable)
        return typeError("The override script's main must return an object, not "
                         + (value.isUndefined() ? std::string("undefined")
                            : isArray           ? std::string("an array")
                                                : textOf(cx, value)));
    try {
        std::string out = "{\"value\":";
        appendJson(cx, value, out);
        out += '}';
        return out;
    } catch (const ValueTypeError& e) {
        return typeError(e.text);
    } catch (const ScriptThrew&) {
        return thrownOutcome(cx);
    }
}

bool evaluate(JSContext* cx, std::string_view text, const char* file, JS::MutableHandleValue value)
{
    JS::CompileOptions options(cx);
    options.setFileAndLine(file, 1);
    JS::SourceText<mozilla::Utf8Unit> source;
    return source.init(cx, text.data(), text.size(), JS::SourceOwnership::Borrowed)
           && JS::Evaluate(cx, options, source, value);
}

// The lines of a text as the language counts them: ended by a line feed, a
// carriage return (with or without a line feed), or U+2028 or U+2029.
unsigned lineEnds(std::string_view text)
{
    unsigned count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n')
            ++count;
        else if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))
            ++count;
        else if (text[i] == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80'
                 && (text[i + 2] == '\xA8' || text[i + 2] == '\xA9'))
            ++count;
    }
    return count;
}

// The configuration as the language's JSON reader builds it: the same value
// its text would be as an object literal, but read many times faster, and a
// key "__proto__" stays an entry rather than setting the prototype.
bool parseConfiguration(JSContext* cx, std::string_view json, JS::MutableHandleValue value)
{
    JS::RootedString text(cx, JS_NewStringCopyUTF8N(cx, JS::UTF8Chars(json.data(), json.size())));
    return text && JS_ParseJSON(cx, text, value);
}

// `main(config)` on the line after the script, with `config` bound in a scope
// of its own around the call only.
bool callMain(JSContext* cx, JS::HandleValue config, unsigned line, JS::MutableHandleValue value)
{
    JS::RootedObject scope(cx, JS_NewPlainObject(cx));
    JS::RootedObjectVector chain(cx);
    if (!scope || !JS_DefineProperty(cx, scope, "config", config, JSPROP_READONLY | JSPROP_PERMANENT)
        || !chain.append(scope))
        return false;
    static const char16_t call[] = u"      main(config)\n    ";
    JS::CompileOptions options(cx);
    options.setFileAndLine("", line);
    JS::SourceText<char16_t> source;
    return source.init(cx, call, std::char_traits<char16_t>::length(call), JS::SourceOwnership::Borrowed)
           && JS::Evaluate(cx, chain, options, source, value);
}

} // namespace

std::optional<std::string> runScript(const ReadInput& read, std::size_t stackBytes)
{
    if (!JS_Init())
        return exception(notStarted);
    // The process ends after one run, so the engine is never shut down.
    JSContext* cx = JS_NewContext(JS::DefaultHeapMaxBytes);
    if (!cx)
        return exception(notStarted);
    // Deep recursion ends in the language's "too much recursion" error, not in
    // an overflow of the thread's stack.
    JS_SetNativeStackQuota(cx, stackBytes > 2 * stackReserve ? stackBytes - stackReserve : stackBytes / 2);
    // Promises need a job queue even though their jobs never run here.
    if (!js::UseInternalJobQueues(cx) || !JS::InitSelfHostedCode(cx))
        return exception(notStarted);

    JS::RealmOptions options;
    JS::RootedObject global(cx, JS_NewGlobalObject(cx, &globalClass, nullptr, JS::FireOnNewGlobalHook, options));
    if (!global)
        return exception(notStarted);
    JSAutoRealm realm(cx, global);
    JS::RootedValue value(cx);
    if (!JS::InitRealmStandardClasses(cx) || !evaluate(cx, binding, "binding", &value))
        return exception(notStarted);

    std::string_view script;
    std::string_view configuration;
    if (!read(script, configuration))
        return std::nullopt;
    std::string head;
    head.reserve(script.size() + 7);
    head.append("      ").append(script).append("\n");
    JS::RootedValue config(cx);
    if (!evaluate(cx, head, "", &value) || !parseConfiguration(cx, configuration, &config)
        || !callMain(cx, config, lineEnds(head) + 1, &value))
        return thrownOutcome(cx);
    return valueOutcome(cx, value);
}

} // namespace tovra::script_runner
