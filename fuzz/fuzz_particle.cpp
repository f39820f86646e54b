// libFuzzer target: particle files, the way ParticleSystemQuad::create reads them (keys, counts,
// texture names, embedded gzip/zlib + base64 images), then a few frames of simulation, the quads,
// capacity changes and a batch node, on a headless GL view.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzView.h"
#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "effects/ParticleBatchNode.h"
#include "effects/ParticleSystemQuad.h"
#include "platform/FileUtils.h"
#include "renderer/Renderer.h"
#include "renderer/TextureCache.h"

using namespace tessera;

namespace {

bool s_haveView = false;

// A small number from the input's last bytes, so the fuzzer can steer the calls too.
int steer(const uint8_t* data, size_t size, size_t back, int range)
{
    if (size <= back)
        return 0;
    return static_cast<int>(data[size - 1 - back]) % range;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    s_haveView = fuzz_support::openView("fuzz_particle");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!s_haveView)
        return 0;
    const std::string path = fuzz_support::writeInput("particle.plist", data, size);
    Director* director = Director::getInstance();
    Renderer* renderer = director->getRenderer();

    if (ParticleSystemQuad* system = ParticleSystemQuad::create(path))
    {
        system->update(0.05f);
        system->addParticles(steer(data, size, 0, 64) * 8);
        for (int frame = 0; frame < 3; ++frame)
            system->update(1.0f / 30);
        system->visit(renderer, Mat4::IDENTITY, Node::VISIT_TRANSFORM_DIRTY);

        system->setTotalParticles(steer(data, size, 1, 200));
        system->update(0.1f);

        if (ParticleBatchNode* batch = ParticleBatchNode::createWithTexture(system->getTexture(), 16))
        {
            batch->addChild(system, steer(data, size, 2, 3) - 1, 1);
            system->addParticles(1000);
            system->update(0.02f);
            system->setTotalParticles(steer(data, size, 3, 300));
            system->update(0.02f);
            batch->visit(renderer, Mat4::IDENTITY, Node::VISIT_TRANSFORM_DIRTY);
            batch->removeAllChildrenWithCleanup(true);
        }
        renderer->render();
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Every input decodes its own embedded texture: nothing survives in the cache.
    director->getTextureCache()->removeUnusedTextures();
    return 0;
}
