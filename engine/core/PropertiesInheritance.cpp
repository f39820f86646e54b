// Inheritance of a Properties tree ("name id : parentId"), resolved once per namespace.
//
// Each namespace is resolved at most once: its parent is resolved first (with that parent's own
// children), then the namespace takes a copy of the parent's properties and children and its own
// are merged back over them, then its children are resolved in its own scope. Parents are found
// through an index per namespace (id -> positions of the children whose subtree holds it), kept up
// to date as copies are added, so the work grows with what is copied, not with the square of it.
// Cycles, chains of more than kMaxChain parents, copies that would nest deeper than kMaxNesting
// and a file whose inheritance would copy more than kMaxWork entries are logged and stopped.

#include "core/Properties.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/Log.h"

namespace tessera {

namespace {

// Parents a namespace may inherit through (its parent, the parent's parent, ...).
constexpr int kMaxChain = 64;
// Namespaces and properties copied, plus index entries and namespaces visited, over one file.
constexpr size_t kMaxWork = size_t(1) << 21;

std::string mergeKey(const Properties* p) { return std::string(p->getNamespace()) + '\n' + p->getId(); }

} // namespace

struct Properties::Resolver
{
    void resolveChildren(Properties* scope);

private:
    // For each id in a namespace's subtree (itself excluded): the positions of its children whose
    // subtree, the child included, holds it. Inheritance only ever adds namespaces below a child,
    // and never takes an id away from a subtree, so an index only grows.
    struct Index
    {
        std::unordered_map<std::string, std::set<size_t>> where;
        std::unordered_map<const Properties*, size_t> position;
    };

    void resolve(Properties* d, Properties* scope);
    void resolveParent(Properties* d, Properties* scope);
    Properties* find(Properties* scope, const std::string& id);
    Index& indexOf(Properties* node);
    void inherit(Properties* d, const Properties* p);
    void mergeProperties(Properties* target, const std::vector<Property>& properties);
    void mergeInto(Properties* target, const Properties* from, std::vector<Properties*>* added);
    Properties* copyOf(const Properties* source, Properties* parent, std::vector<Properties*>* added);
    void noteAdded(Properties* d, const std::vector<Properties*>& added);
    void forget(Properties* subtree);
    void markInProgress(Properties* d, int change);
    bool spend(size_t units);
    static bool related(const Properties* a, const Properties* b);
    static int depthOf(const Properties* p);
    static int heightBelow(const Properties* p);

    std::unordered_map<const Properties*, int> _chain;   // resolved: parents inherited through
    std::unordered_set<const Properties*> _childrenDone; // children resolved
    std::unordered_map<const Properties*, std::unique_ptr<Index>> _indexes;
    // Namespaces waiting for their parent, and every ancestor of one: none of them may change.
    std::unordered_map<const Properties*, int> _waiting;
    int _chainDepth = 0;
    size_t _work = 0;
    bool _exhausted = false;
};

void Properties::resolveInheritance(Properties* root)
{
    Resolver resolver;
    resolver.resolveChildren(root);
}

void Properties::Resolver::resolveChildren(Properties* scope)
{
    if (!_childrenDone.insert(scope).second)
        return;
    // The scope's own list does not change from here on: it is resolved already (or the root).
    for (size_t i = 0; i < scope->_namespaces.size(); ++i)
        resolve(scope->_namespaces[i], scope);
}

void Properties::Resolver::resolve(Properties* d, Properties* scope)
{
    if (_chain.find(d) == _chain.end())
        resolveParent(d, scope);
    resolveChildren(d);
}

void Properties::Resolver::resolveParent(Properties* d, Properties* scope)
{
    _chain[d] = 0;
    if (d->_parentID.empty() || _exhausted)
        return;
    Properties* p = find(scope, d->_parentID);
    if (!p)
        return;
    if (related(d, p) || _waiting.count(p))
    {
        log("tessera: Properties: '%s' cannot inherit from '%s': the parents form a cycle; the link is ignored.",
            d->_id.c_str(), d->_parentID.c_str());
        return;
    }
    if (_chainDepth >= kMaxChain)
    {
        log("tessera: Properties: '%s' inherits through more than %d parents; the link to '%s' is ignored.",
            d->_id.c_str(), kMaxChain, d->_parentID.c_str());
        return;
    }

    markInProgress(d, 1);
    ++_chainDepth;
    resolve(p, scope);
    --_chainDepth;
    markInProgress(d, -1);

    const int parentChain = _chain[p];
    if (parentChain + 1 > kMaxChain)
    {
        log("tessera: Properties: '%s' inherits through more than %d parents; the link to '%s' is ignored.",
            d->_id.c_str(), kMaxChain, d->_parentID.c_str());
        return;
    }
    if (depthOf(d) + heightBelow(p) > kMaxNesting)
    {
        log("tessera: Properties: '%s' inheriting from '%s' would nest namespaces deeper than %d levels; the link "
            "is ignored.",
            d->_id.c_str(), d->_parentID.c_str(), kMaxNesting);
        return;
    }
    // A namespace with a descendant still waiting for its parent must not change (that one could go).
    if (_exhausted || _waiting.count(d))
        return;
    inherit(d, p);
    _chain[d] = parentChain + 1;
}

// The first namespace with that id below the scope, in depth-first pre-order.
Properties* Properties::Resolver::find(Properties* scope, const std::string& id)
{
    Properties* node = scope;
    for (;;)
    {
        Index& index = indexOf(node);
        auto it = index.where.find(id);
        if (it == index.where.end() || it->second.empty())
            return nullptr;
        Properties* child = node->_namespaces[*it->second.begin()];
        if (child->_id == id)
            return child;
        node = child;
    }
}

Properties::Resolver::Index& Properties::Resolver::indexOf(Properties* node)
{
    std::unique_ptr<Index>& slot = _indexes[node];
    if (slot)
        return *slot;
    slot.reset(new Index);
    size_t visited = 0;
    for (size_t i = 0; i < node->_namespaces.size(); ++i)
    {
        Properties* child = node->_namespaces[i];
        slot->position[child] = i;
        std::vector<const Properties*> pending{child};
        while (!pending.empty())
        {
            const Properties* p = pending.back();
            pending.pop_back();
            slot->where[p->_id].insert(i);
            ++visited;
            for (const Properties* c : p->_namespaces)
                pending.push_back(c);
        }
    }
    spend(visited);
    return *slot;
}

// `d` takes the parent's properties and copies of its children; its own are merged back over them.
void Properties::Resolver::inherit(Properties* d, const Properties* p)
{
    std::vector<Property> ownProperties = std::move(d->_properties);
    std::vector<Properties*> ownChildren = std::move(d->_namespaces);
    d->_properties = p->_properties;
    d->_namespaces.clear();
    spend(p->_properties.size());

    std::vector<Properties*> added;
    for (const Properties* child : p->_namespaces)
        d->_namespaces.push_back(copyOf(child, d, &added));
    mergeProperties(d, ownProperties);

    // Each own child is merged into every child of the same type and id, or kept as it is.
    std::unordered_map<std::string, std::vector<size_t>> byKey;
    for (size_t i = 0; i < d->_namespaces.size(); ++i)
        byKey[mergeKey(d->_namespaces[i])].push_back(i);
    for (Properties* own : ownChildren)
    {
        std::vector<size_t>& matches = byKey[mergeKey(own)];
        if (matches.empty())
        {
            matches.push_back(d->_namespaces.size());
            d->_namespaces.push_back(own);
            continue;
        }
        for (size_t i : matches)
            mergeInto(d->_namespaces[i], own, &added);
        forget(own);
        delete own;
    }
    d->rewind();

    // d's list changed: its index is rebuilt when next needed; the indexes above learn the ids.
    _indexes.erase(d);
    noteAdded(d, added);
}

void Properties::Resolver::mergeProperties(Properties* target, const std::vector<Property>& properties)
{
    std::unordered_map<std::string, size_t> first;
    for (size_t i = target->_properties.size(); i-- > 0;)
        first[target->_properties[i].name] = i;
    for (const Property& property : properties)
    {
        auto it = first.find(property.name);
        if (it != first.end())
        {
            target->_properties[it->second].value = property.value;
            continue;
        }
        first.emplace(property.name, target->_properties.size());
        target->_properties.push_back(property);
    }
    spend(properties.size());
}

void Properties::Resolver::mergeInto(Properties* target, const Properties* from, std::vector<Properties*>* added)
{
    // The target's list may grow: its index is rebuilt when next needed.
    _indexes.erase(target);
    mergeProperties(target, from->_properties);
    std::unordered_map<std::string, std::vector<size_t>> byKey;
    for (size_t i = 0; i < target->_namespaces.size(); ++i)
        byKey[mergeKey(target->_namespaces[i])].push_back(i);
    for (const Properties* child : from->_namespaces)
    {
        std::vector<size_t>& matches = byKey[mergeKey(child)];
        if (matches.empty())
        {
            matches.push_back(target->_namespaces.size());
            target->_namespaces.push_back(copyOf(child, target, added));
            continue;
        }
        for (size_t i : matches)
            mergeInto(target->_namespaces[i], child, added);
    }
    target->rewind();
}

Properties* Properties::Resolver::copyOf(const Properties* source, Properties* parent, std::vector<Properties*>* added)
{
    Properties* copy = new Properties(*source);
    copy->_parent = parent;
    size_t entries = 0;
    std::vector<Properties*> pending{copy};
    while (!pending.empty())
    {
        Properties* p = pending.back();
        pending.pop_back();
        added->push_back(p);
        entries += 1 + p->_properties.size();
        for (Properties* c : p->_namespaces)
            pending.push_back(c);
    }
    spend(entries);
    return copy;
}

// New namespaces below `d`: every index of an ancestor records their ids under the child leading to `d`.
void Properties::Resolver::noteAdded(Properties* d, const std::vector<Properties*>& added)
{
    if (added.empty())
        return;
    const Properties* below = d;
    for (Properties* a = d->_parent; a; below = a, a = a->_parent)
    {
        auto it = _indexes.find(a);
        if (it == _indexes.end())
            continue;
        Index& index = *it->second;
        const size_t position = index.position.at(below);
        for (const Properties* p : added)
            index.where[p->_id].insert(position);
        spend(added.size());
    }
}

// A subtree about to be deleted: nothing may keep its addresses.
void Properties::Resolver::forget(Properties* subtree)
{
    std::vector<const Properties*> pending{subtree};
    while (!pending.empty())
    {
        const Properties* p = pending.back();
        pending.pop_back();
        _chain.erase(p);
        _childrenDone.erase(p);
        _indexes.erase(p);
        for (const Properties* c : p->_namespaces)
            pending.push_back(c);
    }
}

void Properties::Resolver::markInProgress(Properties* d, int change)
{
    for (const Properties* p = d; p; p = p->_parent)
    {
        int& count = _waiting[p];
        count += change;
        if (count == 0)
            _waiting.erase(p);
    }
}

bool Properties::Resolver::spend(size_t units)
{
    _work += units;
    if (_work > kMaxWork && !_exhausted)
    {
        _exhausted = true;
        log("tessera: Properties: inheritance would copy more than %zu entries; the remaining links are ignored.",
            kMaxWork);
    }
    return !_exhausted;
}

// One is the other's ancestor (or the same): inheriting would copy the namespace into itself.
bool Properties::Resolver::related(const Properties* a, const Properties* b)
{
    for (const Properties* p = a; p; p = p->_parent)
        if (p == b)
            return true;
    for (const Properties* p = b; p; p = p->_parent)
        if (p == a)
            return true;
    return false;
}

int Properties::Resolver::depthOf(const Properties* p)
{
    int depth = 0;
    for (p = p->_parent; p; p = p->_parent)
        ++depth;
    return depth;
}

int Properties::Resolver::heightBelow(const Properties* p)
{
    int height = 0;
    std::vector<std::pair<const Properties*, int>> pending{{p, 0}};
    while (!pending.empty())
    {
        const Properties* node = pending.back().first;
        const int level = pending.back().second;
        pending.pop_back();
        height = std::max(height, level);
        for (const Properties* c : node->_namespaces)
            pending.emplace_back(c, level + 1);
    }
    return height;
}

} // namespace tessera
