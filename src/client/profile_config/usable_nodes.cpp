#include "profile_config/usable_nodes.h"

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/parser.h>

#include <istream>
#include <memory>
#include <optional>
#include <streambuf>
#include <string_view>
#include <vector>

namespace tovra {

namespace {

// The text read where it lies, not copied into a string stream.
class BorrowedBuffer : public std::streambuf {
public:
    explicit BorrowedBuffer(const QByteArray& bytes)
    {
        char* begin = const_cast<char*>(bytes.constData()); // only ever read
        setg(begin, begin, begin + bytes.size());
    }
};

// What a node's place in the answer needs of it. A lookup by key matches
// scalar keys by their text, so that is all a key keeps; a later duplicate
// of a key is never seen by a lookup, so only the first one is kept.
enum class Kind { null, scalar, sequence, map };
enum class Word { other, proxies, proxyProviders, name };

struct Collection;

struct Value {
    Kind kind = Kind::null;
    Word word = Word::other;
    // The sequence or mapping; shared with an anchor's aliases, which see it
    // as it ends up.
    std::shared_ptr<Collection> collection;
};

struct Collection {
    Kind kind = Kind::map;
    bool complete = false;
    // A mapping's pairs so far, its key waiting for a value and the values
    // of the first of the keys that matter.
    int pairs = 0;
    bool awaitingValue = false;
    Word key = Word::other;
    std::optional<Value> name;
    std::optional<Value> proxies;
    std::optional<Value> proxyProviders;
    // A sequence's items: whether one is a usable proxy, and the items still
    // being read when they were aliased here (decided at the end).
    bool holdsUsableProxy = false;
    std::vector<std::shared_ptr<Collection>> undecided;
};

Word wordOf(std::string_view text)
{
    if (text == "proxies")
        return Word::proxies;
    if (text == "proxy-providers")
        return Word::proxyProviders;
    if (text == "name")
        return Word::name;
    return Word::other;
}

// A mapping with a name that is not null. Needs only what is known when a
// mapping ends: its first "name" and that value's kind.
bool isUsableProxy(const Collection& c) { return c.kind == Kind::map && c.name && c.name->kind != Kind::null; }

class UsableNodesScan : public YAML::EventHandler {
public:
    ~UsableNodesScan() override
    {
        // An alias may point back into its own anchor: the only cycles there
        // are pass through an anchor, and letting go of what each anchored
        // collection holds breaks them all.
        for (Value& anchored : anchors_)
            if (anchored.collection)
                release(*anchored.collection);
        for (const std::shared_ptr<Collection>& open : open_)
            release(*open);
    }

    bool answer() const
    {
        if (!root_ || root_->kind != Kind::map)
            return false;
        const Collection& top = *root_->collection;
        if (top.proxies && top.proxies->kind == Kind::sequence) {
            const Collection& list = *top.proxies->collection;
            if (list.holdsUsableProxy)
                return true;
            for (const std::shared_ptr<Collection>& item : list.undecided)
                if (isUsableProxy(*item))
                    return true;
        }
        return top.proxyProviders && top.proxyProviders->kind == Kind::map
               && top.proxyProviders->collection->pairs > 0;
    }

    void OnDocumentStart(const YAML::Mark&) override {}
    void OnDocumentEnd() override {}
    void OnNull(const YAML::Mark&, YAML::anchor_t anchor) override { finish(Value{}, anchor); }
    void OnAlias(const YAML::Mark&, YAML::anchor_t anchor) override
    {
        // The parser has refused an unknown anchor already.
        finish(anchor < anchors_.size() ? anchors_[anchor] : Value{}, YAML::NullAnchor);
    }
    void OnScalar(const YAML::Mark&, const std::string&, YAML::anchor_t anchor, const std::string& value) override
    {
        finish(Value{Kind::scalar, wordOf(value), nullptr}, anchor);
    }
    void OnSequenceStart(const YAML::Mark&, const std::string&, YAML::anchor_t anchor,
                         YAML::EmitterStyle::value) override
    {
        start(Kind::sequence, anchor);
    }
    void OnSequenceEnd() override { end(); }
    void OnMapStart(const YAML::Mark&, const std::string&, YAML::anchor_t anchor, YAML::EmitterStyle::value) override
    {
        start(Kind::map, anchor);
    }
    void OnMapEnd() override { end(); }

private:
    static void release(Collection& c)
    {
        c.name.reset();
        c.proxies.reset();
        c.proxyProviders.reset();
        c.undecided.clear();
    }

    void remember(YAML::anchor_t anchor, const Value& value)
    {
        if (anchor == YAML::NullAnchor)
            return;
        if (anchors_.size() <= anchor)
            anchors_.resize(anchor + 1);
        anchors_[anchor] = value;
    }

    void start(Kind kind, YAML::anchor_t anchor)
    {
        auto c = std::make_shared<Collection>();
        c->kind = kind;
        // Registered now: an alias inside the collection is the collection.
        remember(anchor, Value{kind, Word::other, c});
        open_.push_back(std::move(c));
    }

    void end()
    {
        std::shared_ptr<Collection> c = std::move(open_.back());
        open_.pop_back();
        c->complete = true;
        const Kind kind = c->kind;
        finish(Value{kind, Word::other, std::move(c)}, YAML::NullAnchor);
    }

    // A node read whole (or an alias): into its parent, or the root.
    void finish(Value value, YAML::anchor_t anchor)
    {
        remember(anchor, value);
        if (open_.empty()) {
            if (!root_)
                root_ = std::move(value);
            return;
        }
        Collection& parent = *open_.back();
        if (parent.kind == Kind::sequence) {
            if (parent.holdsUsableProxy || value.kind != Kind::map)
                return;
            if (!value.collection->complete)
                parent.undecided.push_back(std::move(value.collection));
            else if (isUsableProxy(*value.collection)) {
                parent.holdsUsableProxy = true;
                parent.undecided.clear();
            }
            return;
        }
        if (!parent.awaitingValue) {
            parent.key = value.kind == Kind::scalar ? value.word : Word::other;
            parent.awaitingValue = true;
            return;
        }
        parent.awaitingValue = false;
        ++parent.pairs;
        std::optional<Value>* slot = nullptr;
        switch (parent.key) {
        case Word::name: slot = &parent.name; break;
        case Word::proxies: slot = &parent.proxies; break;
        case Word::proxyProviders: slot = &parent.proxyProviders; break;
        case Word::other: break;
        }
        if (slot && !*slot)
            *slot = std::move(value);
    }

    std::vector<std::shared_ptr<Collection>> open_;
    std::vector<Value> anchors_;
    std::optional<Value> root_;
};

} // namespace

bool tovraConfigHasUsableNodes(const QByteArray& utf8)
{
    try {
        BorrowedBuffer buffer(utf8);
        std::istream in(&buffer);
        YAML::Parser parser(in);
        UsableNodesScan scan;
        // Read to the end of the document even once the answer is known: a
        // text that is not YAML after all has no usable nodes.
        if (!parser.HandleNextDocument(scan))
            return false;
        return scan.answer();
    } catch (const std::exception&) {
        return false; // not YAML, or nested beyond the reader's limit
    }
}

bool tovraConfigHasUsableNodes(const QString& yaml) { return tovraConfigHasUsableNodes(yaml.toUtf8()); }

} // namespace tovra
