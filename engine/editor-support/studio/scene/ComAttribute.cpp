/*
 * Keeps typed values by key in a value map and answers getters from that map first, then from the
 * parsed JSON document, then from the caller's default. parse() loads a file's text into the
 * document. serialize() reads a component entry, requires a class name, file data, a path and
 * resource type 0, takes its name, and parses the file at the resolved full path.
 */
#include "editor-support/studio/scene/ComAttribute.h"

#include <new>

#include "core/JsonParse.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/scene/ComponentEntry.h"
#include "platform/FileUtils.h"

using namespace tessera;

namespace studio {

const std::string ComAttribute::COMPONENT_NAME = "CCComAttribute";
ObjectFactory::TInfo ComAttribute::Type("ComAttribute", &ComAttribute::createInstance);

ComAttribute::ComAttribute() { _name = COMPONENT_NAME; }

ComAttribute::~ComAttribute() { _dict.clear(); }

ComAttribute* ComAttribute::create() { return createWith(new (std::nothrow) ComAttribute()); }

Ref* ComAttribute::createInstance() { return create(); }

bool ComAttribute::init()
{
    // Clears only the values set by code; the parsed document is kept.
    _dict.clear();
    return true;
}

void ComAttribute::setInt(const std::string& key, int value) { _dict[key] = Value(value); }

void ComAttribute::setFloat(const std::string& key, float value) { _dict[key] = Value(value); }

void ComAttribute::setBool(const std::string& key, bool value) { _dict[key] = Value(value); }

void ComAttribute::setString(const std::string& key, const std::string& value) { _dict[key] = Value(value); }

// The set value converted to the kind asked; else the file's member read with `fromFile`; else `def`.
template <typename T, typename FromFile>
T ComAttribute::lookup(const std::string& key, T def, T (Value::*asKind)() const, FromFile fromFile) const
{
    auto found = _dict.find(key);
    // A value set in code wins over the file even when it was set as another kind; the conversion
    // is whatever the Value method does.
    if (found != _dict.end())
        return (found->second.*asKind)();
    // A key found neither in the map nor as a document member gives `def`.
    if (!DictionaryHelper::getInstance()->checkObjectExist_json(_doc, key.c_str()))
        return def;
    return fromFile(*DictionaryHelper::getInstance(), _doc, key.c_str());
}

int ComAttribute::getInt(const std::string& key, int def) const
{
    return lookup(key, def, &Value::asInt, [](DictionaryHelper& json, const rapidjson::Value& doc, const char* name) {
        return json.getIntValue_json(doc, name);
    });
}

float ComAttribute::getFloat(const std::string& key, float def) const
{
    return lookup(key, def, &Value::asFloat, [](DictionaryHelper& json, const rapidjson::Value& doc, const char* name) {
        return json.getFloatValue_json(doc, name);
    });
}

bool ComAttribute::getBool(const std::string& key, bool def) const
{
    return lookup(key, def, &Value::asBool, [](DictionaryHelper& json, const rapidjson::Value& doc, const char* name) {
        return json.getBooleanValue_json(doc, name);
    });
}

std::string ComAttribute::getString(const std::string& key, const std::string& def) const
{
    // A null member gives the caller's default.
    return lookup(key, def, &Value::asString,
                  [&def](DictionaryHelper& json, const rapidjson::Value& doc, const char* name) {
                      const char* text = json.getStringValue_json(doc, name);
                      return text ? std::string(text) : def;
                  });
}

bool ComAttribute::parse(const std::string& jsonFile)
{
    const std::string text = FileUtils::getInstance()->getStringFromFile(jsonFile);
    // Returns false when the text does not parse.
    return !json::parse(_doc, text.c_str(), text.size(), jsonFile.c_str()).IsError();
}

bool ComAttribute::serialize(void* data)
{
    ComponentEntry entry;
    // Any missing part or a resource type other than 0 returns false before the name or the
    // document changes.
    if (!entry.read(static_cast<SerializeData*>(data), 3) || !entry.hasClassName || !entry.hasFileData ||
        !entry.hasPath || entry.resourceType != 0)
        return false;
    // With no entry name, the class name becomes the component's name.
    setName(entry.name.empty() ? entry.className : entry.name);
    // The path is resolved to a full path before the file is read.
    return parse(FileUtils::getInstance()->fullPathForFilename(entry.path));
}

} // namespace studio
