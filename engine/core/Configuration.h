#pragma once

#include <string>

#include "core/Ref.h"
#include "core/Value.h"

namespace tessera {

class EventCustom;

// Engine settings and GL capabilities: build facts set at creation, GL facts gathered once a GL
// context exists, settings merged from a configuration file and values set at run time.
class Configuration : public Ref
{
public:
    static const char* CONFIG_FILE_LOADED;

    static Configuration* getInstance();
    static void destroyInstance();

    ~Configuration() override;

    bool init();
    // Reads the GL strings, limits and extensions; the GL context must be current.
    void gatherGPUInfo();
    std::string getInfo() const;

    int getMaxTextureSize() const { return _maxTextureSize; }
    int getMaxModelviewStackDepth() const { return _maxModelviewStackDepth; }
    int getMaxTextureUnits() const { return _maxTextureUnits; }
    int getMaxSupportDirLightInShader() const { return _maxDirLightInShader; }
    int getMaxSupportPointLightInShader() const { return _maxPointLightInShader; }
    int getMaxSupportSpotLightInShader() const { return _maxSpotLightInShader; }
    bool supportsNPOT() const { return _supportsNPOT; }
    bool supportsPVRTC() const { return _supportsPVRTC; }
    // Answered false on this platform whatever the GL reports.
    bool supportsETC() const { return false; }
    bool supportsS3TC() const { return false; }
    bool supportsATITC() const { return _supportsATITC; }
    bool supportsBGRA8888() const { return _supportsBGRA8888; }
    bool supportsDiscardFramebuffer() const { return _supportsDiscardFramebuffer; }
    bool supportsShareableVAO() const { return _supportsShareableVAO; }
    bool supportsMapBuffer() const { return true; }
    bool supportsOESDepth24() const { return _supportsOESDepth24; }
    bool supportsOESPackedDepthStencil() const { return _supportsOESPackedDepthStencil; }
    bool supportsOESCompressedPalettedTexture() const { return _supportsOESCompressedPalettedTexture; }

    // Plain substring search in the extension string (so a prefix of a longer name matches).
    bool checkForGLExtension(const std::string& searchName) const;

    // The stored value, or defaultValue when the key is absent.
    const Value& getValue(const std::string& key, const Value& defaultValue = Value::Null) const;
    void setValue(const std::string& key, const Value& value);

    // Merges the "data" of a configuration property list; settings already present win.
    void loadConfigFile(const std::string& filename);

private:
    Configuration();

    static Configuration* s_sharedConfiguration;

    int _maxTextureSize = 0;
    int _maxModelviewStackDepth = 0;
    bool _supportsPVRTC = false;
    bool _supportsETC1 = false;
    bool _supportsS3TC = false;
    bool _supportsATITC = false;
    bool _supportsNPOT = false;
    bool _supportsBGRA8888 = false;
    bool _supportsDiscardFramebuffer = false;
    bool _supportsShareableVAO = false;
    bool _supportsOESMapBuffer = false;
    bool _supportsOESDepth24 = false;
    bool _supportsOESPackedDepthStencil = false;
    bool _supportsOESCompressedPalettedTexture = false;
    int _maxSamplesAllowed = 0;
    int _maxTextureUnits = 0;
    // A copy: the GL's own string goes with its context, and a later view makes a new one.
    std::string _glExtensions;
    int _maxDirLightInShader = 1;
    int _maxPointLightInShader = 1;
    int _maxSpotLightInShader = 1;
    ValueMap _valueDict;
    EventCustom* _loadedEvent = nullptr;
};

} // namespace tessera
