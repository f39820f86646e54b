#pragma once

namespace tessera {

// Second base of objects that can copy themselves (actions, frames, legacy boxes).
class Clonable
{
public:
    // A new copy; the legacy containers and boxes return it autoreleased.
    virtual Clonable* clone() const = 0;
    virtual ~Clonable() = default;
};

} // namespace tessera
