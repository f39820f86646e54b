#pragma once

// The skeleton files' JSON parser: lenient (leading zeros, a lone '-', unterminated strings) and
// bounded (never reads past the text, nesting at most 256 deep).
struct _JsonArena;

struct Json
{
    Json* next;
    Json* child;
    int type; // Json_False .. Json_Object
    int size;
    char* valueString;
    int valueInt;
    float valueFloat;
    char* name;
    _JsonArena* arena; // a root's: every node and string of the tree lives in it
};

constexpr int Json_False = 0;
constexpr int Json_True = 1;
constexpr int Json_NULL = 2;
constexpr int Json_Number = 3;
constexpr int Json_String = 4;
constexpr int Json_Array = 5;
constexpr int Json_Object = 6;

constexpr int JSON_MAX_DEPTH = 256;

// The root of the parsed text, or null when it does not parse (or memory runs out).
Json* Json_create(const char* text);
Json* Json_createWithLength(const char* text, int length);
// Frees a parsed tree, given its root; the nodes below a root are freed with it.
void Json_dispose(Json* json);
// Where the calling thread's last parse failed, or null; every parse resets it.
const char* Json_getError();
// The first member whose key equals key ignoring ASCII case, or null.
Json* Json_getItem(Json* object, const char* key);
// The member's string (null for a member that is not a string), or defaultValue when absent.
const char* Json_getString(Json* object, const char* key, const char* defaultValue);
float Json_getFloat(Json* object, const char* key, float defaultValue);
int Json_getInt(Json* object, const char* key, int defaultValue);
