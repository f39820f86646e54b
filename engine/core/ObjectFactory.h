#pragma once

#include <functional>
#include <string>
#include <unordered_map>

namespace tessera {

class Ref;

// Registry from a class name to a function that creates an object of that class;
// the editor-export readers create widgets, readers and components by name through
// it. Main thread only.
class ObjectFactory
{
public:
    typedef Ref* (*Instance)();
    typedef std::function<Ref*()> InstanceFunc;

    // One registry entry. Constructing one with a name and a creator registers a copy
    // of it at once, which is how classes register from static initialisers.
    struct TInfo
    {
        TInfo();
        TInfo(const std::string& type, Instance ins);
        TInfo(const std::string& type, const InstanceFunc& ins);
        TInfo(const TInfo& other);
        TInfo& operator=(const TInfo& other);
        ~TInfo();

        std::string _class;
        Instance _fun;
        InstanceFunc _func;
    };

    static ObjectFactory* getInstance();
    static void destroyInstance();

    // The first registration of a name wins; later ones are ignored.
    void registerType(const TInfo& t);
    // nullptr when the name is unknown or its entry has no creator.
    Ref* createObject(const std::string& name);

    virtual ~ObjectFactory();

private:
    ObjectFactory();

    static ObjectFactory* _sharedFactory;
    std::unordered_map<std::string, TInfo> _typeMap;
};

} // namespace tessera
