// libFuzzer target: binary scene files, the way CSLoader::createNode reads them from memory
// (verification, sprite sheets, every node's reader, nested files), then the tree is drawn once
// on a headless GL view. The input also lies on disk as "scene.csb", so a project node naming it
// builds it again, up to the nesting limit.
#include <cstddef>
#include <cstdint>

#include "FuzzView.h"
#include "core/AutoreleasePool.h"
#include "core/Data.h"
#include "core/Director.h"
#include "editor-support/studio/CSLoader.h"
#include "renderer/Renderer.h"
#include "renderer/TextureCache.h"
#include "scene/SpriteFrameCache.h"

using namespace tessera;

namespace {
bool s_haveView = false;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    s_haveView = fuzz_support::openView("fuzz_csb");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!s_haveView)
        return 0;
    fuzz_support::writeInput("scene.csb", data, size);
    Data bytes;
    bytes.copy(data, static_cast<ssize_t>(size));
    Director* director = Director::getInstance();
    if (Node* root = CSLoader::createNode(bytes))
    {
        root->visit(director->getRenderer(), Mat4::IDENTITY, Node::VISIT_TRANSFORM_DIRTY);
        director->getRenderer()->render();
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
    CSLoader::destroyInstance();
    SpriteFrameCache::getInstance()->removeSpriteFrames();
    director->getTextureCache()->removeUnusedTextures();
    return 0;
}
