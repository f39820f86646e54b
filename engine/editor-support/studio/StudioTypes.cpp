/*
 * Keeps one fixed table that pairs every reader and studio component name with the static function
 * that creates it, and copies that table into an object factory. studioTypes builds the table
 * once, as a function-local static, so every caller sees the same vector in the same order. It
 * holds 23 reader rows followed by 5 component rows. registerStudioTypes turns each row into a
 * factory entry in table order, so anything that iterates the rows and the factory registration
 * see the same names.
 */
#include "editor-support/studio/StudioTypes.h"

#include "core/ObjectFactory.h"
#include "editor-support/studio/ComExtensionData.h"
#include "editor-support/studio/readers/ArmatureNodeReader.h"
#include "editor-support/studio/readers/BoneNodeReader.h"
#include "editor-support/studio/readers/ButtonReader.h"
#include "editor-support/studio/readers/CheckBoxReader.h"
#include "editor-support/studio/readers/GameMapReader.h"
#include "editor-support/studio/readers/ImageViewReader.h"
#include "editor-support/studio/readers/LayoutReader.h"
#include "editor-support/studio/readers/ListViewReader.h"
#include "editor-support/studio/readers/LoadingBarReader.h"
#include "editor-support/studio/readers/NodeReader.h"
#include "editor-support/studio/readers/PageViewReader.h"
#include "editor-support/studio/readers/ParticleReader.h"
#include "editor-support/studio/readers/ScrollViewReader.h"
#include "editor-support/studio/readers/SingleNodeReader.h"
#include "editor-support/studio/readers/SkeletonNodeReader.h"
#include "editor-support/studio/readers/SliderReader.h"
#include "editor-support/studio/readers/SpriteReader.h"
#include "editor-support/studio/readers/TabControlReader.h"
#include "editor-support/studio/readers/TextAtlasReader.h"
#include "editor-support/studio/readers/TextBMFontReader.h"
#include "editor-support/studio/readers/TextFieldReader.h"
#include "editor-support/studio/readers/TextReader.h"
#include "editor-support/studio/readers/WidgetReader.h"
#include "editor-support/studio/scene/ComAttribute.h"
#include "editor-support/studio/scene/ComAudio.h"
#include "editor-support/studio/scene/ComController.h"
#include "editor-support/studio/scene/ComRender.h"

namespace studio {

// Returns a reference to a static that is built on the first call. All names in the table are
// distinct string literals, so rows never collide with one another.
const std::vector<StudioType>& studioTypes()
{
    // One row per reader (in the loader's order of reader names) and per studio component.
    // clang-format off
    static const std::vector<StudioType> rows = {
        {"NodeReader", &NodeReader::createInstance},
        {"SingleNodeReader", &SingleNodeReader::createInstance},
        {"SpriteReader", &SpriteReader::createInstance},
        {"ParticleReader", &ParticleReader::createInstance},
        {"GameMapReader", &GameMapReader::createInstance},
        {"LayoutReader", &LayoutReader::createInstance},
        {"ScrollViewReader", &ScrollViewReader::createInstance},
        {"PageViewReader", &PageViewReader::createInstance},
        {"ListViewReader", &ListViewReader::createInstance},
        {"ArmatureNodeReader", &ArmatureNodeReader::createInstance},
        {"TabControlReader", &TabControlReader::createInstance},
        {"BoneNodeReader", &BoneNodeReader::createInstance},
        {"SkeletonNodeReader", &SkeletonNodeReader::createInstance},
        {"WidgetReader", &WidgetReader::createInstance},
        {"ButtonReader", &ButtonReader::createInstance},
        {"CheckBoxReader", &CheckBoxReader::createInstance},
        {"ImageViewReader", &ImageViewReader::createInstance},
        {"LoadingBarReader", &LoadingBarReader::createInstance},
        {"SliderReader", &SliderReader::createInstance},
        {"TextReader", &TextReader::createInstance},
        {"TextAtlasReader", &TextAtlasReader::createInstance},
        {"TextBMFontReader", &TextBMFontReader::createInstance},
        {"TextFieldReader", &TextFieldReader::createInstance},
        {"ComExtensionData", &ComExtensionData::createInstance},
        {"ComAttribute", &ComAttribute::createInstance},
        {"ComRender", &ComRender::createInstance},
        {"ComAudio", &ComAudio::createInstance},
        {"ComController", &ComController::createInstance},
    };
    // clang-format on
    return rows;
}

void registerStudioTypes(tessera::ObjectFactory* factory)
{
    // factory is dereferenced once per row with no null check, so the caller must pass a live
    // factory.
    for (const auto& row : studioTypes())
    {
        // A fresh entry is built for each row. The name is a literal with static storage, and the
        // creator is a plain function pointer, so the entry refers to nothing that ends with this
        // loop.
        tessera::ObjectFactory::TInfo entry;
        entry._class = row.name;
        entry._fun = row.createInstance;
        factory->registerType(entry);
    }
}

} // namespace studio
