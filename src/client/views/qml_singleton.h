#pragma once
// C++-owned singletons for QML. The owner (the application, or a test) makes
// the object with what it depends on and hands it to the engine before any
// QML uses it; the type's QML_SINGLETON create() then takes it from there:
//
//   LocalizedTexts texts(state, localeCell);
//   provideSingleton(engine, texts);
//
//   static LocalizedTexts* create(QQmlEngine* engine, QJSEngine*) { return providedSingleton<LocalizedTexts>(engine); }
//
// The engine never deletes the object; the owner must keep it alive as long
// as the engine.
#include <QJSEngine>
#include <QObject>
#include <QQmlEngine>
#include <QVariant>

namespace tovra {

namespace detail {
void provideSingletonObject(QQmlEngine& engine, const char* type, QObject* instance);
QObject* providedSingletonObject(QQmlEngine* engine, const char* type);
QObject* foundSingletonObject(QQmlEngine* engine, const char* type);
} // namespace detail

template <class T>
void provideSingleton(QQmlEngine& engine, T& instance)
{
    detail::provideSingletonObject(engine, T::staticMetaObject.className(), &instance);
}

// The object provided to the engine, or null (QML then reports that the
// singleton could not be created).
template <class T>
T* providedSingleton(QQmlEngine* engine)
{
    return qobject_cast<T*>(detail::providedSingletonObject(engine, T::staticMetaObject.className()));
}

// The same without complaint when nobody provided one (a caller that has
// an answer for that case).
template <class T>
T* foundSingleton(QQmlEngine* engine)
{
    return qobject_cast<T*>(detail::foundSingletonObject(engine, T::staticMetaObject.className()));
}

} // namespace tovra
