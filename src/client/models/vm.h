#pragma once
// A generic pair and triple, compared by value, for state cells that watch
// several values at once. The text form names the type arguments:
// "VM2<bool, RouteMode>(a: true, b: RouteMode.config)".
#include "common/record.h"
#include "models/type_name.h"

namespace tovra {

template <class A, class B>
struct VM2 {
    A a{};
    B b{};
    bool operator==(const VM2&) const = default;
};

template <class A, class B, class C>
struct VM3 {
    A a{};
    B b{};
    C c{};
    bool operator==(const VM3&) const = default;
};

template <class A, class B>
QString toString(const VM2<A, B>& v)
{
    return QStringLiteral("VM2<") + detail::typeName<A>() + QStringLiteral(", ") + detail::typeName<B>()
        + QStringLiteral(">(a: ") + JsonCodec<A>::show(v.a) + QStringLiteral(", b: ") + JsonCodec<B>::show(v.b) + u')';
}

template <class A, class B, class C>
QString toString(const VM3<A, B, C>& v)
{
    return QStringLiteral("VM3<") + detail::typeName<A>() + QStringLiteral(", ") + detail::typeName<B>()
        + QStringLiteral(", ") + detail::typeName<C>() + QStringLiteral(">(a: ") + JsonCodec<A>::show(v.a)
        + QStringLiteral(", b: ") + JsonCodec<B>::show(v.b) + QStringLiteral(", c: ") + JsonCodec<C>::show(v.c) + u')';
}

} // namespace tovra
