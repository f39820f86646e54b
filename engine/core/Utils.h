#pragma once

namespace tessera {
namespace utils {

// atof that counts at most 7 digits after the decimal point (values read from
// text files must come out the same on every platform).
double atof(const char* str);

} // namespace utils

int ccNextPOT(int value);

} // namespace tessera
