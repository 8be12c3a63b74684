#pragma once
// A list that keeps only its newest `maxLength` entries (0: unbounded): the
// in-memory logs, connections and traffic history.
//
// A bounded list is a value that is never changed in place: copies share one
// list and compare equal (so a record that holds one, copied unchanged, still
// equals its source), while `add` and `clear` give the list a new identity
// (so a cell that holds one publishes on every change without comparing
// entries).
#include <QList>

#include <memory>

namespace tovra {

template <class T>
class FixedList {
public:
    explicit FixedList(qsizetype maxLength, QList<T> list = {})
        : data_(std::make_shared<const Data>(Data{maxLength, trimmed(maxLength, std::move(list))}))
    {}

    void add(T item)
    {
        QList<T> next = data_->list;
        next.append(std::move(item));
        data_ = std::make_shared<const Data>(Data{data_->maxLength, trimmed(data_->maxLength, std::move(next))});
    }

    void clear() { data_ = std::make_shared<const Data>(Data{data_->maxLength, {}}); }

    // The entries, oldest first. The copy shares storage until someone writes.
    QList<T> list() const { return data_->list; }

    // A new list with the same bound and the same entries: the state cells
    // copy, add and publish the copy.
    FixedList copyWith() const { return FixedList(data_->maxLength, data_->list); }

    const T& operator[](qsizetype i) const { return data_->list[i]; }
    qsizetype size() const { return data_->list.size(); }
    qsizetype maxLength() const { return data_->maxLength; }

    // Equality is identity: copies of one list are equal; every copyWith, add
    // and clear makes a list that differs from all others.
    bool operator==(const FixedList& other) const { return data_ == other.data_; }

private:
    struct Data {
        qsizetype maxLength;
        QList<T> list;
    };

    static QList<T> trimmed(qsizetype maxLength, QList<T> list)
    {
        if (maxLength > 0 && list.size() > maxLength)
            list.remove(0, list.size() - maxLength);
        return list;
    }

    std::shared_ptr<const Data> data_;
};

} // namespace tovra
