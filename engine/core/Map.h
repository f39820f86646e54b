/*
 * Wraps std::unordered_map so that it owns one reference on each stored value: every path that
 * puts a value in retains it, and every path that takes one out releases it. Copies retain each
 * value again, while moves transfer the references without touching any count. Removals unlink the
 * entry, or swap the whole table out, before calling release, so code run by a release never sees
 * a half-updated map.
 */
#pragma once

#include <string>
#include <sys/types.h>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Ref.h"

namespace tessera {

// A hash map whose values are Ref-derived pointers it holds a reference on:
// inserting retains (after releasing a value the key held before), erasing
// and clearing release, copying retains every value again.
template <class K, class V> class Map
{
public:
    static_assert(std::is_convertible<V, Ref*>::value, "Map holds pointers to Ref-derived objects");

    using RefMap = std::unordered_map<K, V>;
    using iterator = typename RefMap::iterator;
    using const_iterator = typename RefMap::const_iterator;

    Map() = default;
    // Non-positive capacities are ignored rather than cast to a huge size_t.
    explicit Map(ssize_t capacity)
    {
        if (capacity > 0)
            _data.reserve(static_cast<size_t>(capacity));
    }
    // The copy shares the same objects, so each gets one more reference for it.
    Map(const Map& other) : _data(other._data) { addRefForAll(); }
    // The references move with the table, so no count changes.
    Map(Map&& other) noexcept : _data(std::move(other._data)) {}
    ~Map() { clear(); }

    Map& operator=(const Map& other)
    {
        if (this != &other)
        {
            // The old table is set aside and released only after the new values are retained, so
            // an object present in both maps never drops to zero in between.
            RefMap old;
            old.swap(_data);
            _data = other._data;
            addRefForAll();
            for (auto& entry : old)
                entry.second->release();
        }
        return *this;
    }
    Map& operator=(Map&& other) noexcept
    {
        if (this != &other)
        {
            // Releases this map's references before taking over those of other.
            clear();
            _data = std::move(other._data);
        }
        return *this;
    }

    iterator begin() { return _data.begin(); }
    const_iterator begin() const { return _data.begin(); }
    iterator end() { return _data.end(); }
    const_iterator end() const { return _data.end(); }
    const_iterator cbegin() const { return _data.cbegin(); }
    const_iterator cend() const { return _data.cend(); }

    void reserve(ssize_t capacity)
    {
        if (capacity > 0)
            _data.reserve(static_cast<size_t>(capacity));
    }
    ssize_t size() const { return static_cast<ssize_t>(_data.size()); }
    bool empty() const { return _data.empty(); }

    std::vector<K> keys() const
    {
        std::vector<K> result;
        result.reserve(_data.size());
        for (const auto& entry : _data)
            result.push_back(entry.first);
        return result;
    }
    // A linear scan; every key holding that exact pointer is returned.
    std::vector<K> keys(V object) const
    {
        std::vector<K> result;
        for (const auto& entry : _data)
            if (entry.second == object)
                result.push_back(entry.first);
        return result;
    }

    // The value under the key, or null.
    V at(const K& key) const
    {
        auto it = _data.find(key);
        return it == _data.end() ? nullptr : it->second;
    }
    const_iterator find(const K& key) const { return _data.find(key); }
    iterator find(const K& key) { return _data.find(key); }

    void insert(const K& key, V object)
    {
        // Null values are not stored: nothing is inserted, and an existing entry is left
        // unchanged.
        if (!object)
            return;
        // Retaining before releasing the old value keeps the count above zero when the same object
        // is inserted again under its key.
        object->retain();
        auto it = _data.find(key);
        if (it != _data.end())
        {
            V old = it->second;
            it->second = object;
            old->release();
            return;
        }
        _data.emplace(key, object);
    }
    iterator erase(const_iterator position)
    {
        V object = position->second;
        // The entry is removed before the release, and the iterator after it is returned for loops
        // that erase.
        iterator next = _data.erase(position);
        object->release();
        return next;
    }
    size_t erase(const K& key)
    {
        auto it = _data.find(key);
        // Returns the number of entries removed, 0 or 1.
        if (it == _data.end())
            return 0;
        erase(const_iterator(it));
        return 1;
    }
    void erase(const std::vector<K>& keys)
    {
        for (const K& key : keys)
            erase(key);
    }
    // The map is empty before the first release.
    void clear()
    {
        RefMap old;
        // Swapping first leaves the map empty before any release runs.
        old.swap(_data);
        for (auto& entry : old)
            entry.second->release();
    }

private:
    void addRefForAll()
    {
        for (auto& entry : _data)
            entry.second->retain();
    }

    RefMap _data;
};

} // namespace tessera
