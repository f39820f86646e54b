#include "core/ObjectFactory.h"

#include "editor-support/studio/StudioTypes.h"
#include "ui/WidgetTypes.h"

namespace tessera {

ObjectFactory::TInfo::TInfo() : _fun(nullptr) {}

ObjectFactory::TInfo::TInfo(const std::string& type, Instance ins) : _class(type), _fun(ins)
{
    ObjectFactory::getInstance()->registerType(*this);
}

ObjectFactory::TInfo::TInfo(const std::string& type, const InstanceFunc& ins) : _class(type), _fun(nullptr), _func(ins)
{
    ObjectFactory::getInstance()->registerType(*this);
}

ObjectFactory::TInfo::TInfo(const TInfo& other) = default;
ObjectFactory::TInfo& ObjectFactory::TInfo::operator=(const TInfo& other) = default;
ObjectFactory::TInfo::~TInfo() = default;

ObjectFactory* ObjectFactory::_sharedFactory = nullptr;

ObjectFactory::ObjectFactory() = default;
ObjectFactory::~ObjectFactory() = default;

ObjectFactory* ObjectFactory::getInstance()
{
    if (!_sharedFactory)
    {
        _sharedFactory = new ObjectFactory();
        // Widget classes, readers and studio components are registered here rather than by static
        // initialisers, which the linker drops with objects nothing names.
        ui::registerWidgetTypes(_sharedFactory);
        studio::registerStudioTypes(_sharedFactory);
    }
    return _sharedFactory;
}

void ObjectFactory::destroyInstance()
{
    delete _sharedFactory;
    _sharedFactory = nullptr;
}

void ObjectFactory::registerType(const TInfo& t) { _typeMap.emplace(t._class, t); }

Ref* ObjectFactory::createObject(const std::string& name)
{
    // A plain lookup: an unknown name must not leave an empty entry behind, which
    // would make a later registration of that name be ignored.
    auto it = _typeMap.find(name);
    if (it == _typeMap.end())
        return nullptr;
    const TInfo& t = it->second;
    if (t._fun)
        return t._fun();
    if (t._func)
        return t._func();
    return nullptr;
}

} // namespace tessera
