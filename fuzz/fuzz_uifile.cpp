// libFuzzer target: the older editor's UI files through GUIReader. The input is read as a JSON UI
// file ("ui.json") and as a compact one ("ui.csb"); each tree built is drawn once on a headless
// GL view. A custom widget class is registered, so that its road and its callback are taken too.
#include <cstddef>
#include <cstdint>
#include <string>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "FuzzView.h"
#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "core/Scheduler.h"
#include "editor-support/studio/GUIReader.h"
#include "editor-support/studio/scene/ActionManagerEx.h"
#include "renderer/Renderer.h"
#include "renderer/TextureCache.h"
#include "scene/FontAtlasCache.h"
#include "scene/FontFNT.h"
#include "scene/SpriteFrameCache.h"
#include "ui/Layout.h"

using namespace tessera;

namespace {

bool s_haveView = false;

struct FuzzWidget : ui::Layout
{
    static Ref* createInstance() { return createWith(new (std::nothrow) FuzzWidget()); }
};

// Writes the custom properties out, as a script's reader does.
struct FuzzCustomReader : Ref
{
    void setCustomProps(const std::string&, Ref*, const rapidjson::Value& properties)
    {
        rapidjson::StringBuffer text;
        rapidjson::Writer<rapidjson::StringBuffer> writer(text);
        properties.Accept(writer);
        volatile size_t sink = text.GetSize();
        (void)sink;
    }
};

FuzzCustomReader s_customReader;

void draw(ui::Widget* root)
{
    if (!root)
        return;
    Director* director = Director::getInstance();
    root->visit(director->getRenderer(), Mat4::IDENTITY, Node::VISIT_TRANSFORM_DIRTY);
    director->getRenderer()->render();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    s_haveView = fuzz_support::openView("fuzz_uifile");
    studio::GUIReader::getInstance()->registerTypeAndCallBack(
        "ProbeWidget", &FuzzWidget::createInstance, &s_customReader, parseselector(FuzzCustomReader::setCustomProps));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!s_haveView)
        return 0;
    fuzz_support::writeInput("ui.json", data, size);
    fuzz_support::writeInput("ui.csb", data, size);
    studio::GUIReader* reader = studio::GUIReader::getInstance();
    draw(reader->widgetFromJsonFile("ui.json"));
    draw(reader->widgetFromBinaryFile("ui.csb"));

    Director* director = Director::getInstance();
    // Answers the image requests of the prefetch that have come back.
    director->getScheduler()->update(0.0f);
    studio::ActionManagerEx::getInstance()->releaseActions();
    PoolManager::getInstance()->getCurrentPool()->clear();
    SpriteFrameCache::getInstance()->removeSpriteFrames();
    director->getTextureCache()->removeUnusedTextures();
    // Texts of every size and font make atlases the caches keep.
    FontAtlasCache::purgeCachedData();
    FontFNT::purgeCachedData();
    return 0;
}
