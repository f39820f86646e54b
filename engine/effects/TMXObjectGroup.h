#pragma once

#include <string>

#include "core/Ref.h"
#include "core/Value.h"
#include "core/math/Vec2.h"

namespace tessera {

// One object group of a TMX map: its name, pixel offset, properties and the
// objects in file order, each a ValueMap ("name", "type", "x", "y", "width",
// "height", "rotation", "points"/"polylinePoints" and its own properties).
class TMXObjectGroup : public Ref
{
public:
    TMXObjectGroup();
    ~TMXObjectGroup() override;

    const std::string& getGroupName() const { return _groupName; }
    void setGroupName(const std::string& groupName) { _groupName = groupName; }

    // A copy of the property, or a null Value.
    Value getProperty(const std::string& propertyName) const;
    // A copy of the first object whose "name" reads as `objectName`, or an empty map.
    ValueMap getObject(const std::string& objectName) const;

    const Vec2& getPositionOffset() const { return _positionOffset; }
    void setPositionOffset(const Vec2& offset) { _positionOffset = offset; }

    const ValueMap& getProperties() const { return _properties; }
    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }

    const ValueVector& getObjects() const { return _objects; }
    ValueVector& getObjects() { return _objects; }
    void setObjects(const ValueVector& objects) { _objects = objects; }

protected:
    std::string _groupName;
    Vec2 _positionOffset;
    ValueMap _properties;
    ValueVector _objects;
};

} // namespace tessera
