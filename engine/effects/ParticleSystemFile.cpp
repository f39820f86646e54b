// Particle files: a property list whose root dictionary holds every emitter
// property under a fixed key, the texture named or embedded (base64 text of a
// zlib or gzip stream of an image file).
#include <cstdint>
#include <new>

#include "core/Base64.h"
#include "core/Director.h"
#include "core/Log.h"
#include "core/QWAllocator.h"
#include "core/ZipUtils.h"
#include "effects/ParticleSystem.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace tessera {

namespace {

// Absent keys read as 0, false or the empty string.
const Value* find(const ValueMap& dictionary, const char* key)
{
    auto it = dictionary.find(key);
    return it == dictionary.end() ? nullptr : &it->second;
}

float readFloat(const ValueMap& dictionary, const char* key)
{
    const Value* value = find(dictionary, key);
    return value ? value->asFloat() : 0.0f;
}

int readInt(const ValueMap& dictionary, const char* key)
{
    const Value* value = find(dictionary, key);
    return value ? value->asInt() : 0;
}

bool readBool(const ValueMap& dictionary, const char* key)
{
    const Value* value = find(dictionary, key);
    return value && value->asBool();
}

std::string readString(const ValueMap& dictionary, const char* key)
{
    const Value* value = find(dictionary, key);
    return value ? value->asString() : std::string();
}

// A float truncated to an unsigned integer, defined for any value.
unsigned int truncToUnsigned(float value)
{
    if (!(value > 0.0f))
        return 0;
    if (value >= 4294967295.0f)
        return UINT32_MAX;
    return static_cast<unsigned int>(value);
}

Color4F readColor(const ValueMap& dictionary, const char* red, const char* green, const char* blue, const char* alpha)
{
    return Color4F(readFloat(dictionary, red), readFloat(dictionary, green), readFloat(dictionary, blue),
                   readFloat(dictionary, alpha));
}

// Base64 text of a zlib or gzip stream of an image file, to an image; null
// (with a log line) when any stage fails.
Image* decodeEmbeddedImage(const std::string& text)
{
    TS_RETURN_IF(text.size() > ParticleSystem::MAX_EMBEDDED_TEXTURE_TEXT, nullptr,
                 "tessera: ParticleSystem: embedded texture of %zu characters refused (at most %zu)", text.size(),
                 ParticleSystem::MAX_EMBEDDED_TEXTURE_TEXT);

    unsigned char* decoded = nullptr;
    const int decodedLength = base64Decode(reinterpret_cast<const unsigned char*>(text.data()),
                                           static_cast<unsigned int>(text.size()), &decoded);
    if (!decoded || decodedLength <= 0)
    {
        ccFree(decoded);
        log("tessera: ParticleSystem: embedded texture is not base64 text");
        return nullptr;
    }

    // Inflation stops at ZipUtils' output cap.
    unsigned char* inflated = nullptr;
    const ssize_t inflatedLength = ZipUtils::inflateMemory(decoded, decodedLength, &inflated);
    ccFree(decoded);
    if (!inflated || inflatedLength <= 0)
    {
        ccFree(inflated);
        return nullptr;
    }

    auto* image = new (std::nothrow) Image();
    const bool ok = image && image->initWithImageData(inflated, inflatedLength);
    ccFree(inflated);
    if (!ok)
    {
        if (image)
            image->release();
        log("tessera: ParticleSystem: embedded texture is not an image");
        return nullptr;
    }
    return image;
}

} // namespace

bool ParticleSystem::initWithFile(const std::string& plistFile)
{
    FileUtils* fileUtils = FileUtils::getInstance();
    _plistFile = fileUtils->fullPathForFilename(plistFile);
    const ValueMap dictionary = fileUtils->getValueMapFromFile(_plistFile);

    // Texture names resolve against the folder of the name given, not of the full path.
    std::string dirname;
    const size_t slash = plistFile.rfind('/');
    if (slash != std::string::npos)
        dirname = plistFile.substr(0, slash + 1);
    return initWithDictionary(dictionary, dirname);
}

bool ParticleSystem::initWithDictionary(const ValueMap& dictionary) { return initWithDictionary(dictionary, ""); }

bool ParticleSystem::initWithDictionary(const ValueMap& dictionary, const std::string& dirname)
{
    const ValueMap& d = dictionary;
    if (!initWithTotalParticles(readInt(d, "maxParticles")))
        return false;

    _configName = readString(d, "configName");
    const bool named = !_configName.empty();

    _angle = readFloat(d, "angle");
    _angleVar = readFloat(d, "angleVariance");
    _duration = readFloat(d, "duration");

    // Files written with an emitter name store the source factor as a real.
    _blendFunc.src = named ? truncToUnsigned(readFloat(d, "blendFuncSource"))
                           : static_cast<unsigned int>(readInt(d, "blendFuncSource"));
    _blendFunc.dst = static_cast<unsigned int>(readInt(d, "blendFuncDestination"));

    _startColor = readColor(d, "startColorRed", "startColorGreen", "startColorBlue", "startColorAlpha");
    _startColorVar = readColor(d, "startColorVarianceRed", "startColorVarianceGreen", "startColorVarianceBlue",
                               "startColorVarianceAlpha");
    _endColor = readColor(d, "finishColorRed", "finishColorGreen", "finishColorBlue", "finishColorAlpha");
    _endColorVar = readColor(d, "finishColorVarianceRed", "finishColorVarianceGreen", "finishColorVarianceBlue",
                             "finishColorVarianceAlpha");

    _startSize = readFloat(d, "startParticleSize");
    _startSizeVar = readFloat(d, "startParticleSizeVariance");
    _endSize = readFloat(d, "finishParticleSize");
    _endSizeVar = readFloat(d, "finishParticleSizeVariance");

    const float sourceX = readFloat(d, "sourcePositionx");
    const float sourceY = readFloat(d, "sourcePositiony");
    _posVar.x = readFloat(d, "sourcePositionVariancex");
    _posVar.y = readFloat(d, "sourcePositionVariancey");

    _startSpin = readFloat(d, "rotationStart");
    _startSpinVar = readFloat(d, "rotationStartVariance");
    _endSpin = readFloat(d, "rotationEnd");
    _endSpinVar = readFloat(d, "rotationEndVariance");

    const int emitterType = readInt(d, "emitterType");
    if (emitterType == static_cast<int>(Mode::GRAVITY))
    {
        _emitterMode = Mode::GRAVITY;
        _gravity.x = readFloat(d, "gravityx");
        _gravity.y = readFloat(d, "gravityy");
        _speed = readFloat(d, "speed");
        _speedVar = readFloat(d, "speedVariance");
        _radialAccel = readFloat(d, "radialAcceleration");
        _radialAccelVar = readFloat(d, "radialAccelVariance");
        _tangentialAccel = readFloat(d, "tangentialAcceleration");
        _tangentialAccelVar = readFloat(d, "tangentialAccelVariance");
        _rotationIsDir = readBool(d, "rotationIsDir");
    }
    else if (emitterType == static_cast<int>(Mode::RADIUS))
    {
        _emitterMode = Mode::RADIUS;
        // Files written with an emitter name store these as whole numbers.
        _startRadius = named ? static_cast<float>(readInt(d, "maxRadius")) : readFloat(d, "maxRadius");
        _startRadiusVar = readFloat(d, "maxRadiusVariance");
        _endRadius = named ? static_cast<float>(readInt(d, "minRadius")) : readFloat(d, "minRadius");
        _endRadiusVar = find(d, "minRadiusVariance") ? readFloat(d, "minRadiusVariance") : 0.0f;
        _rotatePerSecond = named ? static_cast<float>(readInt(d, "rotatePerSecond")) : readFloat(d, "rotatePerSecond");
        _rotatePerSecondVar = readFloat(d, "rotatePerSecondVariance");
    }
    else
    {
        log("tessera: ParticleSystem: initWithDictionary: unknown emitterType %d (0 gravity, 1 radius)", emitterType);
        return false;
    }

    _life = readFloat(d, "particleLifespan");
    _lifeVar = readFloat(d, "particleLifespanVariance");

    if (_sourcePositionCompatible)
        setPosition(Vec2(sourceX, sourceY));
    else
        _sourcePosition = Vec2(sourceX, sourceY);

    _emissionRate = static_cast<float>(_totalParticles) / _life;

    // In a batch node the batch's texture is the one drawn.
    if (_batchNode)
        return true;
    _opacityModifyRGB = false;
    return initTextureWithDictionary(d, dirname);
}

bool ParticleSystem::initTextureWithDictionary(const ValueMap& d, const std::string& dirname)
{
    std::string textureName = readString(d, "textureFileName");
    const size_t slash = textureName.rfind('/');
    if (slash != std::string::npos)
    {
        const std::string textureDir = textureName.substr(0, slash + 1);
        if (!dirname.empty() && textureDir != dirname)
            textureName = dirname + textureName.substr(slash + 1);
    }
    else if (!dirname.empty() && !textureName.empty())
    {
        textureName = dirname + textureName;
    }

    TextureCache* textureCache = Director::getInstance()->getTextureCache();
    Texture2D* texture = nullptr;
    if (!textureName.empty() && textureCache)
    {
        // A missing file is not an error here: the embedded image may follow.
        FileUtils* fileUtils = FileUtils::getInstance();
        const bool notify = fileUtils->isPopupNotify();
        fileUtils->setPopupNotify(false);
        texture = textureCache->addImage(textureName);
        fileUtils->setPopupNotify(notify);
        if (texture)
            setTexture(texture);
    }

    if (!texture)
    {
        const Value* embedded = find(d, "textureImageData");
        const std::string text = embedded ? embedded->asString() : std::string();
        if (!text.empty())
        {
            Image* image = decodeEmbeddedImage(text);
            if (!image)
                return false;
            texture = textureCache ? textureCache->addImage(image, _plistFile + textureName) : nullptr;
            image->release();
            TS_RETURN_IF(!texture, false, "tessera: ParticleSystem: embedded texture could not be made");
            setTexture(texture);
        }
    }

    const Value* flipped = find(d, "yCoordFlipped");
    _yCoordFlipped = flipped ? flipped->asInt() : 1;

    if (!_texture)
        log("%s : %s", "initWithDictionary", "tessera: Warning: ParticleSystemQuad system without a texture");
    return true;
}

} // namespace tessera
