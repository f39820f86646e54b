#pragma once

#include <cstdint>
#include <string>

namespace tessera {

// The run-time keys of the resource readers. The key material lives only in ResourceKey.cpp and is
// assembled when asked for, so the finished keys never sit in the program as text. tools/qwpack
// derives the same resource key ("-k app"), so files it packs open in the engine.

// Reverses the order of the word's eight 4-bit groups (0x12345678 gives 0x87654321).
uint32_t confuseKey(uint32_t word);

// `length` characters of the 128-entry key table, the i-th at the index list's i-th byte (taken as
// signed; a byte outside the table gives '?').
std::string _mappingChars(const signed char* indexes, int length);

// The resource key of the packed-file reader: 32 lower-case hexadecimal characters.
std::string makeResourceKey();

// The four words of the encrypted-texture key, each already through confuseKey.
void makeTextureKeyParts(uint32_t parts[4]);

} // namespace tessera
