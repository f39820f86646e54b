#pragma once

#include <cstdint>
#include <string>

namespace tessera {

class Data;
class Node;
enum class LanguageType;

namespace utils {

// Interface language of an ISO 639-1 code: only the first two characters count,
// lower case only; anything unknown (English included) is ENGLISH.
LanguageType getLanguageTypeByISO2(const char* code);

// atof that counts at most 7 digits after the decimal point (values read from
// text files must come out the same on every platform).
double atof(const char* str);

// Seconds since the epoch, with microseconds.
double gettime();
// Milliseconds since the epoch.
int64_t getTimeInMilliseconds();

// The first node of that name (or tag) under `node`, depth first: each node's
// own children before their subtrees. Null for a null node, an empty name or
// the tag -1.
Node* findChild(Node* node, const std::string& name);
Node* findChild(Node* node, int tag);

// MD5 of the bytes as 32 lower-case hexadecimal digits; empty for a null Data.
std::string getDataMD5Hash(const Data& data);
// MD5 of the file's contents (packed files unpacked), the same way; empty when
// it cannot be read or is empty.
std::string getFileMD5Hash(const std::string& filename);

} // namespace utils

int ccNextPOT(int value);

} // namespace tessera
