/*
 * Converts a sprite's XML description into a SpriteOptions flatbuffers table, and later turns that
 * table back into a Sprite. Writing first hands the common node options to NodeReader, then adds
 * the image resource and a blend function. Reading applies those common options first, then the
 * image, blending, colour, opacity and flips on top. The image is either a plain file (type 0) or
 * a frame looked up by name in the sprite-frame cache (type 1); for type 1 the sheet's plist is
 * also passed to the serializer while writing.
 */
#include "editor-support/studio/readers/SpriteReader.h"

#include <cstring>
#include <new>

#include <tinyxml2.h>

#include "editor-support/studio/CSParseBinary_generated.h"
#include "editor-support/studio/FlatBuffersSerialize.h"
#include "editor-support/studio/readers/NodeReader.h"
#include "editor-support/studio/readers/XmlValues.h"
#include "platform/FileUtils.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrameCache.h"

using namespace tessera;

namespace studio {

tessera::ObjectFactory::TInfo SpriteReader::__Type("SpriteReader", &SpriteReader::createInstance);

// The numbers returned are the ones the switch in setPropsWithFlatBuffers tests: 0 for a file, 1
// for a sprite frame.
int SpriteReader::getResourceType(std::string key) { return FlatBuffersSerialize::getInstance()->getResourceType(key); }

flatbuffers::Offset<flatbuffers::Table>
SpriteReader::createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                           flatbuffers::FlatBufferBuilder* builder)
{
    if (!builder)
        return 0;
    // The common options are written first because FlatBuffers needs every child table and string
    // finished before the SpriteOptions table that points at them is started.
    auto nodeOptions = NodeReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);

    std::string path;
    std::string plistFile;
    int resourceType = 0;
    // These defaults are written when there is no BlendFunc element, or when it lacks Src or Dst,
    // so every table carries a blend function.
    int src = 1; // BlendFunc::ALPHA_PREMULTIPLIED
    int dst = 771;
    for (auto child = objectData ? objectData->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement())
    {
        if (std::strcmp(child->Name(), "FileData") == 0)
        {
            for (auto attribute = child->FirstAttribute(); attribute; attribute = attribute->Next())
            {
                const std::string name = attribute->Name();
                if (name == "Path")
                    path = attribute->Value();
                else if (name == "Type")
                    resourceType = getResourceType(attribute->Value());
                else if (name == "Plist")
                    plistFile = attribute->Value();
            }
            // Only a sheet frame registers its plist with the serializer; the path is still
            // written below and is used as the frame name when reading.
            if (resourceType == 1)
                FlatBuffersSerialize::getInstance()->addTexture(builder, plistFile);
        }
        else if (std::strcmp(child->Name(), "BlendFunc") == 0)
        {
            for (auto attribute = child->FirstAttribute(); attribute; attribute = attribute->Next())
            {
                const std::string name = attribute->Name();
                if (name == "Src")
                    src = xml::toInt(attribute->Value());
                else if (name == "Dst")
                    dst = xml::toInt(attribute->Value());
            }
        }
    }

    auto pathOffset = builder->CreateString(path);
    auto plistOffset = builder->CreateString(plistFile);
    auto fileData = flatbuffers::CreateResourceData(*builder, pathOffset, plistOffset, resourceType);
    // A struct, so it is stored inline in the table rather than as a separate offset.
    const flatbuffers::BlendFunc blendFunc(src, dst);
    auto options = flatbuffers::CreateSpriteOptions(
        *builder, flatbuffers::Offset<flatbuffers::WidgetOptions>(nodeOptions.o), fileData, &blendFunc);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void SpriteReader::setPropsWithFlatBuffers(Node* node, const flatbuffers::Table* spriteOptions)
{
    if (!node || !spriteOptions)
        return;
    auto options = reinterpret_cast<const flatbuffers::SpriteOptions*>(spriteOptions);
    auto nodeOptions = options->nodeOptions();
    // The common options are applied before the Sprite check, so a node of another type still
    // receives them before the return below.
    NodeReader::getInstance()->setPropsWithFlatBuffers(node, reinterpret_cast<const flatbuffers::Table*>(nodeOptions));

    auto sprite = dynamic_cast<Sprite*>(node);
    if (!sprite)
        return;

    if (auto fileData = options->fileData())
    {
        const std::string path = fileData->path() ? fileData->path()->str() : std::string();
        switch (fileData->type())
        {
        case 0:
            // A missing file is skipped and the sprite keeps whatever texture it had.
            if (FileUtils::getInstance()->isFileExist(path))
                sprite->setTexture(path);
            break;
        case 1:
            // The frame must already be in the cache; an unknown name leaves the sprite unchanged.
            if (SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(path))
                sprite->setSpriteFrame(frame);
            break;
        default:
            break;
        }
    }

    if (auto blendFunc = options->blendFunc())
        sprite->setBlendFunc(
            tessera::BlendFunc{static_cast<uint32_t>(blendFunc->src()), static_cast<uint32_t>(blendFunc->dst())});

    if (!nodeOptions)
        return;
    if (auto color = nodeOptions->cColor())
    {
        // Full alpha and pure white count as "not set", so the sprite keeps its own values. For
        // example, a = 128 sets opacity 128, while r = g = b = 255 sets no colour.
        if (color->a() != 255)
            sprite->setOpacity(color->a());
        if (color->r() != 255 || color->g() != 255 || color->b() != 255)
            sprite->setColor(Color3B(color->r(), color->g(), color->b()));
    }
    const bool flipX = nodeOptions->flipX();
    const bool flipY = nodeOptions->flipY();
    // Flips are only turned on here and never reset to false.
    if (flipX)
        sprite->setFlippedX(true);
    if (flipY)
        sprite->setFlippedY(true);
}

Node* SpriteReader::createNodeWithFlatBuffers(const flatbuffers::Table* spriteOptions)
{
    // With null options the bare sprite is returned, because setPropsWithFlatBuffers returns at
    // once.
    Sprite* sprite = Sprite::create();
    setPropsWithFlatBuffers(sprite, spriteOptions);
    return sprite;
}

bool SpriteReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options)
{
    // Absent options count as valid; otherwise the generated Verify checks the table.
    return !options || reinterpret_cast<const flatbuffers::SpriteOptions*>(options)->Verify(verifier);
}

} // namespace studio
