#pragma once

#include <string>

#include <rapidjson/fwd.h>

#include "core/Ref.h"

struct lua_State;

namespace studio {

// A widget class of the UI files made by script functions: the creation function makes the
// widgets, the property function receives each widget's "customProperty" as compact JSON text.
// Registered with the GUI reader under the class name; the registration holds a reference, so
// a reader stays while its name is in use, and a new registration of the name lets it go.
class CustomGUIReader : public tessera::Ref
{
public:
    // A new reader with one reference (not autoreleased), registered.
    static CustomGUIReader* create(const std::string& className, int createFunc, int setPropsFunc);

    ~CustomGUIReader() override;

    void init(const std::string& className, int createFunc, int setPropsFunc);
    // The live widget the creation function returns; null for anything else.
    tessera::Ref* createInstance();
    void setCustomProps(const std::string& classType, tessera::Ref* object, const rapidjson::Value& customOptions);

    const std::string& getClassName() const { return _className; }

private:
    std::string _className;
    int _createHandler = 0;
    int _setPropsHandler = 0;
};

} // namespace studio

namespace tessera {

// "ccs.CustomGUIReader" and its create, in their own opening of the "ccs" table.
int lua_register_tessera_studio_CustomGUIReader(lua_State* L);

} // namespace tessera
