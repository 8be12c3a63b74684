/*
 * Keeps each provided object in a dynamic property of the engine, named after its class, so every
 * engine has its own set.
 */
#include "views/qml_singleton.h"

#include "common/print.h"

#include <QByteArray>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace tovra::detail {

namespace {
QByteArray slot(const char* type) { return "tovra.singleton."_ba + type; }
} // namespace

void provideSingletonObject(QQmlEngine& engine, const char* type, QObject* instance)
{
    // Without this the JavaScript garbage collector could delete an object its C++ owner still
    // holds.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    // The guarded pointer becomes null once the object is destroyed, so later lookups find
    // nothing.
    engine.setProperty(slot(type).constData(), QVariant::fromValue(QPointer<QObject>(instance)));
}

QObject* foundSingletonObject(QQmlEngine* engine, const char* type)
{
    return engine ? engine->property(slot(type).constData()).value<QPointer<QObject>>().data() : nullptr;
}

QObject* providedSingletonObject(QQmlEngine* engine, const char* type)
{
    QObject* found = foundSingletonObject(engine, type);
    if (!found)
        commonPrint().log(u"QML asked for the singleton %1, which nobody provided"_s.arg(QString::fromUtf8(type)),
                          LogLevel::error);
    return found;
}

} // namespace tovra::detail
