// Throughput of the matrix kernels the renderer leans on every frame: matrix
// products (node transforms) and point transforms (batched vertices).
#include <benchmark/benchmark.h>

#include <vector>

#include "core/VertexTypes.h"
#include "core/math/Mat4.h"

using namespace tessera;

namespace {

// A rotation about an axis built from seed, then a non-uniform scale and values in elements 12 and
// 13. Different seeds give distinct operands that are not the identity.
Mat4 sampleMatrix(float seed)
{
    Mat4 m;
    Mat4::createRotation(Vec3(1, seed, 0.5f), seed, &m);
    m.scale(1.5f, 0.75f, 1.0f);
    m.m[12] = seed * 10;
    m.m[13] = -seed;
    return m;
}

void BM_Mat4Multiply(benchmark::State& state)
{
    Mat4 a = sampleMatrix(0.3f);
    const Mat4 b = sampleMatrix(0.7f);
    Mat4 dst;
    for (auto _ : state)
    {
        // DoNotOptimize and ClobberMemory make each product land in dst, so the loop cannot be
        // folded into one multiply.
        Mat4::multiply(a, b, &dst);
        benchmark::DoNotOptimize(dst);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Mat4Multiply);

void BM_Mat4MultiplyInPlaceChain(benchmark::State& state)
{
    const Mat4 b = sampleMatrix(0.7f);
    Mat4 acc;
    for (auto _ : state)
    {
        // Each product feeds the next, so this times a dependent chain rather than independent
        // multiplies.
        acc.multiply(b);
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Mat4MultiplyInPlaceChain);

// As the renderer does for batched triangles: every vertex position through
// transformPoint (w = 1) in place.
void BM_Mat4TransformPoint(benchmark::State& state)
{
    const Mat4 m = sampleMatrix(0.4f);
    // state.range(0) is the vertex count: 4, 1,024 or 65,536, as registered below. The items
    // processed count vertices.
    std::vector<V3F_C4B_T2F> vertices(static_cast<size_t>(state.range(0)));
    for (size_t i = 0; i < vertices.size(); ++i)
        vertices[i].vertices = Vec3(static_cast<float>(i), static_cast<float>(i % 17), 0);
    for (auto _ : state)
    {
        // Works in place, so every iteration transforms the points the previous one moved.
        for (V3F_C4B_T2F& v : vertices)
            m.transformPoint(&v.vertices);
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Mat4TransformPoint)->Arg(4)->Arg(1024)->Arg(65536);

void BM_Mat4Inverse(benchmark::State& state)
{
    const Mat4 m = sampleMatrix(0.9f);
    for (auto _ : state)
    {
        // A fresh copy each iteration, because inverse works on the matrix itself.
        Mat4 inv(m);
        benchmark::DoNotOptimize(inv.inverse());
        benchmark::DoNotOptimize(inv);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Mat4Inverse);

} // namespace

BENCHMARK_MAIN();
