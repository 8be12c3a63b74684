#pragma once
// Insertion-ordered map and set. The data model keeps the order in which
// entries arrived (a profile's selections, the unfolded groups, the host
// entries of the core configuration) because that order reaches the stored
// JSON and the configuration document; equality is by content, as for any map.
#include <QHash>
#include <QList>
#include <QSet>
#include <optional>

namespace tovra {

template <class K, class V>
class OrderedMap {
public:
    OrderedMap() = default;
    OrderedMap(std::initializer_list<std::pair<K, V>> entries)
    {
        for (const auto& [k, v] : entries)
            insert(k, v);
    }

    qsizetype size() const { return keys_.size(); }
    bool isEmpty() const { return keys_.isEmpty(); }
    bool contains(const K& key) const { return values_.contains(key); }
    const QList<K>& keys() const { return keys_; }

    std::optional<V> get(const K& key) const
    {
        auto it = values_.constFind(key);
        if (it == values_.cend())
            return std::nullopt;
        return *it;
    }
    V value(const K& key, const V& fallback = V{}) const { return values_.value(key, fallback); }
    // The stored value without a copy; null when the key is absent.
    const V* find(const K& key) const
    {
        auto it = values_.constFind(key);
        return it == values_.cend() ? nullptr : &*it;
    }

    // Replacing the value of a known key keeps its place.
    void insert(const K& key, const V& value)
    {
        if (!values_.contains(key))
            keys_.append(key);
        values_.insert(key, value);
    }
    void insert(const K& key, V&& value)
    {
        if (!values_.contains(key))
            keys_.append(key);
        values_.emplace(key, std::move(value));
    }
    bool remove(const K& key)
    {
        if (!values_.remove(key))
            return false;
        keys_.removeOne(key);
        return true;
    }
    void clear()
    {
        keys_.clear();
        values_.clear();
    }

    template <class F>
    void forEach(F&& f) const
    {
        for (const K& k : keys_)
            f(k, values_.value(k));
    }

    friend bool operator==(const OrderedMap& a, const OrderedMap& b) { return a.values_ == b.values_; }

private:
    QList<K> keys_;
    QHash<K, V> values_;
};

template <class T>
class OrderedSet {
public:
    OrderedSet() = default;
    OrderedSet(std::initializer_list<T> items)
    {
        for (const auto& i : items)
            insert(i);
    }

    qsizetype size() const { return items_.size(); }
    bool isEmpty() const { return items_.isEmpty(); }
    bool contains(const T& v) const { return index_.contains(v); }
    const QList<T>& values() const { return items_; }
    auto begin() const { return items_.cbegin(); }
    auto end() const { return items_.cend(); }

    // A value already present keeps its first place.
    bool insert(const T& v)
    {
        if (index_.contains(v))
            return false;
        index_.insert(v);
        items_.append(v);
        return true;
    }
    bool remove(const T& v)
    {
        if (!index_.remove(v))
            return false;
        items_.removeOne(v);
        return true;
    }

    friend bool operator==(const OrderedSet& a, const OrderedSet& b) { return a.index_ == b.index_; }

private:
    QList<T> items_;
    QSet<T> index_;
};

} // namespace tovra
