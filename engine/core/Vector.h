/*
 * A header-only template that keeps a std::vector<T> of Ref-derived pointers, where every
 * insertion path retains and every removal path releases, so the list owns exactly one reference
 * per stored slot. pushBack, insert and replace refuse null, so stored elements can be retained
 * and released without checks. Index-taking mutators use signed ssize_t and ignore out-of-range
 * indices. The accessors at, operator[], front and back, and erase by iterator, index without
 * checks.
 */
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <sys/types.h>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/Ref.h"

namespace tessera {

// A list of Ref-derived pointers that holds a reference on each element:
// adding retains, erasing and clearing release, copying retains every element
// again. Iteration and indexing are those of std::vector.
template <class T> class Vector
{
public:
    // Lets retain and release be called on elements for any T accepted here.
    static_assert(std::is_convertible<T, Ref*>::value, "Vector holds pointers to Ref-derived objects");

    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;
    using reverse_iterator = typename std::vector<T>::reverse_iterator;
    using const_reverse_iterator = typename std::vector<T>::const_reverse_iterator;

    Vector() = default;
    // A non-positive capacity reserves nothing.
    explicit Vector(ssize_t capacity) { reserve(capacity); }
    Vector(std::initializer_list<T> list)
    {
        for (T object : list)
            pushBack(object);
    }
    // The pointers are copied and each is retained once more, so both lists hold their own
    // reference.
    Vector(const Vector& other) : _data(other._data) { addRefForAll(); }
    // Moved pointers keep their single reference. The source is left empty, so its destructor
    // releases nothing.
    Vector(Vector&& other) noexcept : _data(std::move(other._data)) {}
    ~Vector() { clear(); }

    Vector& operator=(const Vector& other)
    {
        if (this != &other)
        {
            // Retain first: the new contents may share elements with the old.
            std::vector<T> old;
            old.swap(_data);
            _data = other._data;
            addRefForAll();
            for (T object : old)
                object->release();
        }
        return *this;
    }
    Vector& operator=(Vector&& other) noexcept
    {
        if (this != &other)
        {
            // The current contents are released before other's pointers and references are taken
            // over.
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
    reverse_iterator rbegin() { return _data.rbegin(); }
    const_reverse_iterator rbegin() const { return _data.rbegin(); }
    reverse_iterator rend() { return _data.rend(); }
    const_reverse_iterator rend() const { return _data.rend(); }

    void reserve(ssize_t capacity)
    {
        if (capacity > 0)
            _data.reserve(static_cast<size_t>(capacity));
    }
    ssize_t capacity() const { return static_cast<ssize_t>(_data.capacity()); }
    ssize_t size() const { return static_cast<ssize_t>(_data.size()); }
    bool empty() const { return _data.empty(); }
    ssize_t max_size() const { return static_cast<ssize_t>(_data.max_size()); }

    // Index of the first occurrence, or -1.
    ssize_t getIndex(T object) const
    {
        auto it = std::find(_data.begin(), _data.end(), object);
        // The position is returned as a signed distance from the start.
        return it == _data.end() ? -1 : it - _data.begin();
    }
    const_iterator find(T object) const { return std::find(_data.begin(), _data.end(), object); }
    iterator find(T object) { return std::find(_data.begin(), _data.end(), object); }
    bool contains(T object) const { return find(object) != _data.end(); }

    // Returns a borrowed pointer: no retain is taken for the caller.
    T at(ssize_t index) const { return _data[static_cast<size_t>(index)]; }
    T operator[](ssize_t index) const { return _data[static_cast<size_t>(index)]; }
    T front() const { return _data.front(); }
    T back() const { return _data.back(); }
    // Compares pointers, not objects, so equal-looking but distinct elements differ.
    bool equals(const Vector& other) const { return _data == other._data; }

    void pushBack(T object)
    {
        if (!object)
            return;
        _data.push_back(object);
        object->retain();
    }
    void pushBack(const Vector& other)
    {
        for (T object : other._data)
            pushBack(object);
    }
    // An index equal to size() appends. With 3 elements, insert(3, x) puts x last, while insert(4,
    // x) does nothing.
    void insert(ssize_t index, T object)
    {
        if (!object || index < 0 || index > size())
            return;
        _data.insert(_data.begin() + index, object);
        object->retain();
    }
    void popBack()
    {
        if (_data.empty())
            return;
        // The pointer is taken before popping because the release may destroy the object.
        T last = _data.back();
        _data.pop_back();
        last->release();
    }
    // Removes the first occurrence, or every occurrence when asked.
    void eraseObject(T object, bool removeAll = false)
    {
        if (removeAll)
        {
            for (auto it = _data.begin(); it != _data.end();)
            {
                if (*it == object)
                {
                    it = _data.erase(it);
                    // One release per removed slot matches one retain per insertion, so an object
                    // stored twice loses two references.
                    object->release();
                }
                else
                    ++it;
            }
            return;
        }
        // Without removeAll, only the first occurrence is removed, and an absent object changes
        // nothing.
        auto it = std::find(_data.begin(), _data.end(), object);
        if (it != _data.end())
        {
            _data.erase(it);
            object->release();
        }
    }
    iterator erase(iterator position)
    {
        // The pointer is read before erase invalidates the position.
        T object = *position;
        iterator next = _data.erase(position);
        object->release();
        return next;
    }
    iterator erase(iterator first, iterator last)
    {
        // Each element in [first, last) is released before the range is removed from the list.
        for (iterator it = first; it != last; ++it)
            (*it)->release();
        return _data.erase(first, last);
    }
    iterator erase(ssize_t index)
    {
        // An out-of-range index removes nothing and returns end().
        if (index < 0 || index >= size())
            return _data.end();
        return erase(_data.begin() + index);
    }
    // Releases every element; the list is empty before the first release, so
    // an element destroyed by it cannot see a half-emptied list.
    void clear()
    {
        std::vector<T> old;
        old.swap(_data);
        for (T object : old)
            object->release();
    }
    void swap(T a, T b)
    {
        // Swaps the first occurrences of both pointers. If either is absent, nothing happens.
        const ssize_t i = getIndex(a);
        const ssize_t j = getIndex(b);
        if (i >= 0 && j >= 0)
            std::swap(_data[static_cast<size_t>(i)], _data[static_cast<size_t>(j)]);
    }
    void swap(ssize_t i, ssize_t j)
    {
        if (i >= 0 && j >= 0 && i < size() && j < size())
            std::swap(_data[static_cast<size_t>(i)], _data[static_cast<size_t>(j)]);
    }
    void replace(ssize_t index, T object)
    {
        if (!object || index < 0 || index >= size())
            return;
        // The new object is retained before the old one is released, so replacing an element with
        // itself at reference count 1 does not destroy it.
        object->retain();
        T old = _data[static_cast<size_t>(index)];
        _data[static_cast<size_t>(index)] = object;
        old->release();
    }
    // Reordering changes no reference counts.
    void reverse() { std::reverse(_data.begin(), _data.end()); }
    void shrinkToFit() { _data.shrink_to_fit(); }

    // The elements themselves, e.g. for sorting in place (order only).
    std::vector<T>& data() { return _data; }
    const std::vector<T>& data() const { return _data; }

private:
    void addRefForAll()
    {
        for (T object : _data)
            object->retain();
    }

    std::vector<T> _data;
};

} // namespace tessera
