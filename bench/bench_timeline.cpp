// bench_timeline: one step of an editor timeline animation.
//
// A clone of an action timeline drives 1,000 nodes: position, scale, rotation and alpha, ten
// keyframes each (every other keyframe eased), stepped one frame per call, looping. Against a
// loop that computes the same values from the same keyframes and calls the same Node setters.
// Same run, interleaved rounds. Target ratio <= 1.5.

#include "BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "core/AutoreleasePool.h"
#include "editor-support/studio/ComExtensionData.h"
#include "editor-support/studio/timeline/ActionTimeline.h"
#include "editor-support/studio/timeline/Frame.h"
#include "editor-support/studio/timeline/Timeline.h"
#include "effects/TweenFunction.h"
#include "scene/Node.h"

using namespace tessera;
using namespace studio::timeline;

namespace {

constexpr int kNodes = 1000;
constexpr int kKeys = 10;
constexpr int kGap = 10;
// Keys sit at frames 0, 10, ... 90, so the timeline lasts 9 * 10 = 90 frames.
constexpr int kDuration = (kKeys - 1) * kGap;

// A deterministic value in 0..96. For example, node 1, key 2, property 0 gives (7 + 26 + 0) % 97 =
// 33.
float valueAt(int node, int key, int property) { return static_cast<float>((node * 7 + key * 13 + property * 3) % 97); }
// The easing belongs to the segment that starts at key k: odd keys ease in and out with a sine,
// and even keys are linear.
tweenfunc::TweenType easingOf(int key) { return key % 2 ? tweenfunc::Sine_EaseInOut : tweenfunc::Linear; }

ActionTimeline* build()
{
    ActionTimeline* action = ActionTimeline::create();
    action->setDuration(kDuration);
    for (int n = 0; n < kNodes; ++n)
    {
        Timeline* timelines[4];
        for (Timeline*& timeline : timelines)
        {
            timeline = Timeline::create();
            // Tag n + 1 is the same tag main gives the ComExtensionData of the n-th animated node.
            // Every timeline of node n carries it.
            timeline->setActionTag(n + 1);
        }
        for (int k = 0; k < kKeys; ++k)
        {
            Frame* frames[4];
            auto* position = PositionFrame::create();
            position->setPosition(Vec2(valueAt(n, k, 0), valueAt(n, k, 1)));
            auto* scale = ScaleFrame::create();
            // Scale runs from 1.00 to 1.96, because the value is 0..96 divided by 100.
            scale->setScale(1 + valueAt(n, k, 2) / 100);
            auto* rotation = RotationFrame::create();
            rotation->setRotation(valueAt(n, k, 3));
            auto* alpha = AlphaFrame::create();
            // Doubling 0..96 gives 0..192, which fits in uint8_t without wrapping.
            alpha->setAlpha(static_cast<uint8_t>(valueAt(n, k, 4) * 2));
            frames[0] = position;
            frames[1] = scale;
            frames[2] = rotation;
            frames[3] = alpha;
            for (int p = 0; p < 4; ++p)
            {
                frames[p]->setFrameIndex(static_cast<unsigned int>(k * kGap));
                frames[p]->setTweenType(easingOf(k));
                // Keys are added in ascending frame order, and every property of key k shares
                // frame k * 10 and its easing.
                timelines[p]->addFrame(frames[p]);
            }
        }
        for (Timeline* timeline : timelines)
            action->addTimeline(timeline);
    }
    return action;
}

// The same values the keyframes give at frame f, each property eased on its own (as keyframes of
// different nodes need not share their timing), set with the same setters.
void direct(const std::vector<Node*>& nodes, int f)
{
    // For example, f = 37 gives key 3, next 4 and linear 0.7, and key 3 is odd, so the sine easing
    // applies. At f = 90, key and next are both 9 and linear is 0, so the last key's values hold.
    const int key = std::min(f / kGap, kKeys - 1);
    const int next = std::min(key + 1, kKeys - 1);
    const float linear = key == next ? 0.0f : static_cast<float>(f - key * kGap) / kGap;
    const tweenfunc::TweenType easing = easingOf(key);
    auto eased = [&] { return easing != tweenfunc::Linear ? tweenfunc::tweenTo(linear, easing, nullptr) : linear; };
    for (int n = 0; n < kNodes; ++n)
    {
        Node* node = nodes[n];
        auto lerp = [&](int property, float p) {
            return valueAt(n, key, property) + p * (valueAt(n, next, property) - valueAt(n, key, property));
        };
        // eased() is called once per property per node, so each property pays for its own easing
        // as a separate keyframe would.
        const float pPosition = eased();
        node->setPosition(Vec2(lerp(0, pPosition), lerp(1, pPosition)));
        // Scale is interpolated on the raw 0..96 values and then mapped as in build, so X and Y
        // get one shared value.
        const float scale = 1 + lerp(2, eased()) / 100;
        node->setScaleX(scale);
        node->setScaleY(scale);
        node->setRotation(lerp(3, eased()));
        const float pAlpha = eased();
        const float a = valueAt(n, key, 4) * 2;
        // Alpha is interpolated on the doubled values, truncated to int and masked to its low byte
        // before the cast.
        node->setOpacity(static_cast<uint8_t>(static_cast<int>(a + pAlpha * (valueAt(n, next, 4) * 2 - a)) & 0xFF));
    }
}

} // namespace

int main()
{
    Node* root = Node::create();
    // Retaining the roots keeps both trees alive through the pool clear below. The children are
    // held by their parents.
    root->retain();
    // The baseline's nodes sit in a tree too: setters cost what they cost there.
    Node* plainRoot = Node::create();
    plainRoot->retain();
    std::vector<Node*> animated;
    std::vector<Node*> plain;
    for (int n = 0; n < kNodes; ++n)
    {
        Node* node = Node::create();
        auto* data = studio::ComExtensionData::create();
        data->setActionTag(n + 1);
        node->addComponent(data);
        root->addChild(node);
        animated.push_back(node);
        Node* other = Node::create();
        plainRoot->addChild(other);
        plain.push_back(other);
    }
    ActionTimeline* master = build();
    master->retain();
    // The measured action is a clone, so the timing covers the cloned timelines, and master stays
    // retained until the end.
    ActionTimeline* action = master->clone();
    action->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    action->startWithTarget(root);
    // Plays frames 0 to 90 and loops, matching the baseline's wrap at 91.
    action->gotoFrameAndPlay(0, kDuration, true);

    int frame = 0;
    const std::vector<double> t = bestTimes({
                                                [&] {
                                                    for (int i = 0; i < 20; ++i)
                                                        action->step(1.5f / 60);
                                                },
                                                [&] {
                                                    for (int i = 0; i < 20; ++i)
                                                    {
                                                        // The baseline frame cycles 0..90 and advances one
                                                        // frame per call, 20 calls per measurement.
                                                        frame = (frame + 1) % (kDuration + 1);
                                                        direct(plain, frame);
                                                    }
                                                },
                                            },
                                            30);
    std::printf("bench_timeline\n");
    std::printf("  step of %d nodes x 4 timelines %8.1f us   direct setters %8.1f us   ratio %.2f%s\n", kNodes,
                t[0] / 20 * 1e6, t[1] / 20 * 1e6, t[0] / t[1], t[0] / t[1] <= 1.5 ? "" : "  (over 1.5)");
    // Shows where the looping action ended, so its progress can be checked against the baseline's
    // cycle.
    std::printf("  (at frame %d)\n", action->getCurrentFrame());

    action->release();
    master->release();
    plainRoot->release();
    root->release();
    return 0;
}
