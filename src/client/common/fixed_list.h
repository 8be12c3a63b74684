#pragma once
// A list that keeps only its newest `maxLength` entries (0: unbounded): the
// in-memory logs, connections and traffic history.
//
// A bounded list is a value that is never changed in place: copies share one
// list and compare equal (so a record that holds one, copied unchanged, still
// equals its source), while `add` and `clear` give the list a new identity
// (so a cell that holds one publishes on every change without comparing
// entries).
//
// The cells copy and append on every event (a connection, a log line), so an
// append must not copy the whole list. The entries live in a store that only
// ever grows at its end, and a list is a window [begin, end) on it: a list
// whose window ends where the store ends appends in place, which every other
// list on the store cannot see, since their windows end earlier. Appending to
// an older list, or to one whose store holds twice its bound, moves its
// window to a fresh store (once per `maxLength` appends at most). A deque
// keeps the references `operator[]` hands out valid while the store grows.
// Like the cells that hold them, the lists of one store belong to one thread.
#include <QList>

#include <algorithm>
#include <deque>
#include <iterator>
#include <memory>

namespace tovra {

template <class T>
class FixedList {
public:
    explicit FixedList(qsizetype maxLength, QList<T> list = {})
    {
        auto store = std::make_shared<Store>();
        const qsizetype skip = maxLength > 0 ? std::max<qsizetype>(0, list.size() - maxLength) : 0;
        store->assign(std::make_move_iterator(list.begin() + skip), std::make_move_iterator(list.end()));
        const auto size = qsizetype(store->size());
        data_ = std::make_shared<const Data>(Data{maxLength, std::move(store), 0, size});
    }

    void add(T item)
    {
        const Data& d = *data_;
        std::shared_ptr<Store> store = d.store;
        qsizetype begin = d.begin;
        qsizetype end = d.end;
        const bool atTip = end == qsizetype(store->size());
        const bool crowded = d.maxLength > 0 && qsizetype(store->size()) >= 2 * std::max<qsizetype>(d.maxLength, 16);
        if (!atTip || crowded) {
            auto fresh = std::make_shared<Store>(store->begin() + begin, store->begin() + end);
            store = std::move(fresh);
            end -= begin;
            begin = 0;
        }
        store->push_back(std::move(item));
        ++end;
        if (d.maxLength > 0 && end - begin > d.maxLength)
            begin = end - d.maxLength;
        data_ = std::make_shared<const Data>(Data{d.maxLength, std::move(store), begin, end});
    }

    void clear() { data_ = std::make_shared<const Data>(Data{data_->maxLength, std::make_shared<Store>(), 0, 0}); }

    // The entries, oldest first.
    QList<T> list() const
    {
        const Data& d = *data_;
        return QList<T>(d.store->begin() + d.begin, d.store->begin() + d.end);
    }

    // A new list with the same bound and the same entries: the state cells
    // copy, add and publish the copy.
    FixedList copyWith() const
    {
        FixedList copy = *this;
        copy.data_ = std::make_shared<const Data>(*data_);
        return copy;
    }

    const T& operator[](qsizetype i) const { return (*data_->store)[std::size_t(data_->begin + i)]; }
    qsizetype size() const { return data_->end - data_->begin; }
    qsizetype maxLength() const { return data_->maxLength; }

    // Equality is identity: copies of one list are equal; every copyWith, add
    // and clear makes a list that differs from all others.
    bool operator==(const FixedList& other) const { return data_ == other.data_; }

private:
    using Store = std::deque<T>;
    struct Data {
        qsizetype maxLength;
        std::shared_ptr<Store> store;
        qsizetype begin;
        qsizetype end;
    };

    std::shared_ptr<const Data> data_;
};

} // namespace tovra
