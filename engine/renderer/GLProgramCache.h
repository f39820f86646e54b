#pragma once

#include <string>
#include <unordered_map>

#include "core/Ref.h"

namespace tessera {

class EventListenerCustom;
class GLProgram;

// The process-wide table of programs by key. On first use it compiles the 35
// built-in programs (sprites, labels, draw nodes, layers, particles, clipping,
// grey-scale widgets, camera backgrounds and the 3D kinds) under their fixed
// keys (GLProgram::SHADER_NAME_... and friends); scripts add their own under new
// keys. The map holds one reference on every program in it. Main (GL) thread
// only.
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

    // Compiles the built-ins into new programs; a key already present keeps its program.
    void loadDefaultGLPrograms();
    // Recompiles every built-in in place (same objects, new GL programs): the
    // way back after the GL context was lost.
    void reloadDefaultGLPrograms();
    // Recompiles the lit 3D programs in place with the current light limits.
    void reloadDefaultGLProgramsRelativeToLights();

    GLProgram* getGLProgram(const std::string& key) const;
    // Stores the program under the key, replacing (and releasing) what was there.
    void addGLProgram(GLProgram* program, const std::string& key);

    // The light-limit defines put in front of the lit programs' sources.
    std::string getShaderMacrosForLight() const;

    // Initialises and links `program` as built-in `type` (0 to 34).
    void loadDefaultGLProgram(GLProgram* program, int type);

private:
    std::unordered_map<std::string, GLProgram*> _programs;
    // Rebuilds the lit programs when a configuration file changes the light
    // limits; only the shared instance listens.
    EventListenerCustom* _configListener = nullptr;
};

} // namespace tessera
