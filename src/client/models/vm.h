#pragma once
// A generic pair and triple, compared by value, for state cells that watch
// several values at once. The text form names the type arguments:
// "VM2<bool, RouteMode>(a: true, b: RouteMode.config)".
#include "common/record.h"
#include "models/type_name.h"

namespace tovra {

using namespace Qt::StringLiterals;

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
    return u"VM2<"_s + detail::typeName<A>() + u", "_s + detail::typeName<B>() + u">(a: "_s + JsonCodec<A>::show(v.a)
           + u", b: "_s + JsonCodec<B>::show(v.b) + u')';
}

template <class A, class B, class C>
QString toString(const VM3<A, B, C>& v)
{
    return u"VM3<"_s + detail::typeName<A>() + u", "_s + detail::typeName<B>() + u", "_s + detail::typeName<C>()
           + u">(a: "_s + JsonCodec<A>::show(v.a) + u", b: "_s + JsonCodec<B>::show(v.b) + u", c: "_s
           + JsonCodec<C>::show(v.c) + u')';
}

} // namespace tovra
