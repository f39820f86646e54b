#pragma once

#include <string>

#include <rapidjson/document.h>

#include "core/ObjectFactory.h"
#include "core/Value.h"
#include "scene/Component.h"

namespace studio {

// Typed values by key; a key never set falls back to the member of that name in the component's
// JSON file (which is only read).
class ComAttribute : public tessera::Component
{
public:
    static const std::string COMPONENT_NAME;
    static tessera::ObjectFactory::TInfo Type;

    static ComAttribute* create();
    static tessera::Ref* createInstance();

    ComAttribute();
    ~ComAttribute() override;

    bool init() override;
    // `data` is a SerializeData.
    bool serialize(void* data) override;

    void setInt(const std::string& key, int value);
    void setFloat(const std::string& key, float value);
    void setBool(const std::string& key, bool value);
    void setString(const std::string& key, const std::string& value);
    int getInt(const std::string& key, int def = 0) const;
    float getFloat(const std::string& key, float def = 0.0f) const;
    bool getBool(const std::string& key, bool def = false) const;
    std::string getString(const std::string& key, const std::string& def = "") const;
    bool parse(const std::string& jsonFile);

private:
    template <typename T, typename FromFile>
    T lookup(const std::string& key, T def, T (tessera::Value::*asKind)() const, FromFile fromFile) const;

    tessera::ValueMap _dict;
    rapidjson::Document _doc;
};

} // namespace studio
