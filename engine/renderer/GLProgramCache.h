#pragma once

#include <string>
#include <unordered_map>

#include "core/Ref.h"

namespace tessera {

class EventListenerCustom;
class GLProgram;

// The process-wide table of programs by key. It holds the 35 built-in programs
// (sprites, labels, draw nodes, layers, particles, clipping, grey-scale widgets,
// camera backgrounds and the 3D kinds) under their fixed keys
// (GLProgram::SHADER_NAME_... and friends); scripts add their own under new keys.
// A built-in is compiled and linked when its key is first looked up, so start-up
// pays only for the programs the first frames use; a failure is logged then. The
// map holds one reference on every program in it. Main (GL) thread only.
class GLProgramCache : public Ref
{
public:
    GLProgramCache();
    ~GLProgramCache() override;

    // Made on first use, with the built-ins loaded and a listener for
    // Configuration::CONFIG_FILE_LOADED on the director's event dispatcher.
    static GLProgramCache* getInstance();
    static void destroyInstance();

    bool init();

    // Enters the built-ins, each made at its first lookup; a key already present
    // keeps its program.
    void loadDefaultGLPrograms();
    // Recompiles every built-in made so far in place (same objects, new GL
    // programs): the way back after the GL context was lost. Built-ins not made
    // yet are made in whatever context is current at their first lookup.
    void reloadDefaultGLPrograms();
    // Recompiles the lit 3D programs made so far in place with the current light
    // limits (the others take the limits current when they are made).
    void reloadDefaultGLProgramsRelativeToLights();

    // The program under the key (a built-in is compiled and linked here the first
    // time it is asked for), or null.
    GLProgram* getGLProgram(const std::string& key) const;
    // Stores the program under the key, replacing (and releasing) what was there.
    void addGLProgram(GLProgram* program, const std::string& key);

    // The light-limit defines put in front of the lit programs' sources.
    std::string getShaderMacrosForLight() const;

    // Initialises and links `program` as built-in `type` (0 to 34).
    void loadDefaultGLProgram(GLProgram* program, int type);

private:
    // Looking a built-in up makes it: the table changes under a const lookup.
    mutable std::unordered_map<std::string, GLProgram*> _programs;
    // Built-ins entered but not made yet: key -> type.
    mutable std::unordered_map<std::string, int> _pendingBuiltins;
    // Rebuilds the lit programs when a configuration file changes the light
    // limits; only the shared instance listens.
    EventListenerCustom* _configListener = nullptr;
};

} // namespace tessera
