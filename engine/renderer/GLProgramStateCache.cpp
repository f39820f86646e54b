/*
 * Keeps one shared GLProgramState per GLProgram in a process-wide instance that getInstance makes
 * on its first call. On a lookup miss it builds and initialises a state and stores it with the
 * reference it was created with, which the cache then owns. removeUnusedGLProgramState releases
 * the entries no one else holds. removeAllGLProgramState, which the destructor also runs, releases
 * every entry. After destroyInstance, the next getInstance starts again with an empty map.
 */
#include "renderer/GLProgramStateCache.h"

#include <new>

#include "core/Log.h"
#include "renderer/GLProgramState.h"

namespace tessera {

namespace {

GLProgramStateCache* s_instance = nullptr;

} // namespace

GLProgramStateCache::GLProgramStateCache() = default;

GLProgramStateCache::~GLProgramStateCache() { removeAllGLProgramState(); }

GLProgramStateCache* GLProgramStateCache::getInstance()
{
    if (!s_instance)
        s_instance = new (std::nothrow) GLProgramStateCache();
    return s_instance;
}

GLProgramStateCache* GLProgramStateCache::existingInstance() { return s_instance; }

void GLProgramStateCache::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

GLProgramState* GLProgramStateCache::getGLProgramState(GLProgram* program)
{
    if (!program)
        return nullptr;
    auto it = _glProgramStates.find(program);
    if (it != _glProgramStates.end())
        return it->second;

    auto* state = new (std::nothrow) GLProgramState();
    if (!state)
        return nullptr;
    state->init(program);
    // The map's reference is the one the state was born with.
    _glProgramStates.emplace(program, state);
    return state;
}

void GLProgramStateCache::removeUnusedGLProgramState()
{
    for (auto it = _glProgramStates.begin(); it != _glProgramStates.end();)
    {
        GLProgramState* state = it->second;
        // A count of 1 means only the map's own reference is left.
        if (state->getReferenceCount() == 1)
        {
            tessera::log("tessera: GLProgramStateCache: removing unused GLProgramState %p", static_cast<void*>(state));
            state->release();
            it = _glProgramStates.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

void GLProgramStateCache::removeAllGLProgramState()
{
    for (auto& entry : _glProgramStates)
        entry.second->release();
    _glProgramStates.clear();
}

} // namespace tessera
