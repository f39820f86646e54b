#pragma once

#include <set>
#include <string>
#include <unordered_map>

#include "core/Map.h"
#include "core/Ref.h"
#include "core/Value.h"
#include "scene/SpriteFrame.h"

namespace tessera {

class Texture2D;

// The shared store of named sprite frames. Reads sprite sheets (property
// lists of formats 0 to 3 that cut one texture into named frames, with
// aliases and polygon meshes), remembers which sheet added which frame, and
// removes frames by name, by sheet, by texture or when nothing else uses
// them. Main thread only.
class SpriteFrameCache : public Ref
{
public:
    static SpriteFrameCache* getInstance();
    static void destroyInstance();

    bool init();

    // Loads the sheet once (until one of its frames is removed); the texture
    // is named by the sheet's metadata, else the sheet's name with ".png".
    void addSpriteFramesWithFile(const std::string& plist);
    void addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName);
    void addSpriteFramesWithFile(const std::string& plist, Texture2D* texture);
    void addSpriteFramesWithFileContent(const std::string& plistContent, Texture2D* texture);
    // Replaces any frame of that name.
    void addSpriteFrame(SpriteFrame* frame, const std::string& frameName);
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;

    void removeSpriteFrames();
    // Drops every frame only the cache holds.
    void removeUnusedSpriteFrames();
    void removeSpriteFrameByName(const std::string& name);
    void removeSpriteFramesFromFile(const std::string& plist);
    void removeSpriteFramesFromFileContent(const std::string& plistContent);
    void removeSpriteFramesFromTexture(Texture2D* texture);

    // The frame of the name or of the alias; null, with a log line, when neither is held.
    SpriteFrame* getSpriteFrameByName(const std::string& name);
    SpriteFrame* spriteFrameByName(const std::string& name) { return getSpriteFrameByName(name); }

    // Re-reads the sheet's texture and frames; false when the sheet was never loaded.
    bool reloadTexture(const std::string& plist);

    // Frames and the sheets that added them.
    class PlistFramesCache
    {
    public:
        void insertFrame(const std::string& plist, const std::string& frame, SpriteFrame* spriteFrame);
        bool eraseFrame(const std::string& frame);
        bool erasePlistIndex(const std::string& plist);
        void clear();
        void init()
        {
            _spriteFrames.reserve(20);
            clear();
        }
        bool hasFrame(const std::string& frame) const { return _spriteFrames.find(frame) != _spriteFrames.end(); }
        bool isPlistUsed(const std::string& plist) const;
        bool isPlistFull(const std::string& plist) const;
        void markPlistFull(const std::string& plist, bool full) { _isPlistFull[plist] = full; }
        SpriteFrame* at(const std::string& frame) const { return _spriteFrames.at(frame); }
        Map<std::string, SpriteFrame*>& getSpriteFrames() { return _spriteFrames; }
        // The sheet that added the frame last, or empty.
        std::string plistOf(const std::string& frame) const;

    private:
        Map<std::string, SpriteFrame*> _spriteFrames;
        std::unordered_map<std::string, std::set<std::string>> _indexPlist2Frames;
        std::unordered_map<std::string, std::string> _indexFrame2plist;
        std::unordered_map<std::string, bool> _isPlistFull;
    };

    const PlistFramesCache& getFramesCache() const { return _spriteFramesCache; }

protected:
    SpriteFrameCache() = default;
    ~SpriteFrameCache() override;

    void addSpriteFramesWithDictionary(ValueMap& dictionary, Texture2D* texture, const std::string& plist);
    void addSpriteFramesWithDictionary(ValueMap& dictionary, const std::string& texturePath, const std::string& plist);
    void removeSpriteFramesFromDictionary(ValueMap& dictionary);
    void reloadSpriteFramesWithDictionary(ValueMap& dictionary, Texture2D* texture, const std::string& plist);
    // Builds the frame of one entry of a sheet (formats 0 to 3), registering its
    // aliases; null for an entry that is not a dictionary or an unknown format.
    SpriteFrame* frameFromEntry(const std::string& name, const Value& entry, int format, Texture2D* texture,
                                const Size& textureSize, bool withExtras, const char* operation);

    ValueMap _spriteFramesAliases;
    PlistFramesCache _spriteFramesCache;

    static SpriteFrameCache* s_sharedSpriteFrameCache;
};

} // namespace tessera
