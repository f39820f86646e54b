/*
 * Builds a Material from a properties tree, a properties file or a single program state, and
 * clones one. Parsing walks nested namespaces from the top down. The material's namespaces give
 * techniques and render state, a technique's give passes and render state, and a pass's give a
 * shader and render state. A shader's plain properties become uniforms and its sampler namespaces
 * become textures. The material retains each technique it stores and releases them in its
 * destructor. A failing technique, pass or shader program fails the whole init, while uniforms,
 * samplers and render-state entries never do.
 */
#include "renderer/Material.h"

#include <cstring>
#include <memory>
#include <strings.h>
#include <new>

#include "core/Director.h"
#include "core/Log.h"
#include "core/Properties.h"
#include "core/math/Mat4.h"
#include "core/math/Vec2.h"
#include "core/math/Vec3.h"
#include "core/math/Vec4.h"
#include "platform/FileUtils.h"
#include "renderer/GLProgramState.h"
#include "renderer/Pass.h"
#include "renderer/Technique.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace tessera {

Material* Material::createWithFilename(const std::string& path)
{
    // Resolving the path first means an unknown path fails before any material is allocated.
    const std::string validFilename = FileUtils::getInstance()->fullPathForFilename(path);
    if (validFilename.empty())
        return nullptr;
    return createWith(new (std::nothrow) Material(),
                      [&](Material* material) { return material->initWithFile(validFilename); });
}

Material* Material::createWithProperties(Properties* materialProperties)
{
    return createWith(new (std::nothrow) Material(),
                      [&](Material* material) { return material->initWithProperties(materialProperties); });
}

Material* Material::createWithGLStateProgram(GLProgramState* programState)
{
    return createWith(new (std::nothrow) Material(),
                      [&](Material* material) { return material->initWithGLProgramState(programState); });
}

bool Material::initWithGLProgramState(GLProgramState* state)
{
    if (!RenderState::init(nullptr))
        return false;
    // The technique is added, and so retained, before it becomes current, so the material owns it
    // the same way as a parsed one.
    Technique* technique = Technique::createWithGLProgramState(this, state);
    if (!technique)
        return false;
    addTechnique(technique);
    _currentTechnique = technique;
    return true;
}

Material::~Material()
{
    // Releases the reference that addTechnique or parseTechnique took for each technique. The
    // current technique is one of them, so it is not released separately.
    for (Technique* technique : _techniques)
        technique->release();
}

bool Material::initWithFile(const std::string& validFilename)
{
    if (!RenderState::init(nullptr))
        return false;
    // The unique_ptr deletes the non-refcounted tree on every return path, so nothing taken from
    // it may be kept after this call.
    std::unique_ptr<Properties> properties(Properties::createNonRefCounted(validFilename));
    TS_RETURN_IF(!properties, false, "tessera: Material: %s could not be read", validFilename.c_str());
    // The material is the root when the file is one named namespace, else the
    // first namespace of the file.
    Properties* materialProperties =
        std::strlen(properties->getNamespace()) > 0 ? properties.get() : properties->getNextNamespace();
    TS_RETURN_IF(!materialProperties, false, "tessera: Material: %s holds no material", validFilename.c_str());
    if (!parseProperties(materialProperties))
    {
        log("tessera: Material: %s could not be read", validFilename.c_str());
        return false;
    }
    return true;
}

bool Material::initWithProperties(Properties* materialProperties)
{
    if (!RenderState::init(nullptr) || !materialProperties)
        return false;
    return parseProperties(materialProperties);
}

bool Material::parseProperties(Properties* materialProperties)
{
    setName(materialProperties->getId());
    // getNextNamespace steps through the child namespaces in order. Names other than technique and
    // renderState are ignored.
    while (Properties* space = materialProperties->getNextNamespace())
    {
        const char* name = space->getNamespace();
        if (std::strcmp(name, "technique") == 0)
        {
            // A failing technique stops the parse, so later techniques are never read and the init
            // returns false.
            if (!parseTechnique(space))
                return false;
        }
        else if (std::strcmp(name, "renderState") == 0)
        {
            parseRenderState(this, space);
        }
    }
    return true;
}

bool Material::parseTechnique(Properties* techniqueProperties)
{
    Technique* technique = Technique::create(this);
    if (!technique)
        return false;
    // The technique is stored and retained before its passes are read, so one whose passes fail
    // stays owned by the material and is released by the destructor.
    _techniques.push_back(technique);
    technique->retain();
    // Only the first technique read becomes current; setTechnique can change that later.
    if (!_currentTechnique)
        _currentTechnique = technique;
    technique->setName(techniqueProperties->getId());

    while (Properties* space = techniqueProperties->getNextNamespace())
    {
        const char* name = space->getNamespace();
        if (std::strcmp(name, "pass") == 0)
        {
            TS_RETURN_IF(!parsePass(technique, space), false, "tessera: Material: technique '%s' could not be read",
                         technique->getName().c_str());
        }
        else if (std::strcmp(name, "renderState") == 0)
        {
            parseRenderState(technique, space);
        }
    }
    return true;
}

bool Material::parsePass(Technique* technique, Properties* passProperties)
{
    Pass* pass = Pass::create(technique);
    if (!pass)
        return false;
    // The pass is added before its shader is read, so it stays in the technique even when its
    // shader fails.
    technique->addPass(pass);

    while (Properties* space = passProperties->getNextNamespace())
    {
        const char* name = space->getNamespace();
        if (std::strcmp(name, "shader") == 0)
        {
            if (!parseShader(pass, space))
                return false;
        }
        else if (std::strcmp(name, "renderState") == 0)
        {
            parseRenderState(pass, space);
        }
        else
        {
            break;
        }
    }
    return true;
}

bool Material::parseShader(Pass* pass, Properties* shaderProperties)
{
    const char* vertexShader = shaderProperties->getString("vertexShader");
    const char* fragmentShader = shaderProperties->getString("fragmentShader");
    const char* defines = shaderProperties->getString("defines", "");
    // A shader namespace without both sources leaves the pass with no program state and still
    // succeeds.
    if (!vertexShader || !fragmentShader)
        return true;

    GLProgramState* programState = GLProgramState::getOrCreateWithShaders(vertexShader, fragmentShader, defines);
    TS_RETURN_IF(!programState, false, "tessera: Material: shaders '%s' and '%s' could not be built", vertexShader,
                 fragmentShader);
    pass->setGLProgramState(programState);

    while (const char* property = shaderProperties->getNextProperty())
    {
        // Every property other than the three shader keys is taken as a uniform named by its key.
        if (std::strcmp(property, "vertexShader") != 0 && std::strcmp(property, "fragmentShader") != 0 &&
            std::strcmp(property, "defines") != 0)
            parseUniform(programState, shaderProperties, property);
    }
    // Child namespaces other than sampler are ignored. A sampler's result is not passed up, so the
    // shader still succeeds when a sampler fails.
    while (Properties* space = shaderProperties->getNextNamespace())
    {
        if (std::strcmp(space->getNamespace(), "sampler") == 0)
            parseSampler(programState, space);
    }
    return true;
}

namespace {

struct GLName
{
    const char* name;
    GLuint value;
};

// The GL constant of that name (case ignored), or `fallback` after logging `message`.
GLuint parseGLName(const char* value, const GLName* names, size_t count, const char* message, GLuint fallback)
{
    // This is a linear search over tables of at most six rows. The message must hold one %s, which
    // is filled with the unmatched value.
    for (size_t i = 0; i < count; ++i)
        if (strcasecmp(value, names[i].name) == 0)
            return names[i].value;
    log(message, value);
    return fallback;
}

} // namespace

bool Material::parseSampler(GLProgramState* programState, Properties* samplerProperties)
{
    static const GLName kWraps[] = {{"REPEAT", GL_REPEAT}, {"CLAMP_TO_EDGE", GL_CLAMP_TO_EDGE}};
    static const GLName kMinFilters[] = {
        {"NEAREST", GL_NEAREST},
        {"LINEAR", GL_LINEAR},
        {"NEAREST_MIPMAP_NEAREST", GL_NEAREST_MIPMAP_NEAREST},
        {"LINEAR_MIPMAP_NEAREST", GL_LINEAR_MIPMAP_NEAREST},
        {"NEAREST_MIPMAP_LINEAR", GL_NEAREST_MIPMAP_LINEAR},
        {"LINEAR_MIPMAP_LINEAR", GL_LINEAR_MIPMAP_LINEAR},
    };
    static const GLName kMagFilters[] = {{"NEAREST", GL_NEAREST}, {"LINEAR", GL_LINEAR}};
    // wrapS and wrapT share this count because they use the same table.
    constexpr size_t kWrapCount = sizeof(kWraps) / sizeof(kWraps[0]);

    const char* path = samplerProperties->getString("path");
    TextureCache* cache = Director::getInstance()->getTextureCache();
    // A missing path or texture cache gives no texture, and the sampler is dropped with a log.
    Texture2D* texture = path && cache ? cache->addImage(path) : nullptr;
    TS_RETURN_IF(!texture, false, "Invalid filepath");

    // An option that names nothing known keeps that option's default.
    Texture2D::TexParams params;
    // Only "true", in any case, turns mipmaps on; any other value, or none, leaves them off.
    const bool mipmap = strcasecmp(samplerProperties->getString("mipmap", "false"), "true") == 0;
    if (mipmap)
        texture->generateMipmap();
    // With mipmaps on and no minFilter given, the filter is GL_LINEAR_MIPMAP_NEAREST; otherwise it
    // is GL_LINEAR.
    const GLuint defaultMinFilter = mipmap ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR;
    params.wrapS = parseGLName(samplerProperties->getString("wrapS", "CLAMP_TO_EDGE"), kWraps, kWrapCount,
                               "Invalid wrapS: %s", GL_CLAMP_TO_EDGE);
    params.wrapT = parseGLName(samplerProperties->getString("wrapT", "CLAMP_TO_EDGE"), kWraps, kWrapCount,
                               "Invalid wrapT: %s", GL_CLAMP_TO_EDGE);
    const char* minFilter = samplerProperties->getString("minFilter");
    // minFilter has no string default because its fallback depends on mipmap, so an absent value
    // skips both the lookup and its log.
    params.minFilter = minFilter ? parseGLName(minFilter, kMinFilters, sizeof(kMinFilters) / sizeof(kMinFilters[0]),
                                               "Invalid minFilter: %s", defaultMinFilter)
                                 : defaultMinFilter;
    params.magFilter = parseGLName(samplerProperties->getString("magFilter", "LINEAR"), kMagFilters,
                                   sizeof(kMagFilters) / sizeof(kMagFilters[0]), "Invalid magFilter: %s", GL_LINEAR);
    texture->setTexParameters(params);
    // The namespace id names the uniform, so a sampler namespace must carry the name of the
    // texture uniform.
    programState->setUniformTexture(samplerProperties->getId(), texture);
    return true;
}

bool Material::parseUniform(GLProgramState* programState, Properties* properties, const char* uniformName)
{
    // This runs right after getNextProperty in parseShader, so the getters called without a name
    // read that property.
    switch (properties->getType())
    {
    case Properties::KIND_NUMBER:
        programState->setUniformFloat(uniformName, properties->getFloat());
        break;
    case Properties::KIND_VECTOR2:
    {
        Vec2 value;
        properties->getVec2(nullptr, &value);
        programState->setUniformVec2(uniformName, value);
        break;
    }
    case Properties::KIND_VECTOR3:
    {
        Vec3 value;
        properties->getVec3(nullptr, &value);
        programState->setUniformVec3(uniformName, value);
        break;
    }
    case Properties::KIND_VECTOR4:
    {
        Vec4 value;
        properties->getVec4(nullptr, &value);
        programState->setUniformVec4(uniformName, value);
        break;
    }
    case Properties::KIND_MATRIX:
    {
        Mat4 value;
        properties->getMat4(nullptr, &value);
        programState->setUniformMat4(uniformName, value);
        break;
    }
    default:
    {
        // Any value that is not numeric is taken as the name of an automatic binding; a missing
        // value is passed as "".
        const char* value = properties->getString();
        programState->setParameterAutoBinding(uniformName, value ? value : "");
        break;
    }
    }
    return true;
}

bool Material::parseRenderState(RenderState* renderState, Properties* properties)
{
    StateBlock* block = renderState->getStateBlock();
    if (!block)
        return false;
    // Each key and value of the namespace goes to the state block as text, and the block reads
    // them.
    while (const char* property = properties->getNextProperty())
    {
        const char* value = properties->getString();
        block->setState(property, value ? value : "");
    }
    return true;
}

Technique* Material::getTechniqueByName(const std::string& name) const
{
    for (Technique* technique : _techniques)
    {
        if (technique->getName() == name)
            return technique;
    }
    return nullptr;
}

Technique* Material::getTechniqueByIndex(ssize_t index) const
{
    // Negative and too-large indices both give null, for example -1 or getTechniqueCount().
    if (index < 0 || index >= getTechniqueCount())
        return nullptr;
    return _techniques[static_cast<size_t>(index)];
}

void Material::addTechnique(Technique* technique)
{
    if (!technique)
        return;
    technique->retain();
    _techniques.push_back(technique);
}

void Material::setTechnique(const std::string& techniqueName)
{
    // An unknown name keeps the current technique. When names repeat, the first technique of that
    // name wins.
    if (Technique* technique = getTechniqueByName(techniqueName))
        _currentTechnique = technique;
}

Material* Material::clone() const
{
    return createWith(new (std::nothrow) Material(), [this](Material* material) {
        if (!material->RenderState::init(nullptr))
            return false;
        RenderState::cloneInto(material);
        for (const Technique* technique : _techniques)
        {
            Technique* copy = technique->clone();
            // A technique that fails to clone is left out, and the clone still succeeds.
            if (!copy)
                continue;
            // Each copy gets the new material as its parent before addTechnique retains it.
            copy->setMaterial(material);
            material->addTechnique(copy);
        }
        if (_currentTechnique)
            material->_currentTechnique = material->getTechniqueByName(_currentTechnique->getName());
        return true;
    });
}

} // namespace tessera
