// Engine allocator against the system heap: blocks of three size ranges, on one and
// on four threads, in two patterns:
//   batch: allocate a batch of blocks, touch them, free them in a shuffled order;
//   pair:  allocate one block, touch it, free it at once.
// Prints nanoseconds per operation (an allocation or a release, per thread) and the
// ratio engine / system; below 1 the engine is faster. Best of several runs.
//
//   bench_allocator [runs]

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "core/QWAllocator.h"

namespace {

struct Range
{
    const char* name;
    size_t lo;
    size_t hi;
    int batch;
    long opsPerThread;
};

struct SystemHeap
{
    static void* alloc(size_t n) { return std::malloc(n); }
    static void release(void* p) { std::free(p); }
};

struct EngineHeap
{
    static void* alloc(size_t n) { return ccMalloc(n); }
    static void release(void* p) { ccFree(p); }
};

struct Plan
{
    std::vector<size_t> sizes; // one per allocation of a round
    std::vector<int> order;    // release order within a batch
};

Plan makePlan(const Range& range, int batch, unsigned seed)
{
    Plan plan;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> logSize(std::log2(double(range.lo)), std::log2(double(range.hi)));
    plan.sizes.resize(4096);
    for (size_t& s : plan.sizes)
        s = std::clamp(size_t(std::exp2(logSize(rng))), range.lo, range.hi);
    plan.order.resize(size_t(batch));
    for (int i = 0; i < batch; ++i)
        plan.order[size_t(i)] = i;
    std::shuffle(plan.order.begin(), plan.order.end(), rng);
    return plan;
}

inline void touch(void* p, size_t n)
{
    auto* bytes = static_cast<volatile unsigned char*>(p);
    bytes[0] = 1;
    bytes[n - 1] = 1;
}

template <class Heap> void runBatch(const Plan& plan, int batch, long ops)
{
    std::vector<void*> blocks(static_cast<size_t>(batch));
    size_t next = 0;
    for (long done = 0; done < ops; done += 2L * batch)
    {
        for (int i = 0; i < batch; ++i)
        {
            const size_t n = plan.sizes[next++ & 4095];
            blocks[size_t(i)] = Heap::alloc(n);
            touch(blocks[size_t(i)], n);
        }
        for (int i : plan.order)
            Heap::release(blocks[size_t(i)]);
    }
}

template <class Heap> void runPair(const Plan& plan, int, long ops)
{
    size_t next = 0;
    for (long done = 0; done < ops; done += 2)
    {
        const size_t n = plan.sizes[next++ & 4095];
        void* p = Heap::alloc(n);
        touch(p, n);
        Heap::release(p);
    }
}

using Runner = void (*)(const Plan&, int, long);

// Wall time of the slowest thread, in nanoseconds per operation of one thread.
double measure(Runner run, const Range& range, int threads)
{
    std::vector<Plan> plans;
    for (int t = 0; t < threads; ++t)
        plans.push_back(makePlan(range, range.batch, 1234u + unsigned(t)));
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            ready.fetch_add(1);
            while (!go.load())
                std::this_thread::yield();
            run(plans[size_t(t)], range.batch, range.opsPerThread);
        });
    while (ready.load() != threads)
        std::this_thread::yield();
    const auto start = std::chrono::steady_clock::now();
    go.store(true);
    for (std::thread& w : workers)
        w.join();
    const auto end = std::chrono::steady_clock::now();
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count()) /
           double(range.opsPerThread);
}

double best(Runner run, const Range& range, int threads, int runs)
{
    double result = 1e300;
    for (int i = 0; i < runs; ++i)
        result = std::min(result, measure(run, range, threads));
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const Range ranges[] = {
        {"16-256 B", 16, 256, 64, 4000000},
        {"1-64 KiB", 1024, 65536, 16, 1000000},
        {"200 KiB-1 MiB", 200 * 1024, 1024 * 1024, 4, 200000},
    };
    struct Pattern
    {
        const char* name;
        Runner system;
        Runner engine;
    } patterns[] = {
        {"batch", runBatch<SystemHeap>, runBatch<EngineHeap>},
        {"pair", runPair<SystemHeap>, runPair<EngineHeap>},
    };

    std::printf("%-14s %-6s %7s %12s %12s %8s\n", "sizes", "pattern", "threads", "system ns/op", "ccMalloc ns/op",
                "ratio");
    for (const Range& range : ranges)
        for (const Pattern& pattern : patterns)
            for (int threads : {1, 4})
            {
                const double system = best(pattern.system, range, threads, runs);
                const double engine = best(pattern.engine, range, threads, runs);
                std::printf("%-14s %-7s %7d %12.1f %14.1f %8.2f\n", range.name, pattern.name, threads, system, engine,
                            engine / system);
            }
    const tessera::allocator::MemoryUsage usage = tessera::allocator::getMemoryUsage();
    std::printf("arena bytes in use afterwards: small %d, buddy %d, chunk %d\n", usage.smallBytes, usage.buddyBytes,
                usage.fixedBytes);
    return 0;
}
