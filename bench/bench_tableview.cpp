// The table view's scroll update: a table of 100,000 cells of 50 points in a
// 600-point view (about 12 cells visible) in a running scene, scrolled one
// cell per frame for 10,000 frames with cells from dequeueCell, against a
// bare loop that does the same two bisection searches and the same recycling
// bookkeeping on plain vectors. Prints microseconds per scroll update, the
// ratio (target at most 3) and the allocations made once warm.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "BenchSupport.h"
#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "extension/TableView.h"
#include "platform/GLView.h"
#include "platform/linux/GLViewImpl.h"
#include "scene/Scene.h"

using namespace tessera;
using extension::TableView;
using extension::TableViewCell;
using extension::TableViewDataSource;

namespace {

constexpr ssize_t kCells = 100000;
constexpr float kCellHeight = 50;
constexpr float kViewHeight = 600;
constexpr int kFrames = 10000;
constexpr int kWarmFrames = 200;
constexpr int kRounds = 3;
constexpr int kChunk = 250;

std::atomic<long> s_allocations{0};

class Source : public TableViewDataSource
{
public:
    Size tableCellSizeForIndex(TableView*, ssize_t) override { return Size(320, kCellHeight); }
    TableViewCell* tableCellAtIndex(TableView* table, ssize_t) override
    {
        TableViewCell* cell = table->dequeueCell();
        return cell ? cell : TableViewCell::create();
    }
    ssize_t numberOfCellsInTableView(TableView*) override { return kCells; }
};

// The same work on plain vectors: the start and end cells by bisection, the
// cells that left go to a free list, the cells that came in are taken from it.
struct BareTable
{
    std::vector<float> positions;
    std::vector<ssize_t> used; // indexes shown, ascending
    std::vector<int> slots;    // which cell object shows each used index
    std::vector<int> freed;
    std::vector<float> cellY; // each cell object's position
    int made = 0;

    ssize_t indexAt(float y) const
    {
        ssize_t low = 0;
        ssize_t high = static_cast<ssize_t>(positions.size()) - 2;
        while (high >= low)
        {
            const ssize_t mid = low + (high - low) / 2;
            if (y >= positions[mid] && y <= positions[mid + 1])
                return mid;
            if (y < positions[mid])
                high = mid - 1;
            else
                low = mid + 1;
        }
        return low <= 0 ? 0 : -1;
    }

    void scroll(float offsetY)
    {
        const ssize_t count = static_cast<ssize_t>(positions.size()) - 1;
        ssize_t start = indexAt(-offsetY);
        if (start == -1)
            start = count - 1;
        ssize_t end = indexAt(-offsetY + kViewHeight);
        if (end == -1)
            end = count - 1;
        size_t first = 0;
        while (first < used.size() && used[first] < start)
            freed.push_back(slots[first++]);
        used.erase(used.begin(), used.begin() + static_cast<ssize_t>(first));
        slots.erase(slots.begin(), slots.begin() + static_cast<ssize_t>(first));
        while (!used.empty() && used.back() > end)
        {
            freed.push_back(slots.back());
            used.pop_back();
            slots.pop_back();
        }
        for (ssize_t i = start; i <= end; ++i)
        {
            auto it = std::lower_bound(used.begin(), used.end(), i);
            if (it != used.end() && *it == i)
                continue;
            int slot;
            if (!freed.empty())
            {
                slot = freed.front();
                freed.erase(freed.begin());
            }
            else
            {
                slot = made++;
                cellY.push_back(0);
            }
            cellY[static_cast<size_t>(slot)] = positions[static_cast<size_t>(i)];
            slots.insert(slots.begin() + (it - used.begin()), slot);
            used.insert(it, i);
        }
    }
};

} // namespace

void* operator new(size_t size)
{
    s_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

int main()
{
    GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
    GLView::setGLContextAttrs(attrs);
    GLViewImpl* view = GLViewImpl::createWithRect("bench_tableview", Rect(0, 0, 320, 640));
    if (!view)
    {
        std::printf("bench_tableview: no headless GL view\n");
        return 1;
    }
    Director* director = Director::getInstance();
    director->setOpenGLView(view);
    PoolManager* pools = PoolManager::getInstance();

    Source source;
    TableView* table = TableView::create(&source, Size(320, kViewHeight));
    Scene* scene = Scene::create();
    scene->retain();
    scene->addChild(table);
    scene->onEnter();
    pools->getCurrentPool()->clear();
    const float top = table->getContentOffset().y; // the last cells, bottom up

    BareTable bare;
    bare.positions.resize(static_cast<size_t>(kCells) + 1);
    for (ssize_t i = 0; i <= kCells; ++i)
        bare.positions[static_cast<size_t>(i)] = static_cast<float>(i) * kCellHeight;
    bare.used.reserve(32);
    bare.slots.reserve(32);
    bare.freed.reserve(32);

    // The machine is shared: the two loops run in alternating chunks of the
    // same offsets, and each chunk pair gives a ratio measured under the same load.
    std::vector<double> tableNs, bareNs, ratios;
    long tableAllocations = 0;
    long shownCells = 0;
    for (int round = 0; round < kRounds; ++round)
    {
        // Warm: the same movement, so the lists reach their sizes and the cells exist.
        for (int f = 0; f < kWarmFrames; ++f)
        {
            const float offset = top + static_cast<float>(f) * kCellHeight;
            table->setContentOffset(Vec2(0, offset));
            pools->getCurrentPool()->clear();
            bare.scroll(offset);
        }
        table->setContentOffset(Vec2(0, top));
        pools->getCurrentPool()->clear();
        bare.scroll(top);

        for (int first = 0; first < kFrames; first += kChunk)
        {
            const long before = s_allocations.load();
            long long t0 = nowNs();
            for (int f = first; f < first + kChunk; ++f)
            {
                table->setContentOffset(Vec2(0, top + static_cast<float>(f) * kCellHeight));
                pools->getCurrentPool()->clear();
            }
            long long t1 = nowNs();
            tableAllocations += s_allocations.load() - before;
            const double tableChunk = static_cast<double>(t1 - t0) / kChunk;

            t0 = nowNs();
            for (int f = first; f < first + kChunk; ++f)
                bare.scroll(top + static_cast<float>(f) * kCellHeight);
            t1 = nowNs();
            const double bareChunk = static_cast<double>(t1 - t0) / kChunk;

            tableNs.push_back(tableChunk);
            bareNs.push_back(bareChunk);
            ratios.push_back(tableChunk / bareChunk);
        }
        shownCells = static_cast<long>(table->getUsedCells().size());
        table->setContentOffset(Vec2(0, top));
        pools->getCurrentPool()->clear();
    }

    std::printf("bench_tableview: %ld cells, %d frames of one cell each (x%d, in chunks of %d), %ld cells shown\n",
                static_cast<long>(kCells), kFrames, kRounds, kChunk, shownCells);
    std::printf("  table scroll update      %8.3f us per frame (median of chunks)\n", median(tableNs) / 1000.0);
    std::printf("  bare vectors             %8.3f us per frame\n", median(bareNs) / 1000.0);
    std::printf("  ratio                    %8.2f (median of chunk pairs; target <= 3)\n", median(ratios));
    std::printf("  allocations once warm    %ld in %d frames\n", tableAllocations, kFrames * kRounds);

    scene->onExit();
    scene->release();
    return 0;
}
