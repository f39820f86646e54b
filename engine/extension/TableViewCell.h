#pragma once

#include <sys/types.h>

#include "scene/Node.h"

namespace tessera {
namespace extension {

// A node of a table that knows which row it shows; -1 while it shows none.
class TableViewCell : public Node
{
public:
    static constexpr ssize_t INVALID_INDEX = -1;

    static TableViewCell* create();

    void reset() { _idx = INVALID_INDEX; }
    ssize_t getIdx() const { return _idx; }
    void setIdx(ssize_t idx) { _idx = idx; }

    // Public for scripts' new.
    TableViewCell() = default;

protected:
    ~TableViewCell() override = default;

    ssize_t _idx = INVALID_INDEX;
};

} // namespace extension
} // namespace tessera
