/*
 * Provides a lazily created singleton that keeps engine facts in a string-keyed Value map. init
 * adds the build facts, gatherGPUInfo adds the GL strings, limits and extension flags, and
 * loadConfigFile merges file settings, refreshes the light limits and then dispatches the
 * CONFIG_FILE_LOADED event it owns. The typed getters read fields that are filled alongside their
 * map entries, and setValue changes only the map.
 */
#include "core/Configuration.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <cstring>

#include "core/Director.h"
#include "core/EventCustom.h"
#include "core/EventDispatcher.h"
#include "core/Log.h"
#include "core/Version.h"
#include "platform/FileUtils.h"
#include "platform/ImageFormatSupport.h"

namespace tessera {

const char* Configuration::CONFIG_FILE_LOADED = "config_file_loaded";

Configuration* Configuration::s_sharedConfiguration = nullptr;

namespace {

const char* const kDirLightKey = "tessera.3d.max_dir_light_in_shader";
const char* const kPointLightKey = "tessera.3d.max_point_light_in_shader";
const char* const kSpotLightKey = "tessera.3d.max_spot_light_in_shader";

// A null result from glGetString becomes an empty string Value.
Value glString(GLenum name)
{
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return Value(text ? text : "");
}

} // namespace

// The event is created once and reused for every dispatch; the destructor deletes it.
Configuration::Configuration() : _loadedEvent(new EventCustom(CONFIG_FILE_LOADED)) {}

Configuration::~Configuration() { delete _loadedEvent; }

Configuration* Configuration::getInstance()
{
    if (!s_sharedConfiguration)
    {
        s_sharedConfiguration = new Configuration();
        s_sharedConfiguration->init();
    }
    return s_sharedConfiguration;
}

void Configuration::destroyInstance()
{
    // Drops the singleton's reference through Ref; the next getInstance builds a fresh instance
    // without the values set at run time or loaded from files.
    if (s_sharedConfiguration)
        s_sharedConfiguration->release();
    s_sharedConfiguration = nullptr;
}

bool Configuration::init()
{
    // These entries exist before any file is loaded, so a configuration file cannot override them:
    // loadConfigFile keeps keys already present.
    _valueDict["tessera.version"] = Value(tesseraVersion());
    _valueDict["tessera.compiled_with_profiler"] = Value(false);
    _valueDict["tessera.compiled_with_gl_state_cache"] = Value(true);
    _valueDict["tessera.build_type"] = Value("RELEASE");
    return true;
}

std::string Configuration::getInfo() const { return Value(_valueDict).getDescription(); }

void Configuration::gatherGPUInfo()
{
    _valueDict["gl.vendor"] = glString(GL_VENDOR);
    _valueDict["gl.renderer"] = glString(GL_RENDERER);
    _valueDict["gl.version"] = glString(GL_VERSION);

    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    _glExtensions = extensions ? extensions : "";

    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &_maxTextureSize);
    _valueDict["gl.max_texture_size"] = Value(_maxTextureSize);
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &_maxTextureUnits);
    _valueDict["gl.max_texture_units"] = Value(_maxTextureUnits);
    // Only with the multisample extension; the value stays 0 otherwise.
    glGetIntegerv(GL_MAX_SAMPLES_EXT, &_maxSamplesAllowed);
    // Drains every pending GL error, including the one a GL without GL_MAX_SAMPLES_EXT raises, so
    // later error checks do not see it.
    while (glGetError() != GL_NO_ERROR)
    {}
    _valueDict["gl.max_samples_allowed"] = Value(_maxSamplesAllowed);

    struct Flag
    {
        const char* key;
        const char* extension; // null: always supported
        bool* field;
    };
    // Each row fills one field and the map entry of the same flag; a null extension, as for NPOT,
    // is reported supported without asking the GL.
    const Flag flags[] = {
        {"gl.supports_ETC1", "GL_OES_compressed_ETC1_RGB8_texture", &_supportsETC1},
        {"gl.supports_S3TC", "GL_EXT_texture_compression_s3tc", &_supportsS3TC},
        {"gl.supports_ATITC", "GL_AMD_compressed_ATC_texture", &_supportsATITC},
        {"gl.supports_PVRTC", "GL_IMG_texture_compression_pvrtc", &_supportsPVRTC},
        {"gl.supports_NPOT", nullptr, &_supportsNPOT},
        {"gl.supports_BGRA8888", "GL_IMG_texture_format_BGRA8888", &_supportsBGRA8888},
        {"gl.supports_discard_framebuffer", "GL_EXT_discard_framebuffer", &_supportsDiscardFramebuffer},
        {"gl.supports_vertex_array_object", "GL_OES_vertex_array_object", &_supportsShareableVAO},
        {"gl.supports_OES_map_buffer", "GL_OES_mapbuffer", &_supportsOESMapBuffer},
        {"gl.supports_OES_depth24", "GL_OES_depth24", &_supportsOESDepth24},
        {"gl.supports_OES_packed_depth_stencil", "GL_OES_packed_depth_stencil", &_supportsOESPackedDepthStencil},
        {"gl.supports_OES_compressed_paletted_texture", "GL_OES_compressed_paletted_texture",
         &_supportsOESCompressedPalettedTexture},
    };
    for (const Flag& flag : flags)
    {
        *flag.field = flag.extension ? checkForGLExtension(flag.extension) : true;
        _valueDict[flag.key] = Value(*flag.field);
    }

    // Image loading runs on loader threads too: it reads these answers from its own copy.
    ImageFormatSupport imageSupport;
    imageSupport.pvrtc = supportsPVRTC();
    imageSupport.atitc = supportsATITC();
    imageSupport.bgra8888 = supportsBGRA8888();
    imageSupport.npot = supportsNPOT();
    setImageFormatSupport(imageSupport);
}

bool Configuration::checkForGLExtension(const std::string& searchName) const
{
    // An empty string, as before gatherGPUInfo runs, answers false for every name.
    return !_glExtensions.empty() && _glExtensions.find(searchName) != std::string::npos;
}

const Value& Configuration::getValue(const std::string& key, const Value& defaultValue) const
{
    auto it = _valueDict.find(key);
    // The result may refer to defaultValue, so a caller passing a temporary must not keep the
    // reference past the full expression.
    return it != _valueDict.end() ? it->second : defaultValue;
}

void Configuration::setValue(const std::string& key, const Value& value) { _valueDict[key] = value; }

void Configuration::loadConfigFile(const std::string& filename)
{
    ValueMap dict = FileUtils::getInstance()->getValueMapFromFile(filename);

    // Container accessors of Value do not check the kind: test it first.
    bool validMetadata = false;
    auto metadata = dict.find("metadata");
    if (metadata != dict.end() && metadata->second.getType() == Value::Type::MAP)
    {
        const ValueMap& meta = metadata->second.asValueMap();
        auto format = meta.find("format");
        // Only format 1 is accepted; a missing format or any other number makes the file invalid.
        validMetadata = format != meta.end() && format->second.asInt() == 1;
    }
    TS_RETURN_VOID_IF(!validMetadata, "Invalid config format for file: %s", filename.c_str());

    auto data = dict.find("data");
    TS_RETURN_VOID_IF(data == dict.end() || data->second.getType() != Value::Type::MAP,
                      "Expected 'data' dict, but not found. Config file: %s", filename.c_str());

    for (const auto& entry : data->second.asValueMap())
    {
        // Existing keys win, so build facts, GL facts and earlier values are not replaced; loading
        // the same file twice only logs each key the second time.
        if (_valueDict.find(entry.first) == _valueDict.end())
            _valueDict[entry.first] = entry.second;
        else
            log("Key already present. Ignoring '%s'", entry.first.c_str());
    }

    const std::pair<const char*, int*> lights[] = {
        {kDirLightKey, &_maxDirLightInShader},
        {kPointLightKey, &_maxPointLightInShader},
        {kSpotLightKey, &_maxSpotLightInShader},
    };
    // For each light limit, a file value updates the field; otherwise the field's current value (1
    // by default) is written into the map so that getValue reports it too.
    for (const auto& light : lights)
    {
        auto it = _valueDict.find(light.first);
        if (it != _valueDict.end())
            *light.second = it->second.asInt();
        else
            _valueDict[light.first] = Value(*light.second);
    }

    // Reached only after a valid file has been merged; the early returns above skip the event.
    Director::getInstance()->getEventDispatcher()->dispatchEvent(_loadedEvent);
}

} // namespace tessera
