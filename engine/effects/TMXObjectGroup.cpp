/*
 * Lookups on an object group: each returns a copy, so changing the result leaves the group as it
 * was.
 */
#include "effects/TMXObjectGroup.h"

namespace tessera {

TMXObjectGroup::TMXObjectGroup() = default;

TMXObjectGroup::~TMXObjectGroup() = default;

Value TMXObjectGroup::getProperty(const std::string& propertyName) const
{
    auto it = _properties.find(propertyName);
    return it == _properties.end() ? Value() : it->second;
}

ValueMap TMXObjectGroup::getObject(const std::string& objectName) const
{
    for (const Value& object : _objects)
    {
        // Entries that are not maps are skipped, and an object without a "name" entry never
        // matches.
        if (object.getType() != Value::Type::MAP)
            continue;
        const ValueMap& dictionary = object.asValueMap();
        auto name = dictionary.find("name");
        if (name != dictionary.end() && name->second.asString() == objectName)
            return dictionary;
    }
    return ValueMap();
}

} // namespace tessera
