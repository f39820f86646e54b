#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

#include "renderer/RenderState.h"

namespace tessera {

class GLProgramState;
class Node;
class Pass;
class Properties;
class Technique;

// How something is drawn: alternative techniques, one of them current, each an
// ordered list of passes. Read from material files in the properties format.
class Material : public RenderState
{
public:
    // Null when the path does not resolve, the file holds no material or a
    // technique of it cannot be read.
    static Material* createWithFilename(const std::string& path);
    // Reads the given namespace as a material; null when a technique cannot be read.
    static Material* createWithProperties(Properties* materialProperties);
    // One technique of one pass drawing with the program state.
    static Material* createWithGLStateProgram(GLProgramState* programState);

    // The render state and every technique cloned; the name and the target are not copied.
    virtual Material* clone() const;

    std::string getName() const { return _materialName; }
    void setName(const std::string& name) { _materialName = name; }

    Technique* getTechnique() const { return _currentTechnique; }
    const std::vector<Technique*>& getTechniques() const { return _techniques; }
    Technique* getTechniqueByName(const std::string& name) const;
    Technique* getTechniqueByIndex(ssize_t index) const;
    ssize_t getTechniqueCount() const { return static_cast<ssize_t>(_techniques.size()); }
    // Appends and retains; the current technique and the technique's parent stay.
    void addTechnique(Technique* technique);
    // The technique of that name becomes current; an unknown name changes nothing.
    void setTechnique(const std::string& techniqueName);

    // The node drawing with the material (not retained).
    Node* getTarget() const { return _target; }
    void setTarget(Node* target) { _target = target; }

protected:
    Material() = default;
    ~Material() override;
    bool initWithFile(const std::string& validFilename);
    bool initWithProperties(Properties* materialProperties);
    bool initWithGLProgramState(GLProgramState* state);

    bool parseProperties(Properties* materialProperties);
    bool parseTechnique(Properties* techniqueProperties);
    bool parsePass(Technique* technique, Properties* passProperties);
    bool parseShader(Pass* pass, Properties* shaderProperties);
    bool parseUniform(GLProgramState* programState, Properties* properties, const char* uniformName);
    // A texture bound to the uniform named by the namespace id, with its
    // filtering and wrapping; skipped (logged) when the image does not load.
    bool parseSampler(GLProgramState* programState, Properties* samplerProperties);
    bool parseRenderState(RenderState* renderState, Properties* properties);

    std::string _materialName;
    std::vector<Technique*> _techniques;
    Technique* _currentTechnique = nullptr;
    Node* _target = nullptr;
};

} // namespace tessera
