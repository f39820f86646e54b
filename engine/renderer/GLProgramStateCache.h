#pragma once

#include <unordered_map>

namespace tessera {

class GLProgram;
class GLProgramState;

// One shared program state per program, so that everything drawn with a
// program and no values of its own shares one state object. The cache holds one
// reference on each state. Main (GL) thread only.
class GLProgramStateCache
{
public:
    static GLProgramStateCache* getInstance();
    static void destroyInstance();
    // The instance if there is one, without making it.
    static GLProgramStateCache* existingInstance();

    // The program's shared state, made on first request; null for a null program.
    GLProgramState* getGLProgramState(GLProgram* program);
    // Drops the states that only the cache still holds.
    void removeUnusedGLProgramState();
    void removeAllGLProgramState();

    GLProgramStateCache(const GLProgramStateCache&) = delete;
    GLProgramStateCache& operator=(const GLProgramStateCache&) = delete;

private:
    GLProgramStateCache();
    ~GLProgramStateCache();

    std::unordered_map<GLProgram*, GLProgramState*> _glProgramStates;
};

} // namespace tessera
