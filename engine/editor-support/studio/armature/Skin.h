#pragma once

#include <string>

#include "editor-support/studio/armature/ArmatureLink.h"
#include "editor-support/studio/armature/Datas.h"
#include "renderer/QuadCommand.h"
#include "scene/Sprite.h"

namespace studio {

class Armature;
class Bone;

// The sprite a bone shows: placed by its bone in the armature's space rather than by the scene
// graph, drawn as one quad command with the blend function the armature chose.
class Skin : public tessera::Sprite
{
public:
    static Skin* create();
    static Skin* create(const std::string& pszFileName);
    static Skin* createWithSpriteFrameName(const std::string& pszSpriteFrameName);

    Skin();

    bool initWithSpriteFrameName(const std::string& spriteFrameName) override;
    bool initWithFile(const std::string& filename) override;
    using tessera::Sprite::initWithFile;

    void updateArmatureTransform();
    void updateTransform() override;

    tessera::Mat4 getNodeToWorldTransform() const override;
    tessera::Mat4 getNodeToWorldTransformAR() const;

    void draw(tessera::Renderer* renderer, const tessera::Mat4& transform, uint32_t flags) override;

    virtual void setSkinData(const BaseData& data);
    virtual const BaseData& getSkinData() const { return _skinData; }

    // Neither the bone nor its armature is held: both read null once gone, and a skin without them
    // is placed and drawn as a plain sprite.
    virtual void setBone(Bone* bone);
    virtual Bone* getBone() const { return _bone.get(); }

    const std::string& getDisplayName() const { return _displayName; }

protected:
    BaseData _skinData;
    Link<Bone> _bone;
    Link<Armature> _armature;
    tessera::Mat4 _skinTransform;
    std::string _displayName;
    tessera::QuadCommand _quadCommand;
};

} // namespace studio
