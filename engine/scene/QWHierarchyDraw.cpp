/*
 * Records the draws of a list's items while the list's root is visited, and then replays them
 * regrouped so that draws at the same position in different items run back to back.
 * runHierarchyWith stores a pending level. The root's onVisit makes it current, onSiblingVisit
 * gives each direct child of the root a slot, pushDraw and pushSyncDraw append pooled items to the
 * current slot, and the root's onVisitEnd calls endHierarchy. endHierarchy draws the level as
 * recorded, hands it to the enclosing level as nested or merged steps, or regroups it through
 * drawHierarchyOfSibling. Levels stack in _levels, so a list inside another list's item ends
 * before its parent resumes recording.
 */
#include "scene/QWHierarchyDraw.h"

#include <algorithm>
#include <climits>

#include "core/Log.h"
#include "scene/Node.h"

namespace tessera {

namespace {

// Items are never freed, and the pool lives as long as the process (it is
// never destroyed, so the pooled items stay reachable at exit).
std::vector<HierarchyDrawItem*>& drawPool()
{
    static auto* pool = new std::vector<HierarchyDrawItem*>();
    return *pool;
}
HierarchyDrawManager* s_SharedHierarchyDrawManager = nullptr;

// The most recently released item is reused, or a new one is allocated when the pool is empty;
// both create functions then reset every field.
HierarchyDrawItem* takeItem()
{
    std::vector<HierarchyDrawItem*>& pool = drawPool();
    if (pool.empty())
        return new HierarchyDrawItem();
    HierarchyDrawItem* item = pool.back();
    pool.pop_back();
    return item;
}

// NEST is both a begin and a closing step, so a nested list opens and closes its section in a
// single step.
bool isBegin(int type)
{
    return type == SYNC_DRAW_NEST || type == SYNC_DRAW_CLIP_BEGIN || type == SYNC_DRAW_LAYOUT_BEGIN ||
           type == SYNC_DRAW_MERGE_BEGIN;
}

bool closesSection(int type)
{
    return type == SYNC_DRAW_NEST || type == SYNC_DRAW_CLIP_END || type == SYNC_DRAW_LAYOUT_END ||
           type == SYNC_DRAW_MERGE_END;
}

// The synchronous steps of a merged nested list run when the whole group has
// reached them: outside a group (b -1) or as its last member.
bool lastOfGroup(int a, int b) { return b == -1 || b == a + 1; }

} // namespace

// This mirrors whether a pass is pending or running; updateActive refreshes it after every change
// to _pending or _levels.
bool HierarchyDrawManager::s_active = false;

// --- items ---------------------------------------------------------------------

HierarchyDrawItem* HierarchyDrawItem::create(Node* node, uint32_t flags)
{
    HierarchyDrawItem* item = takeItem();
    item->type = SYNC_DRAW_PLAIN;
    item->flags = flags;
    item->node = node;
    // With the callback cleared, draw takes the node path.
    item->callback = nullptr;
    return item;
}

HierarchyDrawItem* HierarchyDrawItem::create(Node* node, const Callback& callback, int type)
{
    HierarchyDrawItem* item = takeItem();
    item->type = type;
    item->flags = 0;
    item->node = node;
    item->callback = callback;
    return item;
}

HierarchyDrawItem* HierarchyDrawItem::createCallback(const Callback& callback, int type)
{
    return create(nullptr, callback, type);
}

// It is a counter, so a node draw issued from within another recorded node draw keeps the flag set
// until the outermost one returns.
int HierarchyDrawItem::s_issuingNodeDraws = 0;

void HierarchyDrawItem::draw(Renderer* renderer, int a, int b)
{
    // A callback wins over the node, so a sync item that carries a node runs only its callback.
    if (callback)
    {
        callback(a, b);
    }
    else if (node)
    {
        ++s_issuingNodeDraws;
        node->draw(renderer, node->getModelViewTransform(), flags);
        --s_issuingNodeDraws;
    }
}

void HierarchyDrawItem::release()
{
    // Clearing the callback releases its captured state before the item goes back into the pool.
    node = nullptr;
    callback = nullptr;
    drawPool().push_back(this);
}

// --- manager ---------------------------------------------------------------------

HierarchyDrawManager::HierarchyDrawManager() { drawPool().reserve(64); }

HierarchyDrawManager* HierarchyDrawManager::getInstance()
{
    // The manager is created on first use and never deleted.
    if (!s_SharedHierarchyDrawManager)
        s_SharedHierarchyDrawManager = new HierarchyDrawManager();
    return s_SharedHierarchyDrawManager;
}

void HierarchyDrawManager::runHierarchyWith(Renderer* renderer, int hint, Node* root, const std::vector<Node*>& items,
                                            const OnEnd& onEnd)
{
    // Only one request can wait at a time; a second request is logged and dropped.
    if (_pending)
    {
        log("hierarchy not begin");
        return;
    }
    auto* level = new HierarchyLevel();
    level->renderer = renderer;
    level->root = root;
    level->slots.reserve(items.size());
    level->onEnd = onEnd;
    // itemCount is the number of announced items and sets the size of the slot block that
    // onSiblingVisit reserves for them.
    level->itemCount = static_cast<int>(items.size());
    level->hint = hint;
    // A hint 2 level can collect merged inner levels of hint 1, so it reserves room for one per
    // item.
    if (hint == 2)
        level->merged.reserve(items.size());
    level->items.insert(items.begin(), items.end());
    _pending = level;
    updateActive();
}

void HierarchyDrawManager::onVisit(Node* node)
{
    // A pass begins only when its root is visited; until then, visits are not counted.
    if (_pending && _pending->root == node)
    {
        _levels.push_back(_pending);
        _current = _pending;
        _slot = nullptr;
        _pending = nullptr;
        updateActive();
    }
    // nesting counts the open visits within the level, and the root itself counts as 1, so the
    // root's direct children are reached at nesting 1.
    if (_current)
        ++_current->nesting;
}

void HierarchyDrawManager::onVisitEnd(Node* node)
{
    if (!_current)
        return;
    --_current->nesting;
    if (node == _current->root)
        endHierarchy();
}

void HierarchyDrawManager::onSiblingVisit(Node* child)
{
    // Only the root's direct children get slots; deeper visits keep recording into the slot of
    // their top-level ancestor.
    if (!_current || _current->nesting > 1)
        return;
    HierarchyLevel* level = _current;
    int slot = 0;
    // Announced items share one block of itemCount slots, made when the first item is met, and
    // other children each get a fresh slot. For example, with children A (not an item), then items
    // B and C and itemCount 2: A gets slot 0; B makes slots 1 and 2 and takes 1; C takes 2; a
    // later non-item D gets slot 3.
    if (level->items.count(child))
    {
        ++level->itemCounter;
        if (level->itemCounter == 0)
        {
            level->firstItemSlot = static_cast<int>(level->slots.size());
            for (int i = 0; i < level->itemCount; ++i)
            {
                level->slots.emplace_back();
                level->slots.back().reserve(8);
            }
        }
        // More items met than announced: the extra ones get slots of their own.
        if (level->itemCounter >= level->itemCount)
        {
            level->slots.emplace_back();
            slot = static_cast<int>(level->slots.size()) - 1;
        }
        else
        {
            slot = level->firstItemSlot + level->itemCounter;
        }
    }
    else
    {
        level->slots.emplace_back();
        slot = static_cast<int>(level->slots.size()) - 1;
    }
    level->currentSlot = slot;
    _slot = &level->slots[static_cast<size_t>(slot)];
}

void HierarchyDrawManager::pushDraw(Node* node, uint32_t flags)
{
    // Without a current slot, nothing is recorded.
    if (_current && _current->currentSlot >= 0)
        _current->slots[static_cast<size_t>(_current->currentSlot)].push_back(HierarchyDrawItem::create(node, flags));
}

void HierarchyDrawManager::pushSyncDraw(Node* node, int type, const HierarchyDrawItem::Callback& callback)
{
    if (_current && _current->currentSlot >= 0)
        _current->slots[static_cast<size_t>(_current->currentSlot)].push_back(
            HierarchyDrawItem::create(node, callback, type));
}

void HierarchyDrawManager::onNodeDestroyed(const Node* node)
{
    // Only the pending request is checked against the node.
    if (_pending && _pending->root == node)
    {
        freeLevel(_pending);
        _pending = nullptr;
        updateActive();
    }
}

void HierarchyDrawManager::endHierarchy()
{
    HierarchyLevel* level = _levels.back();
    _levels.pop_back();
    _current = nullptr;
    _slot = nullptr;

    // itemCounter starts at -1, so itemsMet is the number of items visited; for example, three
    // items leave itemCounter at 2 and itemsMet at 3.
    const int itemsMet = level->itemCounter + 1;
    int itemSlotsWithDraws = 0;
    if (itemsMet > 0)
    {
        const size_t first = static_cast<size_t>(level->firstItemSlot);
        const size_t last = std::min(level->slots.size(), first + static_cast<size_t>(level->itemCount));
        for (size_t i = first; i < last; ++i)
            itemSlotsWithDraws += level->slots[i].empty() ? 0 : 1;
    }

    bool keep = false;
    // With fewer than two items, or fewer than two item slots holding draws, there is nothing to
    // regroup, so the slots are drawn in order and onEnd hears true.
    if (itemsMet < 2 || itemSlotsWithDraws < 2)
    {
        drawRaw(level);
        if (level->onEnd)
            level->onEnd(true);
    }
    else if (!_levels.empty() && mergeHierarchy(level, _levels.back()))
    {
        // Inside an enclosing pass, the level becomes callback items in the outer's current slot
        // and is drawn when the outer replays; keep stops it from being freed now.
        keep = true;
    }
    else
    {
        drawHierarchy(level);
        if (level->onEnd)
            level->onEnd(false);
    }
    if (!keep)
        freeLevel(level);

    // The enclosing level resumes recording into the slot it was using when the nested pass began.
    if (!_levels.empty())
    {
        _current = _levels.back();
        if (_current->currentSlot >= 0)
            _slot = &_current->slots[static_cast<size_t>(_current->currentSlot)];
    }
    updateActive();
}

void HierarchyDrawManager::drawSlots(Renderer* renderer, HierarchyLevel* level, size_t from, size_t to)
{
    // The end is clamped to the slot count; each item is drawn with (-1, -1), which lastOfGroup
    // treats as outside any group.
    to = std::min(to, level->slots.size());
    for (size_t i = from; i < to; ++i)
    {
        // Taken out first: a drawn step may issue other levels, never this slot again.
        std::vector<HierarchyDrawItem*> items;
        items.swap(level->slots[i]);
        for (HierarchyDrawItem* item : items)
        {
            item->draw(renderer, -1, -1);
            item->release();
        }
    }
}

void HierarchyDrawManager::drawRaw(HierarchyLevel* level) { drawSlots(level->renderer, level, 0, level->slots.size()); }

void HierarchyDrawManager::drawHierarchy(HierarchyLevel* level)
{
    // Only the item block is regrouped; the slots before it and after it are drawn in recorded
    // order.
    const size_t first = static_cast<size_t>(level->firstItemSlot);
    const size_t end = std::min(level->slots.size(), first + static_cast<size_t>(level->itemCount));
    drawSlots(level->renderer, level, 0, first);
    std::vector<std::vector<HierarchyDrawItem*>> itemSlots;
    for (size_t i = first; i < end; ++i)
    {
        itemSlots.emplace_back();
        itemSlots.back().swap(level->slots[i]);
    }
    std::vector<std::vector<HierarchyDrawItem*>*> lists;
    for (auto& slot : itemSlots)
        lists.push_back(&slot);
    drawHierarchyOfSibling(level->renderer, lists);
    drawSlots(level->renderer, level, end, level->slots.size());
}

bool HierarchyDrawManager::mergeHierarchy(HierarchyLevel* inner, HierarchyLevel* outer)
{
    // Returning false makes endHierarchy draw the inner level itself.
    if (outer->currentSlot < 0 || outer->slots.empty())
        return false;
    auto& slot = outer->slots[static_cast<size_t>(outer->currentSlot)];
    // A merge needs a non-zero inner hint that is exactly one below the outer's; anything else is
    // nested whole.
    if (inner->hint != 0 && outer->hint == inner->hint + 1)
    {
        // Listing the inner on the outer lets the middle step regroup every merged level together.
        outer->merged.push_back(inner);
        slot.push_back(HierarchyDrawItem::createCallback([inner](int, int) { drawHierarchy2DBegin(inner); },
                                                         SYNC_DRAW_MERGE_BEGIN));
        slot.push_back(HierarchyDrawItem::createCallback(
            [inner, outer](int a, int b) { drawHierarchy2DDraw(inner, outer, a, b); }, SYNC_DRAW_MERGE_MIDDLE));
        slot.push_back(HierarchyDrawItem::createCallback(
            [inner, outer](int a, int b) { drawHierarchy2DEnd(inner, outer, a, b); }, SYNC_DRAW_MERGE_END));
    }
    else
    {
        slot.push_back(
            HierarchyDrawItem::createCallback([inner](int, int) { drawHierarchyNest(inner); }, SYNC_DRAW_NEST));
    }
    return true;
}

void HierarchyDrawManager::drawHierarchyNest(HierarchyLevel* inner)
{
    // This runs when the outer replays, draws the inner regrouped, and then frees it.
    drawHierarchy(inner);
    if (inner->onEnd)
        inner->onEnd(false);
    freeLevel(inner);
}

void HierarchyDrawManager::drawHierarchy2DBegin(HierarchyLevel* inner)
{
    drawSlots(inner->renderer, inner, 0, static_cast<size_t>(inner->firstItemSlot));
}

void HierarchyDrawManager::drawHierarchy2DDraw(HierarchyLevel* inner, HierarchyLevel* outer, int a, int b)
{
    // Only the last member of the group, or a call outside any group, regroups. For a group of
    // three, the calls with a equal to 0 and 1 return here and the call with 2 draws the item
    // blocks of every merged level at once.
    if (!lastOfGroup(a, b))
        return;
    // The items of the nested lists of every outer item, regrouped together.
    std::vector<std::vector<HierarchyDrawItem*>> taken;
    for (HierarchyLevel* level : outer->merged)
    {
        const size_t first = static_cast<size_t>(level->firstItemSlot);
        const size_t end = std::min(level->slots.size(), first + static_cast<size_t>(level->itemCount));
        for (size_t i = first; i < end; ++i)
        {
            taken.emplace_back();
            taken.back().swap(level->slots[i]);
        }
    }
    std::vector<std::vector<HierarchyDrawItem*>*> lists;
    for (auto& slot : taken)
        lists.push_back(&slot);
    drawHierarchyOfSibling(inner->renderer, lists);
}

void HierarchyDrawManager::drawHierarchy2DEnd(HierarchyLevel* inner, HierarchyLevel* outer, int a, int b)
{
    // The trailing slots start right after the item block.
    const size_t trailing = static_cast<size_t>(inner->firstItemSlot + inner->itemCount);
    drawSlots(inner->renderer, inner, trailing, inner->slots.size());
    if (inner->onEnd)
        inner->onEnd(false);
    // The inner is cleared from the outer's list before it is freed; the group's last member
    // empties the list, and earlier members remove the null entries.
    auto it = std::find(outer->merged.begin(), outer->merged.end(), inner);
    if (it != outer->merged.end())
        *it = nullptr;
    freeLevel(inner);
    if (lastOfGroup(a, b))
        outer->merged.clear();
    else
        outer->merged.erase(std::remove(outer->merged.begin(), outer->merged.end(), nullptr), outer->merged.end());
}

void HierarchyDrawManager::freeLevel(HierarchyLevel* level)
{
    // Items still recorded go back to the pool; slots already drawn were emptied by swap or by
    // clear.
    for (auto& slot : level->slots)
        for (HierarchyDrawItem* item : slot)
            item->release();
    delete level;
}

// --- regrouping ----------------------------------------------------------------------

void HierarchyDrawManager::drawHierarchyOfSibling(Renderer* renderer,
                                                  const std::vector<std::vector<HierarchyDrawItem*>*>& lists)
{
    // With no lists there is nothing to draw.
    const size_t count = lists.size();
    if (count == 0)
        return;
    // cursor is each list's next item, and look is its next non-plain item at or after the cursor.
    // level is the section depth each list is in and c the current depth, while group holds the
    // lists taking part at that depth and active marks them.
    std::vector<size_t> cursor(count, 0);
    std::vector<size_t> look(count, 0);
    std::vector<int> level(count, 0);
    std::vector<size_t> group;
    for (size_t k = 0; k < count; ++k)
        group.push_back(k);
    std::vector<char> active(count, 1);
    int c = 0;

    // The loop ends once all recorded items have been drawn.
    size_t total = 0;
    for (auto* list : lists)
        total += list->size();

    auto has = [&](size_t k) { return cursor[k] < lists[k]->size(); };
    auto typeAt = [&](size_t k, size_t index) { return (*lists[k])[index]->type; };
    auto setGroup = [&](std::vector<size_t> members) {
        group = std::move(members);
        std::fill(active.begin(), active.end(), 0);
        for (size_t k : group)
            active[k] = 1;
    };
    auto drawAt = [&](size_t k, int a, int b) {
        HierarchyDrawItem* item = (*lists[k])[cursor[k]];
        ++cursor[k];
        item->draw(renderer, a, b);
        item->release();
    };
    auto positionOf = [&](size_t k) {
        return static_cast<int>(std::find(group.begin(), group.end(), k) - group.begin());
    };

    size_t drawn = 0;
    int idleRounds = 0;
    while (drawn < total)
    {
        const size_t drawnBefore = drawn;

        // 1. The largest head type of the active lists; look-aheads move on.
        int top = 0;
        // Begins (128 and up) outrank middles (64 and up), which outrank ends (32 and up), and
        // plain is 0; so top stays plain only when every active head is plain or its list is
        // finished.
        for (size_t k = 0; k < count; ++k)
        {
            if (active[k] && has(k))
                top = std::max(top, typeAt(k, cursor[k]));
            // The look-ahead moves only for active or finished lists, and only once the cursor has
            // reached it.
            if ((active[k] || !has(k)) && cursor[k] >= look[k])
            {
                look[k] = cursor[k];
                while (look[k] < lists[k]->size() && typeAt(k, look[k]) == SYNC_DRAW_PLAIN)
                    ++look[k];
            }
        }

        if (top == SYNC_DRAW_PLAIN)
        {
            // 3. The shortest pending run of plain draws, swept across the group.
            size_t run = SIZE_MAX;
            // For example, with pending plain runs of 3 and 2, two sweeps each draw one item from
            // every list in turn, passing the list's position and the group size.
            for (size_t k : group)
                if (has(k))
                    run = std::min(run, look[k] - cursor[k]);
            if (run != SIZE_MAX)
            {
                const int n = static_cast<int>(group.size());
                for (size_t sweep = 0; sweep < run; ++sweep)
                    for (size_t k : group)
                        if (has(k))
                        {
                            drawAt(k, positionOf(k), n);
                            ++drawn;
                        }
            }
        }
        else
        {
            // 4. A begin opens a section for the lists that reach it.
            if (isBegin(top))
            {
                // The members are the lists at the current depth whose next sync step is this
                // begin; they go one depth deeper and become the group.
                std::vector<size_t> members;
                for (size_t k = 0; k < count; ++k)
                    if (level[k] == c && look[k] < lists[k]->size() && typeAt(k, look[k]) == top)
                        members.push_back(k);
                ++c;
                for (size_t k : members)
                    level[k] = c;
                setGroup(std::move(members));
            }
            // 5. Drain the plain draws before the step, one per list per sweep.
            const int n = static_cast<int>(group.size());
            bool ready = false;
            bool blocked = false;
            while (!ready && !blocked)
            {
                ready = true;
                for (size_t k : group)
                {
                    if (!has(k))
                    {
                        // A list that runs out, or that reaches a different step, blocks the
                        // section for this round.
                        blocked = true;
                        break;
                    }
                    const int type = typeAt(k, cursor[k]);
                    if (type == SYNC_DRAW_PLAIN)
                    {
                        drawAt(k, positionOf(k), n);
                        ++drawn;
                        ready = false;
                    }
                    else if (type != top)
                    {
                        blocked = true;
                        break;
                    }
                }
            }
            // 6. The step itself, once per list of the group.
            if (ready && !blocked && !group.empty())
            {
                // Each list's step is given its position and the group size, which is what
                // lastOfGroup tests.
                int position = 0;
                for (size_t k : group)
                {
                    drawAt(k, position++, n);
                    ++drawn;
                }
                // 7. An end (or a whole nested list) closes the section.
                if (closesSection(top))
                {
                    // After a close, the group is every list at the enclosing depth, including
                    // lists that never entered the section.
                    --c;
                    for (size_t k : group)
                        level[k] = c;
                    std::vector<size_t> members;
                    for (size_t k = 0; k < count; ++k)
                        if (level[k] == c)
                            members.push_back(k);
                    setGroup(std::move(members));
                }
            }
        }

        // Any progress resets the idle count.
        if (drawn != drawnBefore)
        {
            idleRounds = 0;
            continue;
        }
        // Nothing could be drawn twice in a row: a step no group can reach,
        // such as a nested list inside a section of only some items. The first
        // such step of the group is drawn as a group of its own and the
        // section goes on; with none in the group (a section left open), every
        // list goes back to the outer level.
        if (++idleRounds < 2)
            continue;
        // The search below looks for the first list in the group whose head is a sync step.
        idleRounds = 0;
        size_t stuck = count;
        for (size_t k : group)
            if (has(k) && typeAt(k, cursor[k]) != SYNC_DRAW_PLAIN)
            {
                stuck = k;
                break;
            }
        if (stuck != count)
        {
            // The step is drawn as a lone group (0, 1), so lastOfGroup counts it as last.
            drawAt(stuck, 0, 1);
            ++drawn;
            continue;
        }
        // With no step to force, every list returns to depth 0 and joins the group.
        c = 0;
        std::fill(level.begin(), level.end(), 0);
        std::vector<size_t> all;
        for (size_t k = 0; k < count; ++k)
            all.push_back(k);
        setGroup(std::move(all));
    }
    // The lists are emptied; drawAt has already returned each item to the pool.
    for (auto* list : lists)
        list->clear();
}

} // namespace tessera
