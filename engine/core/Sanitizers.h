#pragma once

// TS_ADDRESS_SANITIZER is set in a build under AddressSanitizer, whatever the
// compiler: GCC defines __SANITIZE_ADDRESS__, clang before 16 only answers
// __has_feature, and the fuzz targets build with clang.
#if defined(__SANITIZE_ADDRESS__)
#define TS_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TS_ADDRESS_SANITIZER 1
#endif
#endif
