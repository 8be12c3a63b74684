/*
 * Keeps the cell graph consistent by pushing staleness and pulling values. A published value
 * raises its cell's version and marks everything downstream; listened cells go into a queue that
 * flush() empties, the others wait for a read. refresh() compares versions to decide whether a
 * build is needed, and runBuild() records anew which cells were read. Auto cells that lose their
 * last user are dropped later by a queued sweep, never in the middle of a flush or a build.
 */
#include "providers/state_container.h"

#include <QDebug>
#include <QMetaObject>

#include <algorithm>

namespace tovra {

namespace {

bool dependsOn(const std::vector<CellNode*>& nodes, const CellNode* node)
{
    return std::find(nodes.begin(), nodes.end(), node) != nodes.end();
}

} // namespace

// Called from the catch blocks of notify(), so a throwing listener is logged and the remaining
// ones still run.
void reportListenerFailure(const QString& cell, const char* what)
{
    qWarning().noquote() << "listener of" << cell << "failed:" << what;
}

// ---- CellNode ----------------------------------------------------------------

CellNode::~CellNode() = default;

QObject* CellNode::context()
{
    // Made on first use and kept across rebuilds, unlike the build scope, which ends with each
    // build.
    if (!context_)
        context_ = std::make_unique<QObject>();
    return context_.get();
}

void CellNode::ensureFresh() { container_->refresh(this); }

// Runs before the listeners are told, so a listener that reads a derived cell already finds it
// marked stale and gets the new value.
void CellNode::changed() { container_->markChanged(this); }

void CellNode::settle() { container_->flush(); }

void CellNode::checkWritable() const
{
    // Only set() comes through here. commitBuild() publishes directly, which lets a nested build
    // store its result while an outer one is still running.
    if (container_->building())
        throw std::logic_error(("cell " + name_ + " written while a cell is being built").toStdString());
}

void CellNode::runCleanups()
{
    // Moved out first, so a cleanup that touches the member list cannot disturb the loop.
    auto cleanups = std::move(cleanups_);
    cleanups_.clear();
    for (auto& fn : cleanups)
        fn();
    // Goes after the cleanups, which may still use objects parented to it.
    buildScope_.reset();
}

QObject* CellRef::scope()
{
    if (!self_.buildScope_)
        self_.buildScope_ = std::make_unique<QObject>();
    return self_.buildScope_.get();
}

// ---- CellSubscription ------------------------------------------------------

CellSubscription::CellSubscription(StateContainer* container, CellNode* node, std::uint64_t id, QObject* owner)
    : QObject(owner), container_(container), node_(node), id_(id)
{}

CellSubscription::~CellSubscription()
{
    if (container_)
        container_->detach(this);
}

// ---- StateContainer --------------------------------------------------------

StateContainer::StateContainer(QList<CellOverride> overrides, QObject* parent)
    : QObject(parent), overrides_(std::move(overrides))
{}

StateContainer::~StateContainer()
{
    // Subscriptions belong to other QObjects and may outlive the container; without this their
    // destructors would call detach() on a destroyed object.
    for (auto* sub : subscriptions_)
        sub->container_ = nullptr;
    subscriptions_.clear();
    flushing_ = true; // no propagation while cells go away
    queue_.clear();
    for (auto& [key, entries] : cells_)
        for (auto& e : entries) {
            // Cleanups and contexts of all cells end before the first node is freed by the clear
            // below.
            e.node->runCleanups();
            e.node->context_.reset();
        }
    cells_.clear();
}

int StateContainer::cellCount() const
{
    int n = 0;
    for (const auto& [key, entries] : cells_)
        n += static_cast<int>(entries.size());
    return n;
}

CellNode* StateContainer::find(const void* identity, const CellArg* arg) const
{
    const auto it = cells_.find(identity);
    if (it == cells_.end())
        return nullptr;
    for (const auto& e : it->second) {
        // A plain cell matches only a lookup without an argument, a family member only one with an
        // equal argument.
        if ((!arg && !e.arg) || (arg && e.arg && e.arg->equals(*arg)))
            return e.node.get();
    }
    return nullptr;
}

const CellOverride* StateContainer::overrideFor(const void* identity, const CellArg* arg) const
{
    // The first matching override wins if several name the same cell.
    for (const auto& o : overrides_) {
        if (o.identity_.get() != identity)
            continue;
        if ((!arg && !o.arg_) || (arg && o.arg_ && o.arg_->equals(*arg)))
            return &o;
    }
    return nullptr;
}

void StateContainer::insert(std::shared_ptr<const void> identity, std::shared_ptr<const CellArg> arg,
                            std::unique_ptr<CellNode> node)
{
    node->container_ = this;
    // Taken before identity is moved away. The entry keeps identity alive, so the raw address used
    // as key cannot be reused by another definition while the cell exists.
    const void* key = identity.get();
    cells_[key].push_back(Entry{std::move(identity), std::move(arg), std::move(node)});
}

void StateContainer::remove(CellNode* node)
{
    for (auto it = cells_.begin(); it != cells_.end(); ++it) {
        auto& entries = it->second;
        const auto e =
            std::find_if(entries.begin(), entries.end(), [node](const Entry& x) { return x.node.get() == node; });
        if (e == entries.end())
            continue;
        // Only the links to what this node read are undone; the caller must make sure that no
        // other cell still depends on it.
        for (const auto& d : node->dependencies_)
            std::erase(d.node->dependents_, node);
        // A queued pointer would otherwise dangle in flush().
        std::erase(queue_, node);
        entries.erase(e);
        if (entries.empty())
            cells_.erase(it);
        return;
    }
}

// Brings a node up to date: a node marked "check" first asks its
// dependencies; only when one of them really changed is it built again.
void StateContainer::refresh(CellNode* node)
{
    if (node->freshness_ == CellNode::Freshness::clean)
        return;
    if (node->freshness_ == CellNode::Freshness::check) {
        // A copy, because refreshing a dependency can notify listeners, and one of them may read
        // and rebuild this very node.
        const auto deps = node->dependencies_;
        for (const auto& d : deps) {
            refresh(d.node);
            // If a dependency was linked at version 3 and its rebuild yields an equal value, it
            // stays at 3 and this node becomes clean without a build; at 4 it is built again.
            if (d.node->version_ != d.version) {
                node->freshness_ = CellNode::Freshness::dirty;
                break;
            }
        }
        if (node->freshness_ == CellNode::Freshness::check) {
            node->freshness_ = CellNode::Freshness::clean;
            return;
        }
    }
    runBuild(node);
}

void StateContainer::runBuild(CellNode* node)
{
    // A node stays dirty during its build, so a cycle such as A reading B reading A comes back
    // here with building_ set instead of recursing forever.
    if (node->building_)
        throw std::logic_error(("cell " + node->name_ + " depends on itself").toStdString());
    node->runCleanups();
    // The old dependencies still list this node as a dependent during the build, so link() does
    // not add it twice.
    auto previous = std::move(node->dependencies_);
    node->dependencies_.clear();
    auto previousNodes = [&] {
        std::vector<CellNode*> v;
        for (const auto& d : previous)
            v.push_back(d.node);
        return v;
    };
    auto currentNodes = [node] {
        std::vector<CellNode*> v;
        for (const auto& d : node->dependencies_)
            v.push_back(d.node);
        return v;
    };

    node->building_ = true;
    ++node->builds_;
    ++buildDepth_;
    CellRef ref(*this, *node);
    try {
        node->build(ref);
    } catch (...) {
        node->building_ = false;
        --buildDepth_;
        // A failed build keeps the old value and the old links; only dependencies met for the
        // first time in this attempt are let go.
        const auto keep = previousNodes();
        for (auto* d : currentNodes())
            if (!dependsOn(keep, d))
                unlink(node, d);
        node->dependencies_ = std::move(previous);
        node->freshness_ = CellNode::Freshness::dirty; // the next read tries again
        throw;
    }
    node->building_ = false;
    --buildDepth_;
    const auto now = currentNodes();
    // If the last build read A and B and this one A and C, only B is unlinked; C was linked while
    // building.
    for (const auto& d : previous)
        if (!dependsOn(now, d.node))
            unlink(node, d.node);
    // Set before publishing, since a listener may read this cell and would otherwise start another
    // build.
    node->freshness_ = CellNode::Freshness::clean;
    node->commitBuild();
    // Flushes were held back during nested builds, and publishing an equal value does not settle,
    // so the outermost build empties the queue.
    if (buildDepth_ == 0)
        flush();
}

void StateContainer::link(CellNode* reader, CellNode* dependency)
{
    for (const auto& d : reader->dependencies_)
        if (d.node == dependency)
            return;
    // The version is noted at the first read and kept for repeated ones, so the dependency must be
    // up to date before it is linked.
    reader->dependencies_.push_back({dependency, dependency->version_});
    if (!dependsOn(dependency->dependents_, reader))
        dependency->dependents_.push_back(reader);
}

void StateContainer::unlink(CellNode* reader, CellNode* dependency)
{
    std::erase(dependency->dependents_, reader);
    if (dependency->lifetime_ == CellLifetime::autoDispose)
        scheduleSweep();
}

void StateContainer::markChanged(CellNode* node)
{
    ++node->version_;
    const auto dependents = node->dependents_;
    for (auto* d : dependents)
        mark(d, CellNode::Freshness::dirty);
}

void StateContainer::mark(CellNode* node, CellNode::Freshness level)
{
    // Relies on the order clean, check, dirty. If A feeds B and C and both feed D, marking B sets
    // D to check, and the walk through C stops at D.
    if (node->freshness_ >= level)
        return;
    node->freshness_ = level;
    if (node->hasListeners() && !node->queued_) {
        node->queued_ = true;
        queue_.push_back(node);
    }
    for (auto* d : node->dependents_)
        mark(d, CellNode::Freshness::check);
}

void StateContainer::invalidateNode(CellNode* node)
{
    // Queued here because mark() returns early for a node that is already dirty, for example after
    // a failed build.
    if (node->hasListeners() && !node->queued_) {
        node->queued_ = true;
        queue_.push_back(node);
    }
    mark(node, CellNode::Freshness::dirty);
    flush();
}

// Brings every listened cell that a change reached up to date; their
// listeners are told as their values change.
void StateContainer::flush()
{
    // A change made by a listener during a flush only adds to the queue; the loop already running
    // picks it up.
    if (flushing_ || buildDepth_ > 0)
        return;
    flushing_ = true;
    while (!queue_.empty()) {
        CellNode* node = queue_.front();
        queue_.pop_front();
        // Cleared before the refresh so that the node can be queued again by a change made
        // meanwhile.
        node->queued_ = false;
        try {
            refresh(node);
        } catch (const std::exception& e) {
            qWarning().noquote() << "cell" << node->name_ << "failed to build:" << e.what();
        } catch (...) {
            qWarning().noquote() << "cell" << node->name_ << "failed to build";
        }
    }
    flushing_ = false;
}

void StateContainer::scheduleSweep()
{
    if (sweepQueued_)
        return;
    // Many releases before the event loop runs share one sweep, and a cell that finds a new user
    // by then survives.
    sweepQueued_ = true;
    QMetaObject::invokeMethod(
        this, [this] { sweep(); }, Qt::QueuedConnection);
}

// Drops the auto cells that nothing listens to and no other cell reads.
void StateContainer::sweep()
{
    // Cleared first, or the rescheduling below would be ignored.
    sweepQueued_ = false;
    if (flushing_ || buildDepth_ > 0) {
        scheduleSweep();
        return;
    }
    // Repeats because dropping a cell can free those it read: if B reads A and nobody uses B, the
    // first round drops B and the second A.
    for (;;) {
        std::vector<CellNode*> idle;
        for (const auto& [key, entries] : cells_)
            for (const auto& e : entries) {
                CellNode* n = e.node.get();
                if (n->lifetime_ == CellLifetime::autoDispose && !n->hasListeners() && n->dependents_.empty())
                    idle.push_back(n);
            }
        if (idle.empty())
            return;
        for (auto* n : idle)
            dispose(n);
    }
}

void StateContainer::dispose(CellNode* node)
{
    // Cleanups, timers and connections end while the node is still whole; remove() then frees it.
    node->runCleanups();
    node->context_.reset();
    remove(node);
}

void StateContainer::detach(CellSubscription* sub)
{
    sub->node_->removeListener(sub->id_);
    std::erase(subscriptions_, sub);
    if (sub->node_->lifetime_ == CellLifetime::autoDispose)
        scheduleSweep();
    // Tells the subscription's destructor that there is nothing left to detach.
    sub->container_ = nullptr;
    sub->node_ = nullptr;
}

} // namespace tovra
