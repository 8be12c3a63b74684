#pragma once
// Small operations on lists, maps, sets and sequences shared across the client.
#include <QList>

#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace tovra {

// Drops the oldest (first) entries beyond `maxLength`, in place; 0 keeps all.
template <class T>
void truncate(QList<T>& list, qsizetype maxLength)
{
    if (maxLength != 0 && list.size() > maxLength)
        list.remove(0, list.size() - maxLength);
}

// Consecutive sublists of `size` entries (100 by default), the last one
// shorter; an empty list gives none.
template <class T>
QList<QList<T>> batch(const QList<T>& list, qsizetype size = 100)
{
    QList<QList<T>> out;
    out.reserve((list.size() + size - 1) / size);
    for (qsizetype i = 0; i < list.size(); i += size)
        out.append(list.mid(i, size));
    return out;
}

// A copy in which the first entry `match` accepts is replaced by `item`; when
// none matches, `item` goes first.
template <class T, class Match>
QList<T> copyAndPut(const QList<T>& list, const T& item, Match match)
{
    QList<T> out = list;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (match(std::as_const(out)[i])) {
            out[i] = item;
            return out;
        }
    }
    out.prepend(item);
    return out;
}

template <class T>
T safeLast(const QList<T>& list, T fallback)
{
    return list.isEmpty() ? std::move(fallback) : list.last();
}

namespace detail {
template <class V>
bool isNothing(const V& v)
{
    if constexpr (requires { v.has_value(); })
        return !v.has_value();
    else if constexpr (std::is_pointer_v<V>)
        return v == nullptr;
    else
        return false;
}
} // namespace detail

// The value under `key`, produced and stored first when the key is missing
// or holds nothing.
template <class Map, class K, class Producer>
auto updateCacheValue(Map& map, const K& key, Producer producer)
{
    if (!map.contains(key) || detail::isNothing(map.value(key)))
        map.insert(key, producer());
    return map.value(key);
}

// Removes the value when present, adds it otherwise.
template <class Set, class T>
void addOrRemove(Set& set, const T& value)
{
    if (set.contains(value))
        set.remove(value);
    else
        set.insert(value);
}

class ConcurrentModificationError : public std::logic_error {
public:
    ConcurrentModificationError() : std::logic_error("Concurrent modification during iteration") {}
};

// A lazy view of `list` with `separator` between consecutive entries
// (e1, s, e2, s, e3). The view reads the list it was given, which must outlive
// it; a list that changes length while the view is read fails the read.
template <class List>
class Separated {
public:
    using value_type = typename List::value_type;

    class iterator {
    public:
        using value_type = Separated::value_type;
        using difference_type = std::ptrdiff_t;

        iterator() = default;
        iterator(const Separated* view, qsizetype position) : view_(view), position_(position) {}
        value_type operator*() const
        {
            view_->check();
            return position_ % 2 ? view_->separator_ : view_->list_->at(position_ / 2);
        }
        iterator& operator++()
        {
            view_->check();
            ++position_;
            return *this;
        }
        iterator operator++(int)
        {
            auto old = *this;
            ++*this;
            return old;
        }
        bool operator==(const iterator& other) const { return position_ == other.position_; }

    private:
        const Separated* view_ = nullptr;
        qsizetype position_ = 0;
    };

    Separated(const List& list, value_type separator)
        : list_(&list), separator_(std::move(separator)), length_(list.size())
    {}

    iterator begin() const
    {
        check();
        return iterator(this, 0);
    }
    iterator end() const { return iterator(this, length_ == 0 ? 0 : 2 * length_ - 1); }

private:
    void check() const
    {
        if (list_->size() != length_)
            throw ConcurrentModificationError();
    }

    const List* list_;
    value_type separator_;
    qsizetype length_;
};

template <class List>
Separated<List> separated(const List& list, typename List::value_type separator)
{
    return Separated<List>(list, std::move(separator));
}

} // namespace tovra
