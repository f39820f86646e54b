// One update of a full 16,384-particle gravity system (ageing, removal scan,
// motion, colour, size and spin, then the quads: centres, rotated corners and
// colour bytes), against a plain loop over an array of particle records doing
// the same arithmetic into the same quads. Prints microseconds per update and
// nanoseconds per particle for both and their ratio, the update with the
// system's vertex-buffer upload (postStep) as a third figure, and the heap
// allocations made on the main thread during the timed frames (must be 0).

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <malloc.h>

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "core/QWAllocator.h"
#include "core/VertexTypes.h"
#include "core/math/Mat4.h"
#include "effects/ParticleSystemQuad.h"
#include "platform/GLView.h"
#include "platform/linux/GLViewImpl.h"

using namespace tessera;

// Heap allocations of the main thread while counting is on (the GL driver's
// own threads are left out).
namespace {
// Per thread, so only calls from the thread that sets t_counting are counted.
thread_local bool t_counting = false;
thread_local long t_allocations = 0;
} // namespace

extern "C" {
// glibc's own entry points, so the overrides below forward without calling themselves.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);

// Replaces the C library's malloc for the whole process. Counting adds only a thread-local
// increment.
void* malloc(size_t size)
{
    if (t_counting)
        ++t_allocations;
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size)
{
    if (t_counting)
        ++t_allocations;
    return __libc_calloc(count, size);
}
// Counted on every call, whatever the pointer or size.
void* realloc(void* ptr, size_t size)
{
    if (t_counting)
        ++t_allocations;
    return __libc_realloc(ptr, size);
}
void* memalign(size_t alignment, size_t size)
{
    if (t_counting)
        ++t_allocations;
    return __libc_memalign(alignment, size);
}
// Routed through memalign, so each call counts once.
void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }
int posix_memalign(void** out, size_t alignment, size_t size)
{
    void* block = memalign(alignment, size);
    if (!block)
        return 12; // ENOMEM
    *out = block;
    return 0;
}
}

namespace {

using Clock = std::chrono::steady_clock;

// Both capacity and live count: every particle is updated in each frame.
constexpr int kParticles = 16384;
constexpr int kWarmup = 20;
constexpr int kFrames = 300;
// A fixed step of one sixtieth of a second for both the system and the plain loop.
constexpr float kDt = 1.0f / 60;

// The system's internals, for filling it the same way as the plain loop.
class BenchSystem : public ParticleSystemQuad
{
public:
    // Gives the bench direct access to the system's per-particle arrays, which load fills.
    ParticleData& data() { return _particleData; }
};

// What the plain loop keeps per particle: the same values as the system's arrays.
struct Particle
{
    // The fields pair one to one with the arrays that load writes.
    float x, y, startX, startY;
    float r, g, b, a, dr, dg, db, da;
    float size, dsize, rotation, drotation, life;
    float dirX, dirY, radial, tangential;
};

float frand(unsigned& seed)
{
    // A linear congruential step. Bits 8 to 23 of the state give 0 to 65535/65536 in steps of
    // 1/65536.
    seed = seed * 1103515245u + 12345u;
    return static_cast<float>((seed >> 8) & 0xffff) / 65536.0f;
}

void fill(std::vector<Particle>& particles)
{
    // A fixed seed, so every run starts from the same particles.
    unsigned seed = 7;
    for (Particle& p : particles)
    {
        p.x = frand(seed) * 100 - 50;
        p.y = frand(seed) * 100 - 50;
        p.startX = 480;
        p.startY = 320;
        p.r = frand(seed);
        p.g = frand(seed);
        p.b = frand(seed);
        p.a = 1;
        p.dr = p.dg = p.db = p.da = -0.0001f;
        p.size = 10 + frand(seed) * 20;
        p.dsize = 0.01f;
        p.rotation = frand(seed) * 360;
        p.drotation = 30;
        // Far beyond the 320 frames of 1/60 s that each measure runs. Near 1e9 a float's spacing
        // is 64, so subtracting 1/60 leaves it unchanged and no particle dies.
        p.life = 1e9f;
        const float angle = frand(seed) * 6.2831853f;
        // A speed of 100 in a random direction. The radial and tangential accelerations fall in
        // -20..20 and -10..10.
        p.dirX = std::cos(angle) * 100;
        p.dirY = std::sin(angle) * 100;
        p.radial = -20 + frand(seed) * 40;
        p.tangential = -10 + frand(seed) * 20;
    }
}

// The system must hold at least kParticles slots. main calls addParticles first, so the entries
// written here are live.
void load(BenchSystem* system, const std::vector<Particle>& particles)
{
    ParticleData& d = system->data();
    for (int i = 0; i < kParticles; ++i)
    {
        const Particle& p = particles[static_cast<size_t>(i)];
        d.posx[i] = p.x;
        d.posy[i] = p.y;
        d.startPosX[i] = p.startX;
        d.startPosY[i] = p.startY;
        d.colorR[i] = p.r;
        d.colorG[i] = p.g;
        d.colorB[i] = p.b;
        d.colorA[i] = p.a;
        d.deltaColorR[i] = p.dr;
        d.deltaColorG[i] = p.dg;
        d.deltaColorB[i] = p.db;
        d.deltaColorA[i] = p.da;
        d.size[i] = p.size;
        d.deltaSize[i] = p.dsize;
        d.rotation[i] = p.rotation;
        d.deltaRotation[i] = p.drotation;
        d.timeToLive[i] = p.life;
        d.dirX[i] = p.dirX;
        d.dirY[i] = p.dirY;
        d.radialAccel[i] = p.radial;
        d.tangentialAccel[i] = p.tangential;
    }
}

GLubyte toByte(float channel)
{
    const float value = channel * 255.0f;
    // The negated test sends negatives and NaN to 0. Values at or above 255 clamp, and the rest
    // truncate, so 0.5 gives 127.
    if (!(value > 0.0f))
        return 0;
    return value < 255.0f ? static_cast<GLubyte>(value) : 255;
}

// One frame of the same arithmetic over records: age, motion, change, quads.
int plainUpdate(std::vector<Particle>& particles, V3F_C4B_T2F_Quad* quads, const Vec2& gravity, const Mat4& worldToNode,
                const Vec2& emitter)
{
    int alive = 0;
    // Positions have z = 0: the 2D part of the matrix, as the system does.
    const float* m = worldToNode.m;
    // The emitter, already in world space, is mapped to node space once per frame through the
    // matrix's 2D part.
    const float p1x = m[0] * emitter.x + m[4] * emitter.y + m[12];
    const float p1y = m[1] * emitter.x + m[5] * emitter.y + m[13];
    for (size_t i = 0; i < particles.size(); ++i)
    {
        Particle& p = particles[i];
        p.life -= kDt;
        if (!(p.life > 0))
            continue;
        ++alive;
        float rx = 0, ry = 0;
        // The radial direction is the unit vector from the origin. At the origin, or for lengths
        // below 2e-37, it stays zero and no division is made.
        if (p.x != 0 || p.y != 0)
        {
            const float length = std::sqrt(p.x * p.x + p.y * p.y);
            if (length >= 2e-37f)
            {
                rx = p.x / length;
                ry = p.y / length;
            }
        }
        // The tangential direction is the radial one turned a quarter: (-ry, rx).
        p.dirX += (gravity.x + rx * p.radial - ry * p.tangential) * kDt;
        p.dirY += (gravity.y + ry * p.radial + rx * p.tangential) * kDt;
        p.x += p.dirX * kDt;
        p.y += p.dirY * kDt;
        p.r += p.dr * kDt;
        p.g += p.dg * kDt;
        p.b += p.db * kDt;
        p.a += p.da * kDt;
        // Size never goes negative.
        p.size = std::max(0.0f, p.size + p.dsize * kDt);
        p.rotation += p.drotation * kDt;

        const float p2x = m[0] * p.startX + m[4] * p.startY + m[12];
        const float p2y = m[1] * p.startX + m[5] * p.startY + m[13];
        // With free positions, each particle shifts by the gap between the emitter's node-space
        // position and that of its start position.
        const float x = p.x - (p1x - p2x);
        const float y = p.y - (p1y - p2y);
        const float half = p.size * 0.5f;
        // Converts degrees to radians and negates them: -pi/180.
        const float r = p.rotation * -0.017453292f;
        const float c = std::cos(r);
        const float n = std::sin(r);
        V3F_C4B_T2F_Quad& q = quads[i];
        // The corners of a square of side size, rotated by r about (x, y).
        q.bl.vertices.x = -half * c + half * n + x;
        q.bl.vertices.y = -half * n - half * c + y;
        q.br.vertices.x = half * c + half * n + x;
        q.br.vertices.y = half * n - half * c + y;
        q.tr.vertices.x = half * c - half * n + x;
        q.tr.vertices.y = half * n + half * c + y;
        q.tl.vertices.x = -half * c - half * n + x;
        q.tl.vertices.y = -half * n + half * c + y;
        // RGB is premultiplied by alpha, matching setOpacityModifyRGB(true) on the system.
        const Color4B colour(toByte(p.r * p.a), toByte(p.g * p.a), toByte(p.b * p.a), toByte(p.a));
        q.bl.colors = q.br.colors = q.tl.colors = q.tr.colors = colour;
    }
    return alive;
}

struct Figures
{
    double microseconds = 0; // median per update
    long allocations = 0;
};

template <typename Frame> Figures measure(Frame&& frame)
{
    for (int i = 0; i < kWarmup; ++i)
        frame();
    std::vector<double> times;
    times.reserve(kFrames);
    // Reset once, so the count covers all kFrames timed frames. The clock reads and push_back stay
    // outside the counted span, and reserve keeps the vector from growing.
    t_allocations = 0;
    for (int i = 0; i < kFrames; ++i)
    {
        const auto start = Clock::now();
        t_counting = true;
        frame();
        t_counting = false;
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    // The upper median: element 150 of the 300 sorted times.
    return Figures{times[times.size() / 2], t_allocations};
}

} // namespace

int main()
{
    GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
    GLView::setGLContextAttrs(attrs);
    // Without a view there is no GL context, so the run stops.
    GLViewImpl* view = GLViewImpl::createWithRect("bench_particles", Rect(0, 0, 960, 640));
    if (!view)
    {
        std::printf("bench_particles: no headless GL view\n");
        return 1;
    }
    Director* director = Director::getInstance();
    director->setOpenGLView(view);
    director->setProjection(Director::Projection::_2D);

    auto* system = new BenchSystem();
    if (!system->initWithTotalParticles(kParticles))
        return 1;
    const Vec2 gravity(0, -90);
    system->setGravity(gravity);
    system->setEmissionRate(0); // full from the start, nobody dies: 16,384 every frame
    system->setPosition(Vec2(480, 320));
    system->setPositionType(ParticleSystem::PositionType::FREE);
    system->setOpacityModifyRGB(true);

    std::vector<Particle> particles(kParticles);
    fill(particles);
    // Marks all slots live. load then overwrites them with the same records the plain loop starts
    // from.
    system->addParticles(kParticles);
    load(system, particles);
    std::vector<V3F_C4B_T2F_Quad> plainQuads(kParticles);
    // Taken once: the system never moves, so the plain loop uses the same matrix and emitter
    // position in every frame.
    const Mat4 worldToNode = system->getWorldToNodeTransform();
    const Vec2 emitter = system->convertToWorldSpace(Vec2::ZERO);

    int alive = 0;
    // The records keep evolving from frame to frame, as the system's arrays do.
    const Figures plain =
        measure([&] { alive = plainUpdate(particles, plainQuads.data(), gravity, worldToNode, emitter); });

    // Without the vertex-buffer upload first (an invisible system skips postStep).
    system->setVisible(false);
    const Figures engine = measure([&] { system->update(kDt); });
    system->setVisible(true);
    const Figures uploading = measure([&] { system->update(kDt); });
    // Waits for the queued GL work, the uploads included, to finish before the figures are
    // printed.
    glFinish();

    const int count = system->getParticleCount();
    std::printf("bench_particles: %d-particle gravity system (free positions, spinning, opacity-modified colours), "
                "median of %d updates\n",
                kParticles, kFrames);
    std::printf("plain loop over records:  %9.1f us per update  %6.2f ns per particle  (baseline; %d alive)\n",
                plain.microseconds, plain.microseconds * 1000 / kParticles, alive);
    std::printf("system update + quads:    %9.1f us per update  %6.2f ns per particle  ratio %.2f (%d alive)\n",
                engine.microseconds, engine.microseconds * 1000 / kParticles, engine.microseconds / plain.microseconds,
                count);
    std::printf("  with the buffer upload: %9.1f us per update  ratio %.2f\n", uploading.microseconds,
                uploading.microseconds / plain.microseconds);
    std::printf(
        "  heap allocations during the timed updates: system %ld, with upload %ld, plain loop %ld (must be 0)\n",
        engine.allocations, uploading.allocations, plain.allocations);

    system->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Exits 0 only when the invisible-system updates made no allocations and all 16,384 particles
    // are still alive. The other counts are only printed.
    return engine.allocations == 0 && count == kParticles ? 0 : 1;
}
