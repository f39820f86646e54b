/*
 * Fills a ComponentEntry from a SerializeData record, preferring the JSON value when one is set
 * and otherwise reading the compact node's members by position. Each has... flag records whether
 * its field was present, so callers can tell a missing field from an empty one. Fields that are
 * not found keep their defaults.
 */
#include "editor-support/studio/scene/ComponentEntry.h"

#include <cstdlib>

#include <rapidjson/document.h>

#include "editor-support/studio/CocoLoader.h"
#include "editor-support/studio/DictionaryHelper.h"

namespace studio {

namespace {

// Copies text and returns true only when it is non-null; on null, out is left as it was.
bool readText(const char* text, std::string& out)
{
    if (!text)
        return false;
    out = text;
    return true;
}

} // namespace

bool ComponentEntry::read(const SerializeData* data, int fileDataPosition)
{
    if (!data)
        return false;
    if (data->jsonValue)
    {
        DictionaryHelper* json = DictionaryHelper::getInstance();
        const rapidjson::Value& entry = *data->jsonValue;
        hasClassName = readText(json->getStringValue_json(entry, "classname"), className);
        readText(json->getStringValue_json(entry, "name"), name);
        const rapidjson::Value& fileData = json->getSubDictionary_json(entry, "fileData");
        hasFileData = json->checkObjectExist_json(fileData);
        if (hasFileData)
        {
            hasPath = readText(json->getStringValue_json(fileData, "path"), path);
            hasPlist = readText(json->getStringValue_json(fileData, "plistFile"), plist);
            // A file-data object without resourceType leaves -1, which matches no branch in
            // ComRender::serialize.
            resourceType = json->getIntValue_json(fileData, "resourceType", -1);
        }
        loop = json->getIntValue_json(entry, "loop", 0);
        readText(json->getStringValue_json(entry, "selectedactionname"), selectedAction);
        return true;
    }
    CocoLoader* loader = data->cocoLoader;
    stExpCocoNode* members = data->cocoNode;
    // A missing loader or node, or a negative child count, rejects the record.
    if (!loader || !members || data->cocoChildCount < 0)
        return false;
    binary = true;
    const int count = data->cocoChildCount;
    // Out-of-range positions read as null, so a short entry just leaves later fields unset. With a
    // count of 3, loop and the selected action stay at their defaults.
    auto value = [&](stExpCocoNode* nodes, int n, int at) -> const char* {
        return at < n ? nodes[at].GetValue(loader) : nullptr;
    };
    hasClassName = readText(value(members, count, 1), className);
    readText(value(members, count, 2), name);
    if (fileDataPosition < count && members[fileDataPosition].GetChildNum() > 0)
    {
        hasFileData = true;
        stExpCocoNode* fileData = members[fileDataPosition].GetChildArray(loader);
        const int fields = members[fileDataPosition].GetChildNum();
        hasPath = readText(value(fileData, fields, 0), path);
        hasPlist = readText(value(fileData, fields, 1), plist);
        if (const char* type = value(fileData, fields, 2))
            resourceType = std::atoi(type);
    }
    if (const char* text = value(members, count, 5))
        loop = std::atoi(text);
    readText(value(members, count, 6), selectedAction);
    return true;
}

} // namespace studio
