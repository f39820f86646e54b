#pragma once

namespace tessera {

class ObjectFactory;

namespace ui {

// Registers every widget class the editor readers create by name. The factory
// calls it when it is made, so the names are there in every program linked
// with the library, and this file's references pull the classes into the link.
void registerWidgetTypes(ObjectFactory* factory);

} // namespace ui
} // namespace tessera
