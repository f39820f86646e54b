#pragma once

// The skeleton runtime's one way of reading a whole file, through the engine's file utilities
// (packed files unpacked). The caller owns the block and frees it with _spFree; it is not
// NUL-terminated. Null (length untouched) when the file is missing, unreadable or empty.
char* _spUtil_readFile(const char* path, int* length);
