#pragma once

#include <string>
#include <vector>

namespace tessera {

class Ref;

// Holds one reference per addObject; clear() drops them in order of addition.
class AutoreleasePool
{
public:
    explicit AutoreleasePool(const std::string& name);
    ~AutoreleasePool();

    void addObject(Ref* object);
    void clear();

    const std::string& getName() const { return _name; }
    size_t getObjectCount() const { return _managedObjects.size(); }

private:
    std::vector<Ref*> _managedObjects;
    std::string _name;
};

// The stack of pools; the top is the current one. Main thread only.
class PoolManager
{
public:
    static PoolManager* getInstance();
    static void destroyInstance();

    AutoreleasePool* getCurrentPool() const;
    void push(AutoreleasePool* pool);
    void pop();
    size_t getPoolCount() const { return _releasePoolStack.size(); }

private:
    PoolManager();
    ~PoolManager();

    static PoolManager* s_singleInstance;
    std::vector<AutoreleasePool*> _releasePoolStack;
};

} // namespace tessera
