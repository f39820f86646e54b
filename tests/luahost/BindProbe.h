#pragma once

// Classes bound through the generator (bindings/probe.bind) for the forms the
// engine's own tables do not use yet: static groups, arrays with counts,
// callables, plain classes owned by scripts.

#include <functional>
#include <string>

#include "core/Ref.h"
#include "core/math/Vec2.h"

namespace luahost_test {

class Probe : public tessera::Ref
{
public:
    std::string take(int v) { return "int " + std::to_string(v); }
    std::string take(const std::string& s) { return "string " + s; }
    static int pick(int a) { return a; }
    static int pick(int a, int b) { return a + b; }

    // Reads count points.
    float sumX(const tessera::Vec2* points, int count) const
    {
        float sum = 0;
        for (int i = 0; i < count; ++i)
            sum += points[i].x;
        return sum;
    }
    unsigned int countAll(const tessera::Vec2* points, unsigned int count) const
    {
        return points || count == 0 ? count : 999u;
    }

    // Calls the function whatever it is.
    int callNow(const std::function<int(int)>& fn) { return fn(5); }
    void keep(const std::function<void()>& fn) { _kept = fn; }

    int byte(uint8_t v) const { return v; }
    int character(char c) const { return c; }

    static void setCounter(int v) { s_counter = v; }
    static int getCounter() { return s_counter; }

private:
    std::function<void()> _kept;
    static inline int s_counter = 0;
};

// Not derived from Ref: a script owns what `new` makes, and the collector deletes it.
class Box
{
public:
    explicit Box(int v) : _value(v) { ++s_alive; }
    ~Box() { --s_alive; }
    Box(const Box&) = delete;
    Box& operator=(const Box&) = delete;
    int get() const { return _value; }
    static int alive() { return s_alive; }

private:
    int _value;
    static inline int s_alive = 0;
};

} // namespace luahost_test
