#pragma once

#include <rapidjson/fwd.h>

namespace studio {

class CocoLoader;
struct stExpCocoNode;

// What a scene component's serialize receives: its JSON object, or its entry in a compact file
// (the first of the entry's members, read by position, and the file's loader).
struct SerializeData
{
    const rapidjson::Value* jsonValue = nullptr;
    stExpCocoNode* cocoNode = nullptr;
    CocoLoader* cocoLoader = nullptr;
    // How many members cocoNode starts; positions at or past it are missing.
    int cocoChildCount = 0;
};

} // namespace studio
