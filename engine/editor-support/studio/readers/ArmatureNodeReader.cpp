/*
 * Converts an armature node between the editor's XML element and a FlatBuffers ArmatureNodeOptions
 * table, and builds an armature from that table. createOptionsWithFlatBuffers writes the common
 * node options first, then the file path, the loop and auto-play flags and the movement name.
 * createNodeWithFlatBuffers creates the armature, applies the armature part through
 * setPropsWithFlatBuffers and then hands the nested common options to NodeReader. Loading
 * registers the configuration file with ArmatureDataManager, adds its folder to the file search
 * paths once, and starts or pauses the named movement.
 */
#include "editor-support/studio/readers/ArmatureNodeReader.h"

#include <algorithm>
#include <new>

#include <tinyxml2.h>

#include "editor-support/studio/CSParseBinary_generated.h"
#include "editor-support/studio/armature/Armature.h"
#include "editor-support/studio/armature/ArmatureAnimation.h"
#include "editor-support/studio/armature/ArmatureDataManager.h"
#include "editor-support/studio/readers/ContentReaderSupport.h"
#include "editor-support/studio/readers/NodeReader.h"
#include "editor-support/studio/readers/XmlValues.h"
#include "platform/FileUtils.h"

using namespace tessera;

// Registers the reader with the object factory under its class name, with createInstance as its
// maker.
tessera::ObjectFactory::TInfo ArmatureNodeReader::__Type("ArmatureNodeReader", &ArmatureNodeReader::createInstance);

namespace {

// No check is made here: callers pass only tables written as armature options, which verifyOptions
// checks.
const flatbuffers::ArmatureNodeOptions* asArmatureNodeOptions(const flatbuffers::Table* table)
{
    return reinterpret_cast<const flatbuffers::ArmatureNodeOptions*>(table);
}

// Adds the folder behind the other search paths unless it is one of them already: every armature
// node of every load names its folder again, and each path listed twice slows every lookup.
void addSearchPathOnce(const std::string& folder)
{
    FileUtils* files = FileUtils::getInstance();
    // The current paths are compared in slashed form and the original ones as given: "res/anim" is
    // looked for as "res/anim/" in the first list and as "res/anim" in the second.
    const std::string slashed = !folder.empty() && folder.back() == '/' ? folder : folder + "/";
    const std::vector<std::string> original = files->getOriginalSearchPaths();
    const std::vector<std::string> listed = files->getSearchPaths();
    // A match in either list means the folder is already known, so nothing is added.
    if (std::find(original.begin(), original.end(), folder) != original.end() ||
        std::find(listed.begin(), listed.end(), slashed) != listed.end())
        return;
    files->addSearchPath(folder);
}

} // namespace

std::string ArmatureNodeReader::getArmatureName(const std::string& exportJsonPath)
{
    const size_t slash = exportJsonPath.find_last_of("/\\");
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = exportJsonPath.find_last_of('.');
    // A dot before the name's start belongs to a folder, so the name runs to the end: "a.b/hero"
    // gives "hero", not a cut at the folder's dot.
    if (dot == std::string::npos || dot < start)
        dot = exportJsonPath.size();
    return exportJsonPath.substr(start, dot - start);
}

flatbuffers::Offset<flatbuffers::Table>
ArmatureNodeReader::createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                                 flatbuffers::FlatBufferBuilder* builder)
{
    // Without a builder nothing can be written; an offset of 0 stands for no table.
    if (!builder)
        return 0;
    // The common node options become their own table first, so the armature table can refer to
    // them by offset.
    auto nodeOptions = studio::NodeReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);

    // Unlike the table's defaults, a flag the element does not carry is false.
    bool isLoop = false;
    bool isAutoPlay = false;
    std::string currentAnimationName;
    // A null element yields no attributes and leaves every default in place.
    for (auto attribute = objectData ? objectData->FirstAttribute() : nullptr; attribute; attribute = attribute->Next())
    {
        const std::string name = attribute->Name();
        if (name == "IsLoop")
            isLoop = studio::xml::toBool(attribute->Value());
        else if (name == "IsAutoPlay")
            isAutoPlay = studio::xml::toBool(attribute->Value());
        else if (name == "CurrentAnimationName")
            currentAnimationName = attribute->Value();
    }
    // Only the path of the element's file reference is kept, in a resource item.
    const studio::ContentElement element(objectData);
    auto fileData = flatbuffers::CreateResourceItemData(*builder, 0, builder->CreateString(element.path));
    // Strings are written before the table starts: nothing may be created while it is open.
    auto animationName = builder->CreateString(currentAnimationName);

    // The builder is opened only after every string and nested table exists, since FlatBuffers
    // cannot create objects inside an open table.
    flatbuffers::ArmatureNodeOptionsBuilder options(*builder);
    options.add_nodeOptions(flatbuffers::Offset<flatbuffers::WidgetOptions>(nodeOptions.o));
    options.add_fileData(fileData);
    options.add_isLoop(isLoop);
    options.add_isAutoPlay(isAutoPlay);
    options.add_currentAnimationName(animationName);
    return flatbuffers::Offset<flatbuffers::Table>(options.Finish().o);
}

void ArmatureNodeReader::setPropsWithFlatBuffers(Node* node, const flatbuffers::Table* armatureOptions)
{
    auto armature = dynamic_cast<studio::Armature*>(node);
    if (!armature || !armatureOptions)
        return;
    auto options = asArmatureNodeOptions(armatureOptions);
    auto fileData = options->fileData();
    // A missing file entry or path gives an empty path, which ends the call below, as does a file
    // that does not exist; nothing of the armature is then set.
    const std::string path = fileData && fileData->path() ? fileData->path()->str() : std::string();
    FileUtils* files = FileUtils::getInstance();
    if (path.empty() || !files->isFileExist(path))
        return;

    // The folder of the resolved path is everything before its last '/':
    // "res/anim/hero.ExportJson" adds "res/anim"; a path with no '/' is added whole.
    const std::string fullPath = files->fullPathForFilename(path);
    const size_t slash = fullPath.find_last_of('/');
    addSearchPathOnce(slash == std::string::npos ? fullPath : fullPath.substr(0, slash));

    // The file is registered with the data manager before init, and init gets the base name of the
    // path as stored in the table, not of the full path.
    studio::ArmatureDataManager::getInstance()->addArmatureFileInfo(fullPath);
    armature->init(getArmatureName(path));

    // An absent movement name becomes an empty string and is passed to play as it is.
    const std::string movement = options->currentAnimationName() ? options->currentAnimationName()->str() : "";
    studio::ArmatureAnimation* animation = armature->getAnimation();
    if (!animation)
        return;
    // Auto-play starts the movement with -1 as the second argument and the loop flag as 1 or 0;
    // otherwise the movement is entered and held at frame 0.
    if (options->isAutoPlay())
    {
        animation->play(movement, -1, options->isLoop() ? 1 : 0);
    }
    else
    {
        animation->play(movement);
        animation->gotoAndPause(0);
    }
}

Node* ArmatureNodeReader::createNodeWithFlatBuffers(const flatbuffers::Table* armatureOptions)
{
    studio::Armature* armature = studio::Armature::create();
    // A failed create gives null and nothing is applied.
    if (!armature)
        return nullptr;
    // The armature part goes first, then the common properties from the nested node options; with
    // no table, null is passed for the common part.
    setPropsWithFlatBuffers(armature, armatureOptions);
    auto options = armatureOptions ? asArmatureNodeOptions(armatureOptions) : nullptr;
    studio::NodeReader::getInstance()->setPropsWithFlatBuffers(
        armature, options ? reinterpret_cast<const flatbuffers::Table*>(options->nodeOptions()) : nullptr);
    return armature;
}

bool ArmatureNodeReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options)
{
    // A null table counts as valid, as the readers treat absent options as nothing to apply.
    return !options || asArmatureNodeOptions(options)->Verify(verifier);
}
