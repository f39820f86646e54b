#pragma once

namespace tessera {

// Standard alphabet with '=' padding and no line breaks. Buffers handed out are
// taken with ccMalloc and released with ccFree.

// Returns the number of decoded bytes, 0 on failure (*out is then null).
int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out);

// Returns the encoded length (without the terminating zero); *out is null when
// the buffer could not be allocated.
int base64Encode(const unsigned char* in, unsigned int inLength, char** out);

// output needs room for inputLength / 4 * 3 + 1 bytes; returns the error count (0 or 1).
int _base64Decode(const unsigned char* input, unsigned int inputLength, unsigned char* output,
                  unsigned int* outputLength);
// output needs room for 4 * ceil(inputLength / 3) + 1 characters.
void _base64Encode(const unsigned char* input, unsigned int inputLength, char* output);

} // namespace tessera
