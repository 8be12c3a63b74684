#pragma once
// State cells: the client's run-time state lives in named cells of one
// StateContainer (state_container.h).
//
// Choice of machinery: a small cell template of our own rather than Qt's
// bindable properties. We need rules that bindings do not give: a change test
// per value type (records by value, bounded lists by identity, NaN always a
// change), listeners that see the old and the new value, derived values that
// are brought up to date without glitches before anyone is told, and cells
// that come and go (auto lifetimes, families, overrides). Bindings would give
// only the dependency tracking, so we keep the whole graph here instead:
// changes push "stale" marks down the graph, values are pulled and recomputed
// only where somebody listens (or on the next read), and a recomputation that
// yields an equal value stops the wave.
//
// Everything runs on the thread that owns the container (the UI thread).

#include <QObject>
#include <QString>

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tovra {

class StateContainer;
class CellRef;

// kept: lives for the rest of the run once built. autoDispose: dropped as soon
// as nothing listens to it or reads it from another cell; the next use builds
// it again from its start-up value.
enum class CellLifetime { kept, autoDispose };

// Whether a new value counts as no change (and so wakes nobody). Types with
// value equality compare by value; a floating-point NaN differs from
// everything, itself included. Types without operator== (the bounded lists,
// which are not value records) are always a change: every copy-and-append
// publishes. Specialise for a type whose change test differs from its ==.
template <class T>
struct CellEquality {
    // Whether a new value that counts as no change is stored all the same
    // (silently: nobody is told, no derived cell recomputes).
    static constexpr bool storesUnchanged = false;
    static bool equal(const T& a, const T& b)
    {
        if constexpr (std::equality_comparable<T>)
            return a == b;
        else
            return false;
    }
};

// One cell in a container: its place in the dependency graph and its life.
class CellNode {
public:
    CellNode() = default;
    CellNode(const CellNode&) = delete;
    CellNode& operator=(const CellNode&) = delete;
    virtual ~CellNode();

    // The cell's name; a family member's is the family's name followed by its
    // argument in parentheses, e.g. "loadingProvider(profiles)".
    const QString& name() const { return name_; }
    CellLifetime lifetime() const { return lifetime_; }
    StateContainer& container() const { return *container_; }
    // A QObject that lives exactly as long as the cell: a parent for timers and
    // a context for connections that must end with the cell.
    QObject* context();

protected:
    void ensureFresh();
    void changed();
    void settle();
    void checkWritable() const;

private:
    friend class StateContainer;
    friend class CellRef;
    enum class Freshness : std::uint8_t { clean, check, dirty };
    struct Dependency {
        CellNode* node;
        std::uint64_t version;
    };

    virtual void build(CellRef& ref) = 0; // computes the next value, keeps it aside
    virtual void commitBuild() = 0;       // publishes the value build() computed
    virtual bool hasListeners() const = 0;
    virtual void removeListener(std::uint64_t id) = 0;
    void runCleanups();

    StateContainer* container_ = nullptr;
    QString name_;
    CellLifetime lifetime_ = CellLifetime::kept;
    std::vector<Dependency> dependencies_;
    std::vector<CellNode*> dependents_;
    std::vector<std::function<void()>> cleanups_;
    std::unique_ptr<QObject> context_;
    std::unique_ptr<QObject> buildScope_;
    std::uint64_t version_ = 0;
    std::uint64_t builds_ = 0;
    Freshness freshness_ = Freshness::dirty;
    bool queued_ = false;
    bool building_ = false;
};

// A cell holding a value of type T. Its value comes from its build function
// (the definition's, or an override's) and is built again when a cell that the
// build watched changes; a writable cell can also be given a value directly.
template <class T>
class BasicCell : public CellNode {
public:
    using ValueType = T;
    using Build = std::function<T(CellRef&)>;
    using Listener = std::function<void(const T& previous, const T& next)>;

    // Whether listeners are told of next replacing previous: when the two
    // differ by CellEquality<T>.
    static bool updateShouldNotify(const T& previous, const T& next) { return !CellEquality<T>::equal(previous, next); }

    // The current value, brought up to date first.
    const T& state()
    {
        ensureFresh();
        return *value_;
    }

protected:
    // The value as it stands, without bringing it up to date: none before the
    // first build. For a build that carries something over from the value it
    // replaces (state() would build the cell again from inside its build).
    const std::optional<T>& peek() const { return value_; }

    // Replaces the value; listeners are told only when it differs by
    // CellEquality<T>.
    void set(T next)
    {
        checkWritable();
        publish(std::move(next));
    }

    template <class F>
    void update(F&& fn)
    {
        set(std::invoke(std::forward<F>(fn), state()));
    }

private:
    friend class StateContainer;
    friend class CellRef;

    void build(CellRef& ref) override { built_.emplace(build_(ref)); }
    void commitBuild() override
    {
        if (built_) {
            T next = std::move(*built_);
            built_.reset();
            publish(std::move(next));
        }
    }
    bool hasListeners() const override { return !listeners_.empty(); }
    void removeListener(std::uint64_t id) override
    {
        std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
    }

    std::uint64_t addListener(Listener listener)
    {
        const auto id = nextListenerId_++;
        listeners_.emplace_back(id, std::move(listener));
        return id;
    }

    void publish(T next)
    {
        if (value_ && !updateShouldNotify(*value_, next)) {
            // A type whose change test looks at part of the value only (the
            // asynchronous values: their data) still keeps the rest.
            if constexpr (CellEquality<T>::storesUnchanged)
                value_ = std::move(next);
            return;
        }
        std::optional<T> previous = std::exchange(value_, std::optional<T>(std::move(next)));
        changed();
        if (previous && !listeners_.empty()) {
            const T now = *value_; // a listener may replace value_ while we notify
            notify(*previous, now);
        }
        settle();
    }

    void notify(const T& previous, const T& next);

    Build build_;
    std::optional<T> value_;
    std::optional<T> built_;
    std::vector<std::pair<std::uint64_t, Listener>> listeners_;
    std::uint64_t nextListenerId_ = 1;
};

// A cell that may be written from outside (set, update). Notifier classes with
// operations of their own (Logs, Loading, ...) derive from it.
template <class T>
class ValueCell : public BasicCell<T> {
public:
    static constexpr bool writable = true;
    using BasicCell<T>::set;
    using BasicCell<T>::update;
};

// A cell whose value only its build computes from the cells it watches.
template <class T>
class ComputedCell : public BasicCell<T> {
public:
    static constexpr bool writable = false;
};

void reportListenerFailure(const QString& cell, const char* what);

template <class T>
void BasicCell<T>::notify(const T& previous, const T& next)
{
    std::vector<std::uint64_t> ids;
    ids.reserve(listeners_.size());
    for (const auto& l : listeners_)
        ids.push_back(l.first);
    for (const auto id : ids) {
        auto it = std::find_if(listeners_.begin(), listeners_.end(), [id](const auto& l) { return l.first == id; });
        if (it == listeners_.end())
            continue; // removed by an earlier listener
        const Listener listener = it->second;
        try {
            listener(previous, next);
        } catch (const std::exception& e) {
            reportListenerFailure(name(), e.what());
        } catch (...) {
            reportListenerFailure(name(), "unknown error");
        }
    }
}

} // namespace tovra
