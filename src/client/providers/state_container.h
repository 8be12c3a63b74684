#pragma once
// The state container: cell definitions, families, overrides, the build
// context and owner-bound subscriptions. See state_cell.h for the design.
//
//   const StateCellDef<int>& counter();                         // a definition
//   StateContainer c({CellOverride::value(counter(), 5)});     // test value
//   c.read(counter());  c.set(counter(), 6);  c.update(counter(), [](int v) { return v + 1; });
//   c.listen(counter(), owner, [](int previous, int next) { ... });
//   ComputedCellDef<int> twice{"twice", CellLifetime::autoDispose,
//                              [](CellRef& ref) { return 2 * ref.watch(counter()); }};

#include "providers/state_cell.h"

#include "common/is_optional.h"

#include <QList>
#include <QObject>
#include <QString>

#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>

namespace tovra {

using namespace Qt::StringLiterals;

// ---- family arguments ------------------------------------------------------

template <class A>
QString cellArgText(const A& a)
{
    if constexpr (std::is_same_v<A, QString>)
        return a;
    else if constexpr (detail::IsOptional<A>::value)
        return a ? cellArgText(*a) : u"null"_s;
    else if constexpr (requires { enumQText(a); })
        return enumQText(a);
    else if constexpr (std::is_enum_v<A>)
        return QString::number(static_cast<long long>(a));
    else if constexpr (std::is_arithmetic_v<A>)
        return QString::number(a);
    else if constexpr (requires { toString(a); })
        return toString(a);
    else
        return u"?"_s;
}

class CellArg {
public:
    virtual ~CellArg() = default;
    // Only called between arguments of one family, hence of one type.
    virtual bool equals(const CellArg& other) const = 0;
};

template <class A>
class CellArgOf final : public CellArg {
public:
    explicit CellArgOf(A v) : value(std::move(v)) {}
    bool equals(const CellArg& other) const override { return value == static_cast<const CellArgOf&>(other).value; }
    A value;
};

// ---- definitions -----------------------------------------------------------

template <class N, class Arg>
class CellFamily;

// What a cell is: its name, lifetime and build. Copies name the same cell.
// N is the cell class (ValueCell<T>, ComputedCell<T> or a notifier class).
template <class N>
class CellDef {
public:
    using Notifier = N;
    using Value = typename N::ValueType;
    using Build = std::function<Value(CellRef&)>;

    CellDef(QString name, CellLifetime lifetime, Build build)
        : identity_(std::make_shared<const int>(0)), name_(std::move(name)), lifetime_(lifetime),
          build_(std::move(build))
    {}

    const QString& name() const { return name_; }
    CellLifetime lifetime() const { return lifetime_; }

private:
    friend class StateContainer;
    friend class CellOverride;
    template <class, class>
    friend class CellFamily;

    CellDef(std::shared_ptr<const void> identity, std::shared_ptr<const CellArg> arg, QString name,
            CellLifetime lifetime, Build build)
        : identity_(std::move(identity)), arg_(std::move(arg)), name_(std::move(name)), lifetime_(lifetime),
          build_(std::move(build))
    {}

    std::shared_ptr<const void> identity_;
    std::shared_ptr<const CellArg> arg_;
    QString name_;
    CellLifetime lifetime_;
    Build build_;
};

template <class T>
using StateCellDef = CellDef<ValueCell<T>>;
template <class T>
using ComputedCellDef = CellDef<ComputedCell<T>>;

// One cell per argument value: family(a) and family(b) name the same cell
// when a == b.
template <class N, class Arg>
class CellFamily {
public:
    using Value = typename N::ValueType;
    using Build = std::function<Value(CellRef&, const Arg&)>;

    CellFamily(QString name, CellLifetime lifetime, Build build)
        : recipe_(std::make_shared<const Recipe>(Recipe{std::move(name), lifetime, std::move(build)}))
    {}

    CellDef<N> operator()(Arg arg) const
    {
        auto boxed = std::make_shared<const CellArgOf<Arg>>(std::move(arg));
        const QString name = recipe_->name + u'(' + cellArgText(boxed->value) + u')';
        return CellDef<N>(recipe_, boxed, name, recipe_->lifetime,
                          [recipe = recipe_, boxed](CellRef& ref) { return recipe->build(ref, boxed->value); });
    }

    const QString& name() const { return recipe_->name; }

private:
    struct Recipe {
        QString name;
        CellLifetime lifetime;
        Build build;
    };
    std::shared_ptr<const Recipe> recipe_;
};

// Replaces the build of one cell in one container: the cell starts (and starts
// again after being dropped or invalidated) from the override's value.
class CellOverride {
public:
    template <class N>
    static CellOverride with(const CellDef<N>& def, typename CellDef<N>::Build build)
    {
        CellOverride o;
        o.identity_ = def.identity_;
        o.arg_ = def.arg_;
        o.build_ = std::make_shared<const typename CellDef<N>::Build>(std::move(build));
        return o;
    }

    template <class N>
    static CellOverride value(const CellDef<N>& def, typename CellDef<N>::Value v)
    {
        return with(def, [v = std::move(v)](CellRef&) { return v; });
    }

private:
    friend class StateContainer;
    CellOverride() = default;
    std::shared_ptr<const void> identity_;
    std::shared_ptr<const CellArg> arg_;
    std::shared_ptr<const void> build_;
};

// ---- build context ---------------------------------------------------------

// Handed to a build function. watch() reads a cell and makes this cell depend
// on it; read() only reads.
class CellRef {
public:
    template <class N>
    typename N::ValueType watch(const CellDef<N>& def);
    template <class N>
    typename N::ValueType read(const CellDef<N>& def);

    // Runs before the next build of this cell and when the cell is dropped.
    void onDispose(std::function<void()> fn) { self_.cleanups_.push_back(std::move(fn)); }
    // A QObject that lives until the next build or until the cell is dropped.
    QObject* scope();
    // The cell being built (for builds that push later values into it).
    CellNode& self() { return self_; }
    StateContainer& container() { return container_; }

private:
    friend class StateContainer;
    CellRef(StateContainer& c, CellNode& self) : container_(c), self_(self) {}
    StateContainer& container_;
    CellNode& self_;
};

// ---- subscriptions ---------------------------------------------------------

// A listener's registration, owned by a QObject (its parent): deleting the
// owner, or the subscription, ends it. It never outlives its container's cell.
class CellSubscription : public QObject {
    Q_OBJECT
public:
    ~CellSubscription() override;
    bool active() const { return container_ != nullptr; }

private:
    friend class StateContainer;
    CellSubscription(StateContainer* container, CellNode* node, std::uint64_t id, QObject* owner);
    StateContainer* container_;
    CellNode* node_;
    std::uint64_t id_;
};

// ---- the container ---------------------------------------------------------

class StateContainer : public QObject {
    Q_OBJECT
public:
    explicit StateContainer(QList<CellOverride> overrides = {}, QObject* parent = nullptr);
    ~StateContainer() override;

    // The cell's value; builds the cell on first use.
    template <class N>
    typename N::ValueType read(const CellDef<N>& def)
    {
        return obtain(def).state();
    }

    // The cell object, for notifier operations; builds the cell on first use.
    template <class N>
    N& notifier(const CellDef<N>& def)
    {
        return obtain(def);
    }

    // The cell object only when the cell is currently built, else null.
    template <class N>
    N* mountedNotifier(const CellDef<N>& def)
    {
        return static_cast<N*>(find(def.identity_.get(), def.arg_.get()));
    }

    template <class N>
    bool exists(const CellDef<N>& def) const
    {
        return find(def.identity_.get(), def.arg_.get()) != nullptr;
    }

    template <class N>
    void set(const CellDef<N>& def, typename N::ValueType value)
    {
        static_assert(N::writable, "a computed cell cannot be set");
        obtain(def).set(std::move(value));
    }

    template <class N, class F>
    void update(const CellDef<N>& def, F&& fn)
    {
        static_assert(N::writable, "a computed cell cannot be updated");
        obtain(def).update(std::forward<F>(fn));
    }

    // Builds the cell again from its build (or override): a changed value
    // reaches the listeners. Does nothing for a cell that is not built.
    template <class N>
    void invalidate(const CellDef<N>& def)
    {
        if (CellNode* node = find(def.identity_.get(), def.arg_.get()))
            invalidateNode(node);
    }

    // Calls fn(next) or fn(previous, next) on every change of the cell while
    // the owner lives. With fireImmediately, fn also runs at once with the
    // current value (as both previous and next).
    template <class N, class F>
    CellSubscription* listen(const CellDef<N>& def, QObject* owner, F&& fn, bool fireImmediately = false);

    // Keeps the cell built while the returned object lives, as a watcher
    // would: an operation that writes an auto cell and reads it back after an
    // await holds it for that time, so the value it wrote is still there.
    template <class N>
    std::unique_ptr<QObject> hold(const CellDef<N>& def)
    {
        auto owner = std::make_unique<QObject>();
        listen(def, owner.get(), [](const typename N::ValueType&) {});
        return owner;
    }

    // Number of built cells (for tests and diagnostics).
    int cellCount() const;
    // How often the cell has been built (computed) since it was last created;
    // 0 when it is not built (for tests and diagnostics).
    template <class N>
    std::uint64_t buildCount(const CellDef<N>& def) const
    {
        const CellNode* node = find(def.identity_.get(), def.arg_.get());
        return node ? node->builds_ : 0;
    }

private:
    friend class CellNode;
    friend class CellRef;
    friend class CellSubscription;
    struct Entry {
        std::shared_ptr<const void> identity; // keeps the key of cells_ from being reused
        std::shared_ptr<const CellArg> arg;
        std::unique_ptr<CellNode> node;
    };

    template <class N>
    N& obtain(const CellDef<N>& def);

    CellNode* find(const void* identity, const CellArg* arg) const;
    const CellOverride* overrideFor(const void* identity, const CellArg* arg) const;
    void insert(std::shared_ptr<const void> identity, std::shared_ptr<const CellArg> arg,
                std::unique_ptr<CellNode> node);
    void remove(CellNode* node);
    void refresh(CellNode* node);
    void runBuild(CellNode* node);
    void link(CellNode* reader, CellNode* dependency);
    void unlink(CellNode* reader, CellNode* dependency);
    void markChanged(CellNode* node);
    void mark(CellNode* node, CellNode::Freshness level);
    void invalidateNode(CellNode* node);
    void flush();
    void scheduleSweep();
    void sweep();
    void dispose(CellNode* node);
    void detach(CellSubscription* sub);
    bool building() const { return buildDepth_ > 0; }

    QList<CellOverride> overrides_;
    std::unordered_map<const void*, std::vector<Entry>> cells_;
    std::deque<CellNode*> queue_;
    std::vector<CellSubscription*> subscriptions_;
    int buildDepth_ = 0;
    bool flushing_ = false;
    bool sweepQueued_ = false;
};

template <class N>
N& StateContainer::obtain(const CellDef<N>& def)
{
    if (CellNode* found = find(def.identity_.get(), def.arg_.get()))
        return static_cast<N&>(*found);
    auto node = std::make_unique<N>();
    N& cell = *node;
    if (const CellOverride* o = overrideFor(def.identity_.get(), def.arg_.get()))
        cell.build_ = *static_cast<const typename CellDef<N>::Build*>(o->build_.get());
    else
        cell.build_ = def.build_;
    cell.name_ = def.name_;
    cell.lifetime_ = def.lifetime_;
    insert(def.identity_, def.arg_, std::move(node));
    try {
        refresh(&cell);
    } catch (...) {
        remove(&cell);
        throw;
    }
    if (cell.lifetime_ == CellLifetime::autoDispose)
        scheduleSweep();
    return cell;
}

template <class N, class F>
CellSubscription* StateContainer::listen(const CellDef<N>& def, QObject* owner, F&& fn, bool fireImmediately)
{
    using T = typename N::ValueType;
    if (!owner)
        throw std::invalid_argument("a subscription needs an owner");
    N& cell = obtain(def);
    refresh(&cell);
    typename BasicCell<T>::Listener listener;
    if constexpr (std::is_invocable_v<F, const T&, const T&>)
        listener = std::forward<F>(fn);
    else
        listener = [f = std::forward<F>(fn)](const T&, const T& next) { f(next); };
    const auto id = cell.addListener(listener);
    auto* sub = new CellSubscription(this, &cell, id, owner);
    subscriptions_.push_back(sub);
    if (fireImmediately) {
        const T now = *cell.value_;
        listener(now, now);
    }
    return sub;
}

template <class N>
typename N::ValueType CellRef::watch(const CellDef<N>& def)
{
    N& cell = container_.obtain(def);
    container_.refresh(&cell);
    container_.link(&self_, &cell);
    return *cell.value_;
}

template <class N>
typename N::ValueType CellRef::read(const CellDef<N>& def)
{
    return container_.read(def);
}

} // namespace tovra
