#pragma once

#include <vector>

namespace tessera {
class ObjectFactory;
class Ref;
} // namespace tessera

namespace studio {

// A class the scene loader and the XML converter make by name: a reader under its registry name
// ("SpriteReader"), or a studio component ("ComExtensionData").
struct StudioType
{
    const char* name;
    tessera::Ref* (*createInstance)();
};

// Every row, in registration order.
const std::vector<StudioType>& studioTypes();

// Registers every row with the factory (a name already there keeps its first entry). The factory
// calls it when it is made, so the names are there in every program linked with the library.
void registerStudioTypes(tessera::ObjectFactory* factory);

} // namespace studio
