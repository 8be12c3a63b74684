/*
 * Reads a reply in two passes: ProxiesReader::read() walks the JSON text once and notes the fields
 * it needs, then groups() builds the records from those notes. The split is needed because a group
 * may name members that appear later in the text. The notes are mostly string views into the text
 * and the parser's buffers, so both must stay alive and unchanged until groups() returns; the
 * result holds its own strings. Malformed JSON met on the way throws at once, while a value of the
 * wrong kind throws only when a record needs it.
 */
#include "core/proxies_reader.h"

#include "core/simd_json.h"

#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tovra {

namespace {

namespace ondemand = simdjson::ondemand;
using simdjson::error_code;

// The tree decoder keeps the last of repeated keys; so does every reader
// here. A value of an unexpected kind fails only when it is used, as it does
// in the tree reader.

// One scalar key of an entry as last seen.
struct Slot {
    // The field readers treat absent and null alike; other covers numbers, arrays and objects.
    enum class Kind : std::uint8_t { absent, null, text, boolean, other };
    Kind kind = Kind::absent;
    bool flag = false;
    std::string_view text; // the unescaped text
    std::string_view raw;  // the value as JSON, for a failure's words
};

// A list of names as last seen: [first, first + count) of the shared names.
struct NameList {
    enum class Kind : std::uint8_t { absent, null, list, notList, badName };
    Kind kind = Kind::absent;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    std::string_view raw; // notList: the value; badName: the first name that is no text
};

// Either object is true and the slots are filled, or it is false and only raw is set, for the
// message should a group list this entry as a member.
struct Entry {
    bool object = false;
    std::string_view raw; // the value, when it is no object
    Slot name, type, now, hidden, testUrl, icon;
    NameList all;
};

// Turns simdjson's error codes into exceptions; success is zero and passes.
void check(error_code error)
{
    if (error)
        simd::fail(error);
}

// The value as JSON text; the value is consumed.
std::string_view rawOf(ondemand::value value)
{
    std::string_view out;
    check(simd::rawJson(value, out));
    return out;
}

// Takes a reference because asking for the type does not consume the value, which the caller still
// has to read.
ondemand::json_type typeOf(ondemand::value& value)
{
    ondemand::json_type type;
    check(value.type().get(type));
    return type;
}

void readSlot(ondemand::value value, Slot& slot)
{
    // Starting afresh leaves nothing of an earlier repeated key: "now":"a" followed by "now":null
    // ends as null, not as "a".
    slot = Slot{};
    const ondemand::json_type type = typeOf(value);
    switch (type) {
    case ondemand::json_type::string:
        slot.kind = Slot::Kind::text;
        slot.raw = value.raw_json_token();
        check(value.get_string().get(slot.text));
        return;
    case ondemand::json_type::boolean:
        slot.kind = Slot::Kind::boolean;
        slot.raw = value.raw_json_token();
        check(value.get_bool().get(slot.flag));
        return;
    case ondemand::json_type::null:
        slot.kind = Slot::Kind::null;
        return;
    default:
        slot.kind = Slot::Kind::other;
        slot.raw = rawOf(value);
        return;
    }
}

QString qtext(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// The reading rules of the records' fields, applied to a slot.
[[noreturn]] void missing(const char* key) { throw JsonReadError(std::string("Required key is missing: ") + key); }

// Gives no value for an absent or null key and throws for anything that is not a text, so "now":5
// fails here rather than becoming "5".
std::optional<QString> optionalText(const Slot& slot)
{
    switch (slot.kind) {
    case Slot::Kind::absent:
    case Slot::Kind::null:
        return std::nullopt;
    case Slot::Kind::text:
        return qtext(slot.text);
    default:
        simd::wrongKind("a text", slot.raw);
    }
}

QString requiredText(const Slot& slot, const char* key)
{
    if (slot.kind == Slot::Kind::absent || slot.kind == Slot::Kind::null)
        missing(key);
    // With absent and null ruled out, optionalText() either returns a text or throws, so the
    // dereference always has a value.
    return *optionalText(slot);
}

std::optional<bool> optionalFlag(const Slot& slot)
{
    switch (slot.kind) {
    case Slot::Kind::absent:
    case Slot::Kind::null:
        return std::nullopt;
    case Slot::Kind::boolean:
        return slot.flag;
    default:
        simd::wrongKind("a boolean", slot.raw);
    }
}

// Compares the exact spelling, case included, and lets groups() pass over entries of other types
// before parseGroupType() is called.
bool isGroupTypeName(std::string_view text)
{
    for (GroupType type : enumValues<GroupType>())
        if (enumName(type) == text)
            return true;
    return false;
}

// Call read() first and groups() after it; between them the order in which "proxies" and "all"
// stood in the text no longer matters.
class ProxiesReader {
public:
    void read(ondemand::object data)
    {
        for (auto member : data) {
            ondemand::field field;
            check(std::move(member).get(field));
            std::string_view key;
            check(field.unescaped_key().get(key));
            if (key == "proxies")
                readProxies(field.value());
            else if (key == "all")
                readNames(field.value(), all_);
        }
    }

    QList<Group> groups()
    {
        if (proxiesKind_ == Slot::Kind::absent || proxiesKind_ == Slot::Kind::null)
            missing("proxies");
        if (proxiesKind_ == Slot::Kind::other)
            simd::wrongKind("an object", proxiesRaw_);
        // Comes before the test for an empty map, so {"proxies":{}} without an "all" still fails
        // for the missing key instead of giving an empty list.
        const std::vector<std::string_view> order = names(all_, "all");
        if (byName_.empty())
            return {};

        // Sized once for all entries and not resized while groups are built, so the references
        // member() returns stay valid.
        members_.assign(entries_.size(), std::nullopt);
        QList<Group> out;
        // The result follows the top-level "all": names without an entry are skipped, and a name
        // listed twice yields its group twice.
        for (std::string_view name : order) {
            auto found = byName_.find(name);
            if (found == byName_.end())
                continue;
            const Entry& entry = entries_[found->second];
            // An entry that is no object or has no known group type is passed over silently here,
            // whereas member() throws for a non-object that a group lists.
            if (!entry.object || entry.type.kind != Slot::Kind::text || !isGroupTypeName(entry.type.text))
                continue;
            out.append(group(entry));
        }
        return out;
    }

private:
    void readProxies(ondemand::value value)
    {
        // A repeated "proxies" replaces the earlier one whole.
        entries_.clear();
        // names_ is not cleared with these, because all_ may already refer to a range in it; the
        // names of dropped entries merely stay unused.
        byName_.clear();
        const ondemand::json_type type = typeOf(value);
        if (type == ondemand::json_type::null) {
            proxiesKind_ = Slot::Kind::null;
            return;
        }
        if (type != ondemand::json_type::object) {
            proxiesKind_ = Slot::Kind::other;
            proxiesRaw_ = rawOf(value);
            return;
        }
        proxiesKind_ = Slot::Kind::text;
        ondemand::object proxies;
        check(value.get_object().get(proxies));
        for (auto member : proxies) {
            ondemand::field field;
            check(std::move(member).get(field));
            std::string_view name;
            check(field.unescaped_key().get(name));
            const auto index = std::uint32_t(entries_.size());
            entries_.push_back(readEntry(field.value()));
            // A repeated name points the map at the newer entry: keys A, B, A take indexes 0, 1,
            // 2, and A ends at 2. Entry 0 stays in the vector, so the other indexes hold, but no
            // lookup reaches it.
            byName_.insert_or_assign(name, index);
        }
    }

    Entry readEntry(ondemand::value value)
    {
        Entry entry;
        const ondemand::json_type type = typeOf(value);
        if (type != ondemand::json_type::object) {
            entry.raw = rawOf(value);
            return entry;
        }
        entry.object = true;
        ondemand::object object;
        check(value.get_object().get(object));
        for (auto member : object) {
            ondemand::field field;
            check(std::move(member).get(field));
            std::string_view key;
            check(field.unescaped_key().get(key));
            if (key == "name")
                readSlot(field.value(), entry.name);
            else if (key == "type")
                readSlot(field.value(), entry.type);
            else if (key == "now")
                readSlot(field.value(), entry.now);
            else if (key == "all")
                readNames(field.value(), entry.all);
            else if (key == "hidden")
                readSlot(field.value(), entry.hidden);
            else if (key == "testUrl")
                readSlot(field.value(), entry.testUrl);
            else if (key == "icon")
                readSlot(field.value(), entry.icon);
        }
        return entry;
    }

    void readNames(ondemand::value value, NameList& list)
    {
        list = NameList{};
        const ondemand::json_type type = typeOf(value);
        if (type == ondemand::json_type::null) {
            list.kind = NameList::Kind::null;
            return;
        }
        if (type != ondemand::json_type::array) {
            list.kind = NameList::Kind::notList;
            list.raw = rawOf(value);
            return;
        }
        list.kind = NameList::Kind::list;
        // The list's names are appended behind those of earlier lists. With 5 names stored, a list
        // of 3 gets first 5 and count 3. Indexes are kept rather than pointers, since names_ may
        // reallocate as it grows.
        list.first = std::uint32_t(names_.size());
        ondemand::array array;
        check(value.get_array().get(array));
        for (auto element : array) {
            ondemand::value item;
            check(std::move(element).get(item));
            if (list.kind != NameList::Kind::list)
                continue; // the first name that is no text decides
            const ondemand::json_type itemType = typeOf(item);
            if (itemType != ondemand::json_type::string) {
                // For ["a",5,"b"] the kind becomes badName with raw 5, and "b" is not stored.
                // names() throws on that kind, so the shortened range is never used.
                list.kind = NameList::Kind::badName;
                list.raw = rawOf(item);
                continue;
            }
            std::string_view text;
            check(item.get_string().get(text));
            names_.push_back(text);
        }
        list.count = std::uint32_t(names_.size()) - list.first;
    }

    // The names of a list read as QList<QString> would read it.
    std::vector<std::string_view> names(const NameList& list, const char* key) const
    {
        // Each case but list ends in a function that does not return, so only a proper list
        // reaches the copy below.
        switch (list.kind) {
        case NameList::Kind::absent:
        case NameList::Kind::null:
            missing(key);
        case NameList::Kind::notList:
            simd::wrongKind("a list", list.raw);
        case NameList::Kind::badName:
            simd::wrongKind("a text", list.raw);
        case NameList::Kind::list:
            break;
        }
        return std::vector<std::string_view>(names_.begin() + list.first, names_.begin() + list.first + list.count);
    }

    // The order of the reads decides which failure is reported: a "now" of the wrong kind is
    // thrown before a missing "name".
    Group group(const Entry& entry)
    {
        Group group;
        group.type = parseGroupType(qtext(entry.type.text));
        group.now = optionalText(entry.now);
        group.hidden = optionalFlag(entry.hidden);
        group.testUrl = optionalText(entry.testUrl);
        group.icon = optionalText(entry.icon).value_or(QString());
        group.name = requiredText(entry.name, "name");
        // Unlike the top-level list, a group's "all" may be absent or null; the group then has no
        // members.
        if (entry.all.kind == NameList::Kind::absent || entry.all.kind == NameList::Kind::null)
            return group;
        const std::vector<std::string_view> memberNames = names(entry.all, "all");
        group.all.reserve(qsizetype(memberNames.size()));
        for (std::string_view name : memberNames) {
            auto found = byName_.find(name);
            // Members without an entry are dropped, and the rest keep the list's order, repeats
            // included.
            if (found != byName_.end())
                group.all.append(member(found->second));
        }
        return group;
    }

    // Each member is read once, however many groups list it.
    const Proxy& member(std::uint32_t index)
    {
        // Filled on first use, so a faulty entry that no returned group lists never causes a
        // failure. The proxy is stored only once all its fields were read.
        std::optional<Proxy>& cached = members_[index];
        if (!cached) {
            const Entry& entry = entries_[index];
            if (!entry.object)
                simd::wrongKind("an object", entry.raw);
            Proxy proxy;
            proxy.name = requiredText(entry.name, "name");
            proxy.type = requiredText(entry.type, "type");
            proxy.now = optionalText(entry.now);
            cached = std::move(proxy);
        }
        return *cached;
    }

    Slot::Kind proxiesKind_ = Slot::Kind::absent; // text stands for an object
    std::string_view proxiesRaw_;
    NameList all_;
    std::vector<Entry> entries_;
    // Maps a name to its latest index in entries_; the keys are views into the parser's buffers.
    std::unordered_map<std::string_view, std::uint32_t> byName_;
    std::vector<std::string_view> names_;
    // Runs parallel to entries_, one place for each index.
    std::vector<std::optional<Proxy>> members_;
};

} // namespace

QList<Group> readProxiesGroups(const QByteArray& dataText)
{
    const simd::PaddedText text(dataText);
    // Locals are destroyed in reverse order, so the reader and the document are gone before this
    // gives back the buffers they point into, and the text goes last.
    const simd::ReleaseLargeBuffers release;
    // The parser is shared by everything on this thread, and a new iterate() invalidates the
    // document before it, so no other reading may start on this thread until groups() has
    // returned.
    ondemand::parser& parser = simd::threadParser();
    ondemand::document document;
    check(parser.iterate(text.view()).get(document));
    ondemand::object data;
    check(document.get_object().get(data));
    ProxiesReader reader;
    reader.read(data);
    return reader.groups();
}

} // namespace tovra
