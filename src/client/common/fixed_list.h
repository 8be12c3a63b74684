#pragma once
// A list that keeps only its newest `maxLength` entries (0: unbounded): the
// in-memory logs, connections and traffic history.
#include <QList>

namespace tovra {

template <class T>
class FixedList {
public:
    explicit FixedList(qsizetype maxLength, QList<T> list = {}) : maxLength_(maxLength), list_(std::move(list))
    {
        trim();
    }

    void add(T item)
    {
        list_.append(std::move(item));
        trim();
    }

    void clear() { list_.clear(); }

    // The entries, oldest first. The copy shares storage until someone writes.
    QList<T> list() const { return list_; }

    // A new list with the same bound and the same entries: the state cells
    // copy, add and publish the copy.
    FixedList copyWith() const { return FixedList(maxLength_, list_); }

    const T& operator[](qsizetype i) const { return list_[i]; }
    qsizetype size() const { return list_.size(); }
    qsizetype maxLength() const { return maxLength_; }

    // Equality is identity: every copy-and-add is a new list, so a cell that
    // holds one publishes on every change without comparing entries.
    bool operator==(const FixedList& other) const { return this == &other; }

private:
    void trim()
    {
        if (maxLength_ > 0 && list_.size() > maxLength_)
            list_.remove(0, list_.size() - maxLength_);
    }

    qsizetype maxLength_;
    QList<T> list_;
};

} // namespace tovra
