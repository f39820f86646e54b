/*
 * Checks that a camera taken off the scene in the middle of a render is not used for any later
 * draw. CameraRemover records the camera visiting each of its draws, and on its first draw it
 * removes the camera it was handed. The test expects the draws to have been seen only by the
 * default and third cameras. It also expects the scene to hold two cameras afterwards and no
 * camera to be left visiting once render returns.
 */
#include <gtest/gtest.h>

#include <vector>

#include "SceneTestSupport.h"
#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "scene/Camera.h"
#include "scene/Scene.h"

using namespace tessera;
using namespace scene_test;

namespace {

// Notes the camera of each draw; the first draw takes another camera off the stage.
struct CameraRemover : Node
{
    static CameraRemover* create()
    {
        auto* node = new CameraRemover();
        node->autorelease();
        return node;
    }
    void draw(Renderer*, const Mat4&, uint32_t) override
    {
        seen.push_back(Camera::getVisitingCamera());
        // Clearing victim before the removal means only the first draw removes anything, even if
        // draw runs again under a later camera.
        if (Camera* camera = victim)
        {
            victim = nullptr;
            camera->removeFromParent();
        }
    }
    Camera* victim = nullptr;
    std::vector<const Camera*> seen;
};

} // namespace

TEST_F(SceneGLTest, CameraLeavingTheStageDuringRenderIsNotFilmedWith)
{
    Scene* scene = Scene::create();
    scene->retain();
    Camera* second = Camera::create();
    second->setDepth(1);
    second->setCameraFlag(CameraFlag::USER1);
    Camera* third = Camera::create();
    third->setDepth(2);
    third->setCameraFlag(CameraFlag::USER2);
    scene->addChild(second);
    scene->addChild(third);
    CameraRemover* node = CameraRemover::create();
    node->setCameraMask(0xFFFF);
    node->victim = second;
    scene->addChild(node);
    scene->onEnter();
    // Only the scene holds the cameras now: removing one destroys it.
    tessera::PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(scene->getCameras().size(), 3u);

    // The mask 0xFFFF set above makes the node visible to the default camera and to both user
    // cameras, so every camera still on stage draws it.
    scene->render(Director::getInstance()->getRenderer(), Mat4::IDENTITY, nullptr);

    EXPECT_EQ(node->seen, (std::vector<const Camera*>{scene->getDefaultCamera(), third}));
    EXPECT_EQ(scene->getCameras().size(), 2u);
    EXPECT_EQ(Camera::getVisitingCamera(), nullptr);
    scene->onExit();
    scene->release();
}
