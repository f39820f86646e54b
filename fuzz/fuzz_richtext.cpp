// libFuzzer target: rich-text mark-up as a game's data would give it, read by
// RichText::createWithXML, then laid out in both wrap modes at a width the
// input steers (and once without wrapping) and drawn, on a headless GL view.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzView.h"
#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "renderer/Renderer.h"
#include "ui/RichText.h"

using namespace tessera;

namespace {

bool s_haveView = false;

int steer(const uint8_t* data, size_t size, size_t back, int range)
{
    if (size <= back)
        return 0;
    return static_cast<int>(data[size - 1 - back]) % range;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    s_haveView = fuzz_support::openView("fuzz_richtext");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!s_haveView)
        return 0;
    const std::string markup(reinterpret_cast<const char*>(data), size);
    ValueMap defaults;
    defaults[ui::RichText::KEY_FONT_SIZE] = Value(static_cast<float>(4 + steer(data, size, 0, 24)));
    if (ui::RichText* rich = ui::RichText::createWithXML(markup, defaults, [](const std::string&) {}))
    {
        Renderer* renderer = Director::getInstance()->getRenderer();
        rich->formatText();
        rich->ignoreContentAdaptWithSize(false);
        rich->setContentSize(Size(static_cast<float>(steer(data, size, 1, 200)), 0));
        for (int mode = 0; mode < 2; ++mode)
        {
            rich->setWrapMode(static_cast<ui::RichText::WrapMode>(mode));
            rich->setHorizontalAlignment(static_cast<ui::RichText::HorizontalAlignment>(steer(data, size, 2, 3)));
            rich->formatText();
        }
        rich->visit(renderer, Mat4::IDENTITY, Node::VISIT_TRANSFORM_DIRTY);
        renderer->render();
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
