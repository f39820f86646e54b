/*
 * Builds a new TableViewCell, allocated without throwing, and passes it to createWith.
 */
#include "extension/TableViewCell.h"

#include <new>

namespace tessera {
namespace extension {

TableViewCell* TableViewCell::create() { return createWith(new (std::nothrow) TableViewCell()); }

} // namespace extension
} // namespace tessera
