#include "core/Types.h"

namespace tessera {

const std::string STD_STRING_EMPTY("");

} // namespace tessera
