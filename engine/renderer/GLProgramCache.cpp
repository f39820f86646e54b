/*
 * Keeps the shared table of GL programs by key and builds the 35 built-in programs from kBuiltins,
 * indexed by type number. init only enters each built-in key as pending. getGLProgram compiles and
 * links a pending built-in on its first lookup through loadDefaultGLProgram, which prefixes
 * light-limit defines to the lit 3D sources. The shared instance listens for the
 * configuration-loaded event and rebuilds the lit programs already made, and
 * reloadDefaultGLPrograms rebuilds every made built-in in place. A built-in key sits in at most
 * one of _programs and _pendingBuiltins, and the destructor releases each stored program once.
 */
#include "renderer/GLProgramCache.h"

#include <cstdio>
#include <new>

#include "core/Configuration.h"
#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/EventListenerCustom.h"
#include "core/Log.h"
#include "renderer/BuiltinShaders.h"
#include "renderer/GLProgram.h"
#include "renderer/ShaderEnvironment.h"

namespace tessera {

namespace {

// Set by getInstance and cleared by destroyInstance before the cache is released, so the listener
// callback finds null once teardown begins.
GLProgramCache* s_sharedCache = nullptr;

// Chooses what loadDefaultGLProgram puts in front of both sources: nothing, the light limits, or
// the light limits plus the normal-mapping define.
enum class Lighting
{
    None,
    Lights,
    LightsAndNormalMap,
};

struct BuiltinProgram
{
    const char* key;
    // A reference to the source pointer, so the pointer is read when a program is loaded rather
    // than copied when this table is initialised.
    const char* const& vertex;
    const char* const& fragment;
    Lighting lighting;
};

// Indexed by the type number of loadDefaultGLProgram. The sources are held by
// reference: they are constants of another translation unit.
const BuiltinProgram kBuiltins[] = {
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, ccPositionTextureColor_vert, ccPositionTextureColor_frag,
     Lighting::None},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, ccPositionTextureColor_noMVP_vert,
     ccPositionTextureColor_noMVP_frag, Lighting::None},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST, ccPositionTextureColor_vert,
     ccPositionTextureColorAlphaTest_frag, Lighting::None},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV, ccPositionTextureColor_noMVP_vert,
     ccPositionTextureColorAlphaTest_frag, Lighting::None},
    {GLProgram::SHADER_NAME_POSITION_COLOR, ccPositionColor_vert, ccPositionColor_frag, Lighting::None},
    {GLProgram::SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE, ccPositionColorTextureAsPointsize_vert, ccPositionColor_frag,
     Lighting::None},
    {GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP, ccPositionTextureColor_noMVP_vert, ccPositionColor_frag,
     Lighting::None},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE, ccPositionTexture_vert, ccPositionTexture_frag, Lighting::None},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR, ccPositionTexture_uColor_vert, ccPositionTexture_uColor_frag,
     Lighting::None},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR, ccPositionTextureA8Color_vert, ccPositionTextureA8Color_frag,
     Lighting::None},
    {GLProgram::SHADER_NAME_POSITION_U_COLOR, ccPosition_uColor_vert, ccPosition_uColor_frag, Lighting::None},
    {GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR, ccPositionColorLengthTexture_vert,
     ccPositionColorLengthTexture_frag, Lighting::None},
    {GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL, ccLabel_vert, ccLabelDistanceFieldNormal_frag, Lighting::None},
    {GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW, ccLabel_vert, ccLabelDistanceFieldGlow_frag, Lighting::None},
    {GLProgram::SHADER_NAME_POSITION_GRAYSCALE, ccPositionTextureColor_noMVP_vert, ccPositionTexture_GrayScale_frag,
     Lighting::None},
    {GLProgram::SHADER_NAME_LABEL_NORMAL, ccLabel_vert, ccLabelNormal_frag, Lighting::None},
    {GLProgram::SHADER_NAME_LABEL_OUTLINE, ccLabel_vert, ccLabelOutline_frag, Lighting::None},
    {GLProgram::SHADER_3D_POSITION, cc3D_PositionTex_vert, cc3D_Color_frag, Lighting::None},
    {GLProgram::SHADER_3D_POSITION_TEXTURE, cc3D_PositionTex_vert, cc3D_ColorTex_frag, Lighting::None},
    {GLProgram::SHADER_3D_SKINPOSITION_TEXTURE, cc3D_SkinPositionTex_vert, cc3D_ColorTex_frag, Lighting::None},
    {GLProgram::SHADER_3D_POSITION_NORMAL, cc3D_PositionNormalTex_vert, cc3D_ColorNormal_frag, Lighting::Lights},
    {GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE, cc3D_PositionNormalTex_vert, cc3D_ColorNormalTex_frag,
     Lighting::Lights},
    {GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE, cc3D_SkinPositionNormalTex_vert, cc3D_ColorNormalTex_frag,
     Lighting::Lights},
    {GLProgram::SHADER_3D_POSITION_BUMPEDNORMAL_TEXTURE, cc3D_PositionNormalTex_vert, cc3D_ColorNormalTex_frag,
     Lighting::LightsAndNormalMap},
    {GLProgram::SHADER_3D_SKINPOSITION_BUMPEDNORMAL_TEXTURE, cc3D_SkinPositionNormalTex_vert, cc3D_ColorNormalTex_frag,
     Lighting::LightsAndNormalMap},
    {GLProgram::SHADER_3D_PARTICLE_TEXTURE, cc3D_Particle_vert, cc3D_Particle_tex_frag, Lighting::None},
    {GLProgram::SHADER_3D_PARTICLE_COLOR, cc3D_Particle_vert, cc3D_Particle_color_frag, Lighting::None},
    {GLProgram::SHADER_3D_SKYBOX, cc3D_Skybox_vert, cc3D_Skybox_frag, Lighting::None},
    {GLProgram::SHADER_3D_TERRAIN, cc3D_Terrain_vert, cc3D_Terrain_frag, Lighting::None},
    {GLProgram::SHADER_CAMERA_CLEAR, ccCameraClearVert, ccCameraClearFrag, Lighting::None},
    {GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR, ccPositionTextureColor_vert,
     ccETC1ASPositionTextureColor_frag, Lighting::None},
    {GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR_NO_MVP, ccPositionTextureColor_noMVP_vert,
     ccETC1ASPositionTextureColor_frag, Lighting::None},
    {GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_GRAY, ccPositionTextureColor_vert, ccETC1ASPositionTextureGray_frag,
     Lighting::None},
    {GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_GRAY_NO_MVP, ccPositionTextureColor_noMVP_vert,
     ccETC1ASPositionTextureGray_frag, Lighting::None},
    {GLProgram::SHADER_LAYER_RADIAL_GRADIENT, ccPosition_vert, ccShader_LayerRadialGradient_frag, Lighting::None},
};

constexpr int kBuiltinCount = static_cast<int>(sizeof(kBuiltins) / sizeof(kBuiltins[0]));
// Ties the table to the 0-to-34 type range; adding or removing an entry stops the build until the
// type constants below are checked against the new order.
static_assert(kBuiltinCount == 35, "one entry per built-in program type");

// Index 10 is SHADER_NAME_POSITION_U_COLOR, the one built-in whose attribute is rebound before
// linking.
constexpr int kTypePositionUColor = 10;
constexpr int kTypeParticleTexture = 25;
constexpr int kTypeParticleColor = 26;
// Types 20 to 24 are exactly the entries with Lights or LightsAndNormalMap; keep this range in
// step with the table order.
constexpr int kFirstLitType = 20;
constexpr int kLastLitType = 24;

const char* const kNormalMappingDefine = "\n#define USE_NORMAL_MAPPING 1 \n";

} // namespace

GLProgramCache::GLProgramCache() = default;

// A null can be stored through addGLProgram, and pending built-ins were never made, so neither is
// released.
GLProgramCache::~GLProgramCache()
{
    for (auto& entry : _programs)
    {
        if (entry.second)
            entry.second->release();
    }
}

GLProgramCache* GLProgramCache::getInstance()
{
    if (!s_sharedCache)
    {
        s_sharedCache = new (std::nothrow) GLProgramCache();
        if (!s_sharedCache)
            return nullptr;
        // A failed init deletes the cache directly and leaves the shared pointer null, so the next
        // call tries again.
        if (!s_sharedCache->init())
        {
            delete s_sharedCache;
            s_sharedCache = nullptr;
            return nullptr;
        }
        // The callback reads s_sharedCache instead of capturing the cache, so after
        // destroyInstance it does nothing.
        auto* listener = EventListenerCustom::create(Configuration::CONFIG_FILE_LOADED, [](EventCustom*) {
            if (s_sharedCache)
                s_sharedCache->reloadDefaultGLProgramsRelativeToLights();
        });
        if (listener)
        {
            // The cache keeps its own reference so destroyInstance can still remove and release
            // the listener.
            listener->retain();
            s_sharedCache->_configListener = listener;
            Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, -1);
        }
    }
    return s_sharedCache;
}

void GLProgramCache::destroyInstance()
{
    if (!s_sharedCache)
        return;
    GLProgramCache* cache = s_sharedCache;
    // Cleared first so that neither the listener nor a later getInstance reaches this object while
    // it is torn down.
    s_sharedCache = nullptr;
    // The listener must not outlive the cache it reloads.
    if (cache->_configListener)
    {
        if (EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher())
            dispatcher->removeEventListener(cache->_configListener);
        cache->_configListener->release();
        cache->_configListener = nullptr;
    }
    cache->release();
}

bool GLProgramCache::init()
{
    loadDefaultGLPrograms();
    return true;
}

void GLProgramCache::loadDefaultGLPrograms()
{
    // Nothing is compiled here. emplace leaves an already pending key unchanged, and a key in
    // _programs, built-in or added, keeps its program.
    for (int type = 0; type < kBuiltinCount; ++type)
    {
        const char* key = kBuiltins[type].key;
        if (_programs.count(key) == 0)
            _pendingBuiltins.emplace(key, type);
    }
}

void GLProgramCache::reloadDefaultGLPrograms()
{
    for (int type = 0; type < kBuiltinCount; ++type)
    {
        auto it = _programs.find(kBuiltins[type].key);
        // Pending built-ins are skipped and will be made in the current context at lookup. Any
        // program stored under a built-in key, including one from addGLProgram, is rebuilt from
        // the built-in sources.
        if (it == _programs.end() || !it->second)
            continue;
        // reset forgets the old GL names and uniform cache, so init and link start afresh while
        // callers keep the same object.
        it->second->reset();
        loadDefaultGLProgram(it->second, type);
    }
}

void GLProgramCache::reloadDefaultGLProgramsRelativeToLights()
{
    // Only types 20 to 24 read the light limits, so only they need rebuilding when the
    // configuration changes.
    for (int type = kFirstLitType; type <= kLastLitType; ++type)
    {
        auto it = _programs.find(kBuiltins[type].key);
        if (it == _programs.end() || !it->second)
            continue;
        it->second->reset();
        loadDefaultGLProgram(it->second, type);
    }
}

void GLProgramCache::loadDefaultGLProgram(GLProgram* program, int type)
{
    // An out-of-range type is logged and ignored, leaving the program untouched.
    if (type < 0 || type >= kBuiltinCount)
    {
        tessera::log("tessera: %s:%d, error shader type", "loadDefaultGLProgram", 643);
        return;
    }
    if (!program)
        return;

    const BuiltinProgram& builtin = kBuiltins[type];
    if (builtin.lighting == Lighting::None)
    {
        program->initWithByteArrays(builtin.vertex, builtin.fragment);
    }
    else
    {
        // Example: limits of 1, 2 and 1 give MAX_DIRECTIONAL_LIGHT_NUM 1, MAX_POINT_LIGHT_NUM 2
        // and MAX_SPOT_LIGHT_NUM 1. Bumped-normal types add USE_NORMAL_MAPPING after them, and the
        // same prefix goes before both sources.
        std::string defines = getShaderMacrosForLight();
        if (builtin.lighting == Lighting::LightsAndNormalMap)
            defines += kNormalMappingDefine;
        // Both strings live until initWithByteArrays returns, which covers the c_str pointers it
        // receives.
        const std::string vertex = defines + builtin.vertex;
        const std::string fragment = defines + builtin.fragment;
        program->initWithByteArrays(vertex.c_str(), fragment.c_str());
    }
    // bindAttribLocation takes effect only at the next link, so it must come between init and
    // link.
    if (type == kTypePositionUColor)
        program->bindAttribLocation("aVertex", 0);
    program->link();
    // Looking up built-in locations and pointing the samplers at units needs the program already
    // linked.
    program->updateUniforms();
}

GLProgram* GLProgramCache::getGLProgram(const std::string& key) const
{
    auto it = _programs.find(key);
    // A key stored with null returns null here without falling back to the pending table.
    if (it != _programs.end())
        return it->second;
    auto pending = _pendingBuiltins.find(key);
    if (pending == _pendingBuiltins.end())
        return nullptr;
    const int type = pending->second;
    // Erased before allocating, so if allocation fails the key is neither pending nor stored, and
    // later lookups return null.
    _pendingBuiltins.erase(pending);
    auto* program = new (std::nothrow) GLProgram();
    if (!program)
        return nullptr;
    // loadDefaultGLProgram is not const, hence the cast. The program is stored whether or not it
    // compiled and linked.
    const_cast<GLProgramCache*>(this)->loadDefaultGLProgram(program, type);
    // No retain here, unlike addGLProgram; the destructor releases this object once, like any
    // other stored program.
    _programs.emplace(key, program);
    return program;
}

void GLProgramCache::addGLProgram(GLProgram* program, const std::string& key)
{
    // A built-in not made yet counts as the stored program: it is replaced, even by null.
    const bool builtinPending = _pendingBuiltins.erase(key) > 0;
    auto it = _programs.find(key);
    GLProgram* previous = it != _programs.end() ? it->second : nullptr;
    // Storing the program already under the key returns early. Otherwise releasing previous before
    // retaining program could free an object whose only reference the map held.
    if (previous == program && !builtinPending)
        return;
    // emplace does not overwrite an existing key, so the old entry is erased first.
    if (it != _programs.end())
        _programs.erase(it);
    if (previous)
        previous->release();
    if (program)
        program->retain();
    _programs.emplace(key, program);
}

std::string GLProgramCache::getShaderMacrosForLight() const
{
    const ShaderEnvironment* environment = ShaderEnvironment::getInstance();
    char text[256];
    // With any int values the three lines take at most about 130 bytes, within the 256-byte
    // buffer.
    std::snprintf(text, sizeof(text),
                  "\n#define MAX_DIRECTIONAL_LIGHT_NUM %d \n"
                  "\n#define MAX_POINT_LIGHT_NUM %d \n"
                  "\n#define MAX_SPOT_LIGHT_NUM %d \n",
                  environment->getMaxSupportDirLightInShader(), environment->getMaxSupportPointLightInShader(),
                  environment->getMaxSupportSpotLightInShader());
    return text;
}

} // namespace tessera
