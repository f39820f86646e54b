#pragma once

#include <cstdint>
#include <functional>
#include <unordered_set>
#include <vector>

namespace tessera {

class Node;
class Renderer;

// Kinds of recorded draws.
enum SyncDrawType : int
{
    SYNC_DRAW_PLAIN = 0,
    // A nested list drawn whole at this point.
    SYNC_DRAW_NEST = 1,
    SYNC_DRAW_CLIP_BEGIN = 128,
    SYNC_DRAW_CLIP_MIDDLE = 64,
    SYNC_DRAW_CLIP_END = 32,
    SYNC_DRAW_LAYOUT_BEGIN = 129,
    SYNC_DRAW_LAYOUT_MIDDLE = 65,
    SYNC_DRAW_LAYOUT_END = 33,
    SYNC_DRAW_MERGE_BEGIN = 130,
    SYNC_DRAW_MERGE_MIDDLE = 66,
    SYNC_DRAW_MERGE_END = 34,
};

// One recorded draw: a node's draw with its visit flags, or a synchronous step
// called with (position in its group, group size). Pooled: items are never freed.
class HierarchyDrawItem
{
public:
    using Callback = std::function<void(int, int)>;

    static HierarchyDrawItem* create(Node* node, uint32_t flags);
    static HierarchyDrawItem* create(Node* node, const Callback& callback, int type);
    static HierarchyDrawItem* createCallback(const Callback& callback, int type);

    // The callback with (a, b), else the node's draw with the model-view
    // matrix of the visit that recorded it.
    void draw(Renderer* renderer, int a, int b);
    // True while a recorded node draw is being issued (debug outlines test it).
    static bool isIssuingNodeDraw() { return s_issuingNodeDraws > 0; }
    static int s_issuingNodeDraws;
    // Back to the pool.
    void release();

    int type = SYNC_DRAW_PLAIN;
    uint32_t flags = 0;
    Node* node = nullptr;
    Callback callback;
};

// Regroups the draws of a list's items so that like draws follow each other:
// while the list's root is visited the draws of its items are recorded per
// item, and when the root's visit ends they are issued first draws of every
// item first, then the second draws, and so on, keeping begin/end sections
// (stencil clipping, nested lists) aligned across items. Main thread only.
class HierarchyDrawManager
{
public:
    using OnEnd = std::function<void(bool)>;

    // One list pass.
    struct HierarchyLevel
    {
        Renderer* renderer = nullptr;
        Node* root = nullptr;
        std::unordered_set<const Node*> items;
        std::vector<std::vector<HierarchyDrawItem*>> slots;
        std::vector<HierarchyLevel*> merged;
        OnEnd onEnd;
        int nesting = 0;
        int itemCounter = -1;
        int currentSlot = -1;
        int firstItemSlot = 0;
        int itemCount = 0;
        int hint = 0;
    };

    static HierarchyDrawManager* getInstance();
    // True while a pass is pending or running; the node visits test it before
    // calling in, so that a frame without lists pays one load per visit.
    static bool isActive() { return s_active; }

    // Prepares a pass for `root` and its visible `items`, begun when the root
    // is visited. Logs "hierarchy not begin" and keeps the earlier request
    // while one is pending. `onEnd` hears true when the list was drawn as is.
    void runHierarchyWith(Renderer* renderer, int hint, Node* root, const std::vector<Node*>& items,
                          const OnEnd& onEnd);

    void onVisit(Node* node);
    void onVisitEnd(Node* node);
    // Called by a visit just before it visits a child: the root's children get slots.
    void onSiblingVisit(Node* child);
    bool isInHierarchyMode() const { return _current && _current->currentSlot >= 0; }
    // Callers check isInHierarchyMode first.
    void pushDraw(Node* node, uint32_t flags);
    void pushSyncDraw(Node* node, int type, const HierarchyDrawItem::Callback& callback);

    // A node being destroyed: a pending request for it as root is dropped
    // without calling its completion (which refers to the list).
    void onNodeDestroyed(const Node* node);

    // Draws the lists so that items of equal position follow each other,
    // keeping each list's own order and aligning sync sections; every item is
    // drawn exactly once and returned to the pool.
    static void drawHierarchyOfSibling(Renderer* renderer, const std::vector<std::vector<HierarchyDrawItem*>*>& lists);

private:
    HierarchyDrawManager();
    void updateActive() { s_active = _pending || !_levels.empty(); }
    void endHierarchy();
    static void drawRaw(HierarchyLevel* level);
    static void drawSlots(Renderer* renderer, HierarchyLevel* level, size_t from, size_t to);
    static void drawHierarchy(HierarchyLevel* level);
    static bool mergeHierarchy(HierarchyLevel* inner, HierarchyLevel* outer);
    static void drawHierarchyNest(HierarchyLevel* inner);
    static void drawHierarchy2DBegin(HierarchyLevel* inner);
    static void drawHierarchy2DDraw(HierarchyLevel* inner, HierarchyLevel* outer, int a, int b);
    static void drawHierarchy2DEnd(HierarchyLevel* inner, HierarchyLevel* outer, int a, int b);
    static void freeLevel(HierarchyLevel* level);

    std::vector<HierarchyLevel*> _levels;
    HierarchyLevel* _pending = nullptr;
    HierarchyLevel* _current = nullptr;
    std::vector<HierarchyDrawItem*>* _slot = nullptr;

    static bool s_active;
};

} // namespace tessera
