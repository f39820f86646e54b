/*
 * Loads sprite sheets into a shared store of named frames and removes them again. A sheet file or
 * sheet text is read into a value dictionary; the texture-path overload of
 * addSpriteFramesWithDictionary loads the texture, and the texture overload walks "frames", builds
 * each frame through frameFromEntry and files it in PlistFramesCache. frameFromEntry reads the
 * layout of the sheet's format and, for format 3, registers aliases and builds polygon meshes
 * through buildPolygon. PlistFramesCache holds the frames with two indexes, sheet to frame names
 * and frame name to sheet, plus a per-sheet full flag that stops addSpriteFramesWithFile from
 * reading a sheet again until one of its frames is erased. Aliases live in a separate map from
 * alias to frame name, consulted only by lookup and by-name removal.
 */
#include "scene/SpriteFrameCache.h"

#include <cstdlib>
#include <new>
#include <vector>

#include "core/Director.h"
#include "core/Log.h"
#include "core/StringForms.h"
#include "core/VertexTypes.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/NinePatchImageParser.h"

namespace tessera {

namespace {

// Sheet keys under which frames that arrive without a sheet file are indexed, so the
// frame-to-sheet index has an entry for every frame.
const char* const BY_ADD_SPRITE_FRAME = "by#addSpriteFrame()";
// All sheets loaded from text share this one key, so their frames are indexed together.
const char* const BY_FILE_CONTENT = "by#addSpriteFramesWithFileContent()";

// Sheets are outside input: a value of another kind than expected reads as
// absent instead of being taken for a container.
const ValueMap* mapOf(const Value& value)
{
    return value.getType() == Value::Type::MAP ? &value.asValueMap() : nullptr;
}

const ValueVector* vectorOf(const Value& value)
{
    return value.getType() == Value::Type::VECTOR ? &value.asValueVector() : nullptr;
}

// A missing key yields Value::Null rather than an end iterator, so callers can read a field and
// convert it without a presence check.
const Value& valueOf(const ValueMap& map, const char* key)
{
    auto it = map.find(key);
    return it == map.end() ? Value::Null : it->second;
}

// Only the container kinds count as non-scalar; null and every other kind pass, so an absent field
// never rejects an entry.
bool isScalar(const Value& value)
{
    switch (value.getType())
    {
    case Value::Type::MAP:
    case Value::Type::VECTOR:
    case Value::Type::INT_KEY_MAP:
        return false;
    default:
        return true;
    }
}

void warn(const char* operation, const std::string& message) { log("%s : %s", operation, message.c_str()); }

// The sheet's "metadata", or null (with a warning when it is there but not a dictionary).
const ValueMap* metadataOf(const ValueMap& dictionary, const char* operation)
{
    // An absent "metadata" is silent; only a present value of the wrong kind is warned about.
    const Value& metadata = valueOf(dictionary, "metadata");
    if (metadata.isNull())
        return nullptr;
    const ValueMap* map = mapOf(metadata);
    if (!map)
        warn(operation, "tessera: WARNING: \"metadata\" is not a dictionary, ignored");
    return map;
}

// A sheet without metadata, or whose metadata lacks "format", is read as format 0.
int formatOf(const ValueMap* metadata) { return metadata ? valueOf(*metadata, "format").asInt() : 0; }

// "textureFileName" of the metadata relative to the sheet, else the sheet's
// name with its extension replaced (or ".png" appended when it has none).
std::string texturePathOf(const ValueMap* metadata, const std::string& plist, bool logGuess)
{
    if (metadata)
    {
        // Only a non-empty string is used; any other kind falls through to the guess from the
        // sheet's own name.
        const Value& name = valueOf(*metadata, "textureFileName");
        if (name.getType() == Value::Type::STRING && !name.asString().empty())
            return FileUtils::getInstance()->fullPathFromRelativeFile(name.asString(), plist);
    }
    std::string path = plist;
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    // The dot must come after the last slash to be an extension: "sheets/ui.plist" becomes
    // "sheets/ui.png", while "dir.v2/sheet" keeps its dot and becomes "dir.v2/sheet.png".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        path.erase(dot);
    path += ".png";
    if (logGuess)
        log("tessera: SpriteFrameCache: Trying to use file %s as texture", path.c_str());
    return path;
}

// The integers of a space-separated list: one per single space, "" giving 0.
std::vector<int> parseIntegers(const std::string& text)
{
    std::vector<int> values;
    size_t start = 0;
    while (true)
    {
        // Each single space ends one number, so "1 2 3" gives {1, 2, 3}, "" gives {0} and "1  2"
        // gives {1, 0, 2}; atoi turns any unreadable piece into 0.
        const size_t space = text.find(' ', start);
        values.push_back(
            std::atoi(text.substr(start, space == std::string::npos ? std::string::npos : space - start).c_str()));
        if (space == std::string::npos)
            break;
        start = space + 1;
    }
    return values;
}

// The mesh of a polygon frame; false (the frame keeps its quad) when the lists
// do not fit together, so that drawing never reads past them.
bool buildPolygon(const std::string& name, const ValueMap& entry, const Size& sourceSize, const Size& textureSize,
                  PolygonInfo* info)
{
    // A missing list reads as an empty string, which parses to one 0, so an absent "vertices"
    // yields a vertex count of 0.
    const std::vector<int> vertices = parseIntegers(valueOf(entry, "vertices").asString());
    const std::vector<int> uvs = parseIntegers(valueOf(entry, "verticesUV").asString());
    const std::vector<int> triangles = parseIntegers(valueOf(entry, "triangles").asString());
    // Vertices come as x y pairs; an odd trailing number is dropped by the division.
    const size_t vertexCount = vertices.size() / 2;

    // Indices are stored as unsigned short, so at most 65536 vertices are addressable.
    TS_RETURN_IF(vertexCount == 0 || vertexCount > 65536, false,
                 "tessera: SpriteFrameCache: polygon of frame '%s' has %zu vertices, drawn as a quad", name.c_str(),
                 vertexCount);
    TS_RETURN_IF(uvs.size() < vertexCount * 2, false,
                 "tessera: SpriteFrameCache: polygon of frame '%s' has fewer texture coordinates than vertices, drawn "
                 "as a quad",
                 name.c_str());
    // Texture coordinates are divided by the texture size below, so a sheet without a positive
    // metadata "size" cannot supply a mesh.
    TS_RETURN_IF(textureSize.width <= 0 || textureSize.height <= 0, false,
                 "tessera: SpriteFrameCache: polygon of frame '%s' in a sheet without a texture size, drawn as a quad",
                 name.c_str());
    // Each index is tested in the same narrowed form it is stored in below, so the check matches
    // what drawing will read.
    for (int index : triangles)
        TS_RETURN_IF(static_cast<unsigned short>(index) >= vertexCount, false,
                     "tessera: SpriteFrameCache: polygon of frame '%s' names vertex %d of %zu, drawn as a quad",
                     name.c_str(), static_cast<unsigned short>(index), vertexCount);

    const float factor = Director::getInstance()->getContentScaleFactor();
    // Both arrays are allocated with nothrow so that a failed allocation falls back to the quad
    // instead of throwing.
    auto* verts = new (std::nothrow) V3F_C4B_T2F[vertexCount];
    auto* indices = new (std::nothrow) unsigned short[triangles.size()];
    if (!verts || !indices)
    {
        // delete[] on a null pointer does nothing, so freeing both covers the case where only one
        // allocation failed.
        delete[] verts;
        delete[] indices;
        return false;
    }
    for (size_t k = 0; k < vertexCount; ++k)
    {
        V3F_C4B_T2F& v = verts[k];
        // Sheet y grows downward while the mesh's grows upward, so y is flipped against the source
        // height, and both axes are divided by the content scale factor to give points: with
        // height 100 and factor 2, vertex (10, 30) becomes (5, 35).
        v.vertices = Vec3(static_cast<float>(vertices[2 * k]) / factor,
                          (sourceSize.height - static_cast<float>(vertices[2 * k + 1])) / factor, 0);
        v.colors = Color4B::WHITE;
        // Pixel texture coordinates are normalised by the texture size: u = 256 on a 512-wide
        // texture gives 0.5.
        v.texCoords = Tex2F(static_cast<float>(uvs[2 * k]) / textureSize.width,
                            static_cast<float>(uvs[2 * k + 1]) / textureSize.height);
    }
    for (size_t i = 0; i < triangles.size(); ++i)
        indices[i] = static_cast<unsigned short>(triangles[i]);
    // The vertex and index arrays are passed to info, and this function does not free them after
    // this point.
    info->setOwnedTriangles(verts, static_cast<int>(vertexCount), indices, static_cast<int>(triangles.size()));
    // The mesh covers the whole untrimmed source size, not just the packed rectangle.
    info->setRect(Rect(0, 0, sourceSize.width, sourceSize.height));
    return true;
}

} // namespace

// --- PlistFramesCache -----------------------------------------------------------------------

void SpriteFrameCache::PlistFramesCache::insertFrame(const std::string& plist, const std::string& frame,
                                                     SpriteFrame* spriteFrame)
{
    // All three structures are updated together; the frame-to-sheet entry is overwritten, so the
    // last sheet to insert a name becomes its owner.
    _spriteFrames.insert(frame, spriteFrame);
    _indexPlist2Frames[plist].insert(frame);
    _indexFrame2plist[frame] = plist;
}

bool SpriteFrameCache::PlistFramesCache::eraseFrame(const std::string& frame)
{
    // The frame leaves the store even when it has no index entry; the return value reports only
    // whether it was indexed.
    _spriteFrames.erase(frame);
    auto it = _indexFrame2plist.find(frame);
    if (it == _indexFrame2plist.end())
        return false;
    const std::string plist = it->second;
    // Clearing the full flag lets addSpriteFramesWithFile read this sheet again and restore the
    // missing frame.
    _isPlistFull[plist] = false;
    _indexPlist2Frames[plist].erase(frame);
    _indexFrame2plist.erase(it);
    if (_indexFrame2plist.empty())
        _indexPlist2Frames.erase(plist);
    return true;
}

bool SpriteFrameCache::PlistFramesCache::erasePlistIndex(const std::string& plist)
{
    // Only the indexes and the full flag are dropped; the frames themselves stay in the store
    // under their names.
    auto it = _indexPlist2Frames.find(plist);
    if (it == _indexPlist2Frames.end())
        return false;
    for (const std::string& frame : it->second)
        _indexFrame2plist.erase(frame);
    _indexPlist2Frames.erase(it);
    _isPlistFull.erase(plist);
    return true;
}

void SpriteFrameCache::PlistFramesCache::clear()
{
    _indexPlist2Frames.clear();
    _indexFrame2plist.clear();
    _spriteFrames.clear();
    _isPlistFull.clear();
}

bool SpriteFrameCache::PlistFramesCache::isPlistUsed(const std::string& plist) const
{
    auto it = _indexPlist2Frames.find(plist);
    // A sheet whose name set exists but is empty counts as unused.
    return it != _indexPlist2Frames.end() && !it->second.empty();
}

bool SpriteFrameCache::PlistFramesCache::isPlistFull(const std::string& plist) const
{
    auto it = _isPlistFull.find(plist);
    // A sheet never marked reads as not full.
    return it != _isPlistFull.end() && it->second;
}

std::string SpriteFrameCache::PlistFramesCache::plistOf(const std::string& frame) const
{
    auto it = _indexFrame2plist.find(frame);
    // An unindexed frame gives an empty string rather than failing.
    return it == _indexFrame2plist.end() ? std::string() : it->second;
}

// --- SpriteFrameCache -----------------------------------------------------------------------------

SpriteFrameCache* SpriteFrameCache::s_sharedSpriteFrameCache = nullptr;

SpriteFrameCache* SpriteFrameCache::getInstance()
{
    if (!s_sharedSpriteFrameCache)
    {
        // With nothrow, a failed allocation leaves the pointer null and getInstance returns null
        // on this and later calls until an allocation succeeds.
        s_sharedSpriteFrameCache = new (std::nothrow) SpriteFrameCache();
        if (s_sharedSpriteFrameCache)
            s_sharedSpriteFrameCache->init();
    }
    return s_sharedSpriteFrameCache;
}

void SpriteFrameCache::destroyInstance()
{
    // Dropping the reference lets the reference count decide destruction; the pointer is cleared
    // so the next getInstance builds a fresh cache.
    if (s_sharedSpriteFrameCache)
        s_sharedSpriteFrameCache->release();
    s_sharedSpriteFrameCache = nullptr;
}

bool SpriteFrameCache::init()
{
    // Reserving only presizes the alias map; it holds no entries yet.
    _spriteFramesAliases.reserve(20);
    _spriteFramesCache.init();
    return true;
}

SpriteFrameCache::~SpriteFrameCache()
{
    _spriteFramesAliases.clear();
    _spriteFramesCache.clear();
}

SpriteFrame* SpriteFrameCache::frameFromEntry(const std::string& name, const Value& value, int format,
                                              Texture2D* texture, const Size& textureSize, bool withExtras,
                                              const char* operation)
{
    // A non-dictionary entry is skipped with a warning rather than aborting the whole sheet.
    const ValueMap* entryMap = mapOf(value);
    if (!entryMap)
    {
        warn(operation, "tessera: WARNING: frame '" + name + "' is not a dictionary, skipped");
        return nullptr;
    }
    const ValueMap& entry = *entryMap;
    // Any nested container other than "aliases" rejects the whole entry, so the field reads below
    // never meet a container.
    for (const auto& field : entry)
    {
        if (field.first != "aliases" && !isScalar(field.second))
        {
            warn(operation, "tessera: WARNING: value '" + field.first + "' of frame '" + name +
                                "' is not a number or a string, skipped");
            return nullptr;
        }
    }

    SpriteFrame* frame = nullptr;
    switch (format)
    {
    case 0:
    {
        const float x = valueOf(entry, "x").asFloat();
        const float y = valueOf(entry, "y").asFloat();
        const float w = valueOf(entry, "width").asFloat();
        const float h = valueOf(entry, "height").asFloat();
        const float ox = valueOf(entry, "offsetX").asFloat();
        const float oy = valueOf(entry, "offsetY").asFloat();
        int ow = valueOf(entry, "originalWidth").asInt();
        int oh = valueOf(entry, "originalHeight").asInt();
        // A zero original size is warned about but still used, which affects how the anchor point
        // is placed.
        if (!ow || !oh)
            warn(operation, "tessera: WARNING: originalWidth/Height not found on the SpriteFrame. AnchorPoint won't "
                            "work as expected. Regenerate the .plist");
        // Negative original sizes are taken by magnitude, so -64 and 64 give the same frame.
        ow = std::abs(ow);
        oh = std::abs(oh);
        frame = SpriteFrame::createWithTexture(texture, Rect(x, y, w, h), false, Vec2(ox, oy),
                                               Size(static_cast<float>(ow), static_cast<float>(oh)));
        break;
    }
    case 1:
    case 2:
    {
        const Rect rect = RectFromString(valueOf(entry, "frame").asString());
        // Format 1 has no rotation field; only format 2 reads "rotated".
        const bool rotated = format == 2 && valueOf(entry, "rotated").asBool();
        const Vec2 offset = PointFromString(valueOf(entry, "offset").asString());
        const Size sourceSize = SizeFromString(valueOf(entry, "sourceSize").asString());
        frame = SpriteFrame::createWithTexture(texture, rect, rotated, offset, sourceSize);
        break;
    }
    case 3:
    {
        const Size spriteSize = SizeFromString(valueOf(entry, "spriteSize").asString());
        const Vec2 spriteOffset = PointFromString(valueOf(entry, "spriteOffset").asString());
        const Size sourceSize = SizeFromString(valueOf(entry, "spriteSourceSize").asString());
        const Rect textureRect = RectFromString(valueOf(entry, "textureRect").asString());
        const bool rotated = valueOf(entry, "textureRotated").asBool();

        const Value& aliases = valueOf(entry, "aliases");
        // Each alias maps to this frame's name; a repeated alias is overwritten by the later frame
        // after a warning, so the last frame that names it wins.
        if (const ValueVector* list = vectorOf(aliases))
        {
            for (const Value& alias : *list)
            {
                if (alias.getType() != Value::Type::STRING)
                {
                    warn(operation, "tessera: WARNING: an alias of frame '" + name + "' is not a string, skipped");
                    continue;
                }
                const std::string key = alias.asString();
                if (_spriteFramesAliases.find(key) != _spriteFramesAliases.end())
                    log("%s : tessera: WARNING: an alias with name %s already exists", operation, key.c_str());
                // Aliases are registered here, before the frame is stored, and also on the reload
                // path where extras are off.
                _spriteFramesAliases[key] = Value(name);
            }
        }
        else if (!aliases.isNull())
        {
            warn(operation, "tessera: WARNING: \"aliases\" of frame '" + name + "' is not an array, ignored");
        }

        // The rectangle takes its origin from "textureRect" but its size from "spriteSize".
        frame = SpriteFrame::createWithTexture(
            texture, Rect(textureRect.origin.x, textureRect.origin.y, spriteSize.width, spriteSize.height), rotated,
            spriteOffset, sourceSize);
        // Polygons and anchors are built only when extras are requested; reloading passes false,
        // so a reloaded frame keeps a plain quad and the default anchor.
        if (frame && withExtras)
        {
            if (entry.find("vertices") != entry.end())
            {
                PolygonInfo info;
                // A mesh that does not validate leaves the frame as a quad; the frame is kept
                // either way.
                if (buildPolygon(name, entry, sourceSize, textureSize, &info))
                    frame->setPolygonInfo(info);
            }
            if (entry.find("anchor") != entry.end())
                frame->setAnchorPoint(PointFromString(valueOf(entry, "anchor").asString()));
        }
        break;
    }
    default:
        warn(operation,
             "tessera: WARNING: frame '" + name + "' has the unknown format " + std::to_string(format) + ", skipped");
        return nullptr;
    }
    return frame;
}

void SpriteFrameCache::addSpriteFramesWithDictionary(ValueMap& dictionary, Texture2D* texture, const std::string& plist)
{
    static const char* const operation = "addSpriteFramesWithDictionary";
    // An absent "frames" returns silently; only a value of the wrong kind is warned about.
    const Value& framesValue = valueOf(dictionary, "frames");
    const ValueMap* frames = mapOf(framesValue);
    if (!frames)
    {
        if (!framesValue.isNull())
            warn(operation, "tessera: WARNING: \"frames\" is not a dictionary, nothing added");
        return;
    }
    const ValueMap* metadata = metadataOf(dictionary, operation);
    const int format = formatOf(metadata);
    Size textureSize;
    // The metadata "size" is read only for polygon texture coordinates; without it every polygon
    // frame falls back to a quad.
    if (metadata && metadata->find("size") != metadata->end())
        textureSize = SizeFromString(valueOf(*metadata, "size").asString());

    TextureCache* cache = Director::getInstance()->getTextureCache();
    // The texture's file path is needed only to decode pixels for nine-patch insets; without a
    // texture cache it stays empty.
    const std::string texturePath = cache ? cache->getTextureFilePath(texture) : std::string();
    Image* image = nullptr;
    NinePatchImageParser parser;

    for (const auto& entry : *frames)
    {
        const std::string& name = entry.first;
        // A name already held, from this sheet or any other, is kept as it is, so the first sheet
        // to add a name keeps it.
        if (_spriteFramesCache.hasFrame(name))
            continue;
        SpriteFrame* frame = frameFromEntry(name, entry.second, format, texture, textureSize, true, operation);
        if (!frame)
            continue;
        if (NinePatchImageParser::isNinePatchImage(name) && texture)
        {
            // The texture image is decoded at most once per call, on the first nine-patch frame,
            // and shared by the rest.
            if (!image)
            {
                image = new (std::nothrow) Image();
                if (image && !image->initWithImageFile(texturePath))
                    log("tessera: SpriteFrameCache: cannot read %s for the insets of %s", texturePath.c_str(),
                        name.c_str());
            }
            // Insets are parsed only when decoding produced pixel data; otherwise the frame is
            // stored without them.
            if (image && image->getData())
            {
                parser.setSpriteFrameInfo(image, frame->getRectInPixels(), frame->isRotated());
                texture->addSpriteFrameCapInset(frame, parser.parseCapInset());
            }
        }
        _spriteFramesCache.insertFrame(plist, name, frame);
    }
    // The sheet is marked full after the loop even when some entries were skipped.
    _spriteFramesCache.markPlistFull(plist, true);
    // The decoded image is needed only during the loop and is released after it.
    if (image)
        image->release();
}

void SpriteFrameCache::addSpriteFramesWithDictionary(ValueMap& dictionary, const std::string& texturePath,
                                                     const std::string& plist)
{
    // Sheet pixel-format names mapped to texture formats; some formats answer to two names.
    static const struct
    {
        const char* name;
        Texture2DPixelFormat format;
    } pixelFormats[] = {
        {"RGBA8888", Texture2DPixelFormat::RGBA8888}, {"RGBA4444", Texture2DPixelFormat::RGBA4444},
        {"RGB5A1", Texture2DPixelFormat::RGB5A1},     {"RGBA5551", Texture2DPixelFormat::RGB5A1},
        {"RGB565", Texture2DPixelFormat::RGB565},     {"A8", Texture2DPixelFormat::A8},
        {"ALPHA", Texture2DPixelFormat::A8},          {"I8", Texture2DPixelFormat::I8},
        {"AI88", Texture2DPixelFormat::AI88},         {"ALPHA_INTENSITY", Texture2DPixelFormat::AI88},
        {"RGB888", Texture2DPixelFormat::RGB888},
    };
    TextureCache* cache = Director::getInstance()->getTextureCache();
    // Without a texture cache nothing can be loaded, so the call returns without a warning.
    if (!cache)
        return;
    const ValueMap* metadata = metadataOf(dictionary, "addSpriteFramesWithDictionary");
    const Texture2DPixelFormat* format = nullptr;
    if (metadata)
    {
        const Value& value = valueOf(*metadata, "pixelFormat");
        // A "pixelFormat" that is not a string, or matches no name in the table, leaves the
        // texture loaded in the current default format.
        if (value.getType() == Value::Type::STRING)
        {
            const std::string name = value.asString();
            for (const auto& entry : pixelFormats)
                if (name == entry.name)
                    format = &entry.format;
        }
    }
    Texture2D* texture = nullptr;
    if (format)
    {
        // The default format is swapped only around this one load and restored afterwards, so
        // later loads are unaffected.
        const Texture2DPixelFormat previous = Texture2D::getDefaultAlphaPixelFormat();
        Texture2D::setDefaultAlphaPixelFormat(*format);
        texture = cache->addImage(texturePath);
        Texture2D::setDefaultAlphaPixelFormat(previous);
    }
    else
    {
        texture = cache->addImage(texturePath);
    }
    TS_RETURN_VOID_IF(!texture, "tessera: SpriteFrameCache: Couldn't load texture");
    addSpriteFramesWithDictionary(dictionary, texture, plist);
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist)
{
    // A sheet already fully loaded is not read again; erasing one of its frames clears the flag.
    if (_spriteFramesCache.isPlistFull(plist))
        return;
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(plist);
    // An unresolvable path stops here with a log line, before any texture is guessed or loaded.
    TS_RETURN_VOID_IF(fullPath.empty(), "tessera: SpriteFrameCache: can not find %s", plist.c_str());
    ValueMap dictionary = files->getValueMapFromFile(fullPath);
    // The metadata is read here only to find the texture path; the dictionary overload reads it
    // again.
    const std::string texturePath = texturePathOf(metadataOf(dictionary, "addSpriteFramesWithFile"), plist, true);
    addSpriteFramesWithDictionary(dictionary, texturePath, plist);
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName)
{
    FileUtils* files = FileUtils::getInstance();
    // These overloads do not consult the full flag, but names already held are still skipped
    // inside the dictionary overload.
    ValueMap dictionary = files->getValueMapFromFile(files->fullPathForFilename(plist));
    addSpriteFramesWithDictionary(dictionary, textureFileName, plist);
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, Texture2D* texture)
{
    FileUtils* files = FileUtils::getInstance();
    ValueMap dictionary = files->getValueMapFromFile(files->fullPathForFilename(plist));
    addSpriteFramesWithDictionary(dictionary, texture, plist);
}

void SpriteFrameCache::addSpriteFramesWithFileContent(const std::string& plistContent, Texture2D* texture)
{
    ValueMap dictionary =
        FileUtils::getInstance()->getValueMapFromData(plistContent.data(), static_cast<int>(plistContent.size()));
    // The text has no file name, so its frames are indexed under the shared content key.
    addSpriteFramesWithDictionary(dictionary, texture, BY_FILE_CONTENT);
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& frameName)
{
    if (!frame)
        return;
    // Frames added one at a time are indexed under their own key, so isPlistUsed reports them
    // apart from any file.
    _spriteFramesCache.insertFrame(BY_ADD_SPRITE_FRAME, frameName, frame);
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const
{
    // A sheet counts as loaded only when it is both indexed with at least one frame and marked
    // full.
    return _spriteFramesCache.isPlistUsed(plist) && _spriteFramesCache.isPlistFull(plist);
}

void SpriteFrameCache::removeSpriteFrames()
{
    // Clearing aliases together with the frames leaves no alias pointing at a name that is gone.
    _spriteFramesAliases.clear();
    _spriteFramesCache.clear();
}

void SpriteFrameCache::removeUnusedSpriteFrames()
{
    // Names are collected first and erased afterwards, because erasing during the loop would
    // invalidate the iteration.
    std::vector<std::string> unused;
    for (auto& entry : _spriteFramesCache.getSpriteFrames())
    {
        SpriteFrame* frame = entry.second;
        // A reference count of 1 is taken to mean only the cache holds the frame.
        if (frame->getReferenceCount() != 1)
            continue;
        unused.push_back(entry.first);
        // The frame's cap inset is removed from its texture as the frame is dropped.
        if (Texture2D* texture = frame->getTexture())
            texture->removeSpriteFrameCapInset(frame);
        log("tessera: SpriteFrameCache: removing unused frame: %s", entry.first.c_str());
    }
    for (const std::string& name : unused)
        _spriteFramesCache.eraseFrame(name);
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name)
{
    if (name.empty())
        return;
    // Alias lookup here uses the removed name as an alias, then looks up the target name as an
    // alias key; the frame itself is erased by name below in every case.
    auto alias = _spriteFramesAliases.find(name);
    if (alias != _spriteFramesAliases.end())
    {
        const std::string target = alias->second.asString();
        auto targetAlias = _spriteFramesAliases.find(target);
        if (targetAlias != _spriteFramesAliases.end())
            _spriteFramesAliases.erase(targetAlias);
    }
    _spriteFramesCache.eraseFrame(name);
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist)
{
    FileUtils* files = FileUtils::getInstance();
    ValueMap dictionary = files->getValueMapFromFile(files->fullPathForFilename(plist));
    // An empty dictionary means the file could not be read or holds nothing, so nothing is
    // removed.
    TS_RETURN_VOID_IF(dictionary.empty(),
                      "tessera:SpriteFrameCache:removeSpriteFramesFromFile: create dict by %s fail.", plist.c_str());
    removeSpriteFramesFromDictionary(dictionary);
    // After its frames are erased, the sheet's index entry and full flag are dropped, so the sheet
    // can be loaded again.
    _spriteFramesCache.erasePlistIndex(plist);
}

void SpriteFrameCache::removeSpriteFramesFromFileContent(const std::string& plistContent)
{
    ValueMap dictionary =
        FileUtils::getInstance()->getValueMapFromData(plistContent.data(), static_cast<int>(plistContent.size()));
    TS_RETURN_VOID_IF(dictionary.empty(),
                      "tessera:SpriteFrameCache:removeSpriteFramesFromFileContent: create dict by fail.");
    removeSpriteFramesFromDictionary(dictionary);
}

void SpriteFrameCache::removeSpriteFramesFromDictionary(ValueMap& dictionary)
{
    // Only names listed in the dictionary's "frames" are considered; a missing or wrong-kind value
    // removes nothing.
    const ValueMap* frames = mapOf(valueOf(dictionary, "frames"));
    if (!frames)
        return;
    std::vector<std::string> names;
    // A listed name is erased whichever sheet added it, since only the name is compared.
    for (const auto& entry : *frames)
        if (_spriteFramesCache.hasFrame(entry.first))
            names.push_back(entry.first);
    for (const std::string& name : names)
        _spriteFramesCache.eraseFrame(name);
}

void SpriteFrameCache::removeSpriteFramesFromTexture(Texture2D* texture)
{
    std::vector<std::string> names;
    // Frames are matched by texture pointer identity; a null texture matches frames that have
    // none.
    for (auto& entry : _spriteFramesCache.getSpriteFrames())
        if (entry.second->getTexture() == texture)
            names.push_back(entry.first);
    for (const std::string& name : names)
        _spriteFramesCache.eraseFrame(name);
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name)
{
    auto& frames = _spriteFramesCache.getSpriteFrames();
    auto it = frames.find(name);
    // A direct name wins over an alias of the same name.
    if (it != frames.end() && it->second)
        return it->second;
    auto alias = _spriteFramesAliases.find(name);
    if (alias != _spriteFramesAliases.end())
    {
        const std::string target = alias->second.asString();
        // An alias whose target reads as empty returns null without a log line.
        if (target.empty())
            return nullptr;
        auto targetFrame = frames.find(target);
        if (targetFrame != frames.end() && targetFrame->second)
            return targetFrame->second;
        log("tessera: SpriteFrameCache: Frame aliases '%s' isn't found", target.c_str());
        return nullptr;
    }
    log("tessera: SpriteFrameCache: Frame '%s' isn't found", name.c_str());
    return nullptr;
}

bool SpriteFrameCache::reloadTexture(const std::string& plist)
{
    // A sheet with no indexed frames is refused before anything is read.
    if (!_spriteFramesCache.isPlistUsed(plist))
        return false;
    // The index is dropped first so that the erase and insert during reloading file every frame
    // again under this sheet.
    _spriteFramesCache.erasePlistIndex(plist);

    FileUtils* files = FileUtils::getInstance();
    ValueMap dictionary = files->getValueMapFromFile(files->fullPathForFilename(plist));
    const std::string texturePath = texturePathOf(metadataOf(dictionary, "reloadTexture"), plist, false);
    TextureCache* cache = Director::getInstance()->getTextureCache();
    Texture2D* texture = nullptr;
    // The texture is reloaded in the cache under its path, then fetched by that same path as key.
    if (cache && cache->reloadTexture(texturePath))
        texture = cache->getTextureForKey(texturePath);
    if (!texture)
    {
        log("tessera: SpriteFrameCache: Couldn't load texture");
        // True still means the sheet was known; a texture that fails to load leaves the existing
        // frames in place.
        return true;
    }
    reloadSpriteFramesWithDictionary(dictionary, texture, plist);
    return true;
}

void SpriteFrameCache::reloadSpriteFramesWithDictionary(ValueMap& dictionary, Texture2D* texture,
                                                        const std::string& plist)
{
    static const char* const operation = "reloadSpriteFramesWithDictionary";
    const ValueMap* frames = mapOf(valueOf(dictionary, "frames"));
    if (!frames)
        return;
    // Format comes from the freshly read metadata, so a sheet whose format changed on disk is read
    // with the new layout.
    const int format = formatOf(metadataOf(dictionary, operation));
    for (const auto& entry : *frames)
    {
        // Each frame is dropped before it is rebuilt, so the new frame replaces the old one even
        // where the add path would skip a held name.
        _spriteFramesCache.eraseFrame(entry.first);
        // A zero texture size and no extras mean reloaded frames get no polygons or anchors, only
        // rectangles on the new texture.
        SpriteFrame* frame = frameFromEntry(entry.first, entry.second, format, texture, Size::ZERO, false, operation);
        if (frame)
            _spriteFramesCache.insertFrame(plist, entry.first, frame);
    }
}

} // namespace tessera
