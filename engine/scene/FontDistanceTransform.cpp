/*
 * Computes sub-pixel distances from each pixel of a coverage image to the shape's edge.
 * computegradient gives grey edge pixels a unit normal, and edgedf turns a coverage value and a
 * normal into a distance from the pixel centre. edtaa3 seeds every pixel from these, then sweeps
 * the image. Through distaa3, each pixel takes over the edge pixel its neighbour points at when
 * that edge is closer. distx and disty carry those edge offsets from sweep to sweep.
 */
#include "scene/FontDistanceTransform.h"

#include <cmath>
#include <initializer_list>
#include <utility>

namespace tessera {

namespace {

constexpr double kSqrt2 = 1.4142136;
// Marks pixels with no known edge yet; any real candidate distance is smaller.
constexpr double kUnknown = 1000000.0;
// A candidate must beat the current distance by more than this, so rounding differences cannot
// keep flipping a pixel between two equally near edges and keep the loop running.
constexpr double kEpsilon = 1e-3;
// Glyph images settle in a few sweeps; the cap keeps any image's cost a fixed
// number of passes over its pixels.
constexpr int kMaxPasses = 32;

} // namespace

void computegradient(const double* img, int w, int h, double* gx, double* gy)
{
    for (int y = 1; y < h - 1; ++y)
    {
        for (int x = 1; x < w - 1; ++x)
        {
            const int k = y * w + x;
            // Only grey pixels get a normal; pixels fully inside or outside, and the one-pixel
            // border, keep the values passed in.
            if (!(img[k] > 0.0 && img[k] < 1.0))
                continue;
            const double upLeft = img[k - w - 1], up = img[k - w], upRight = img[k - w + 1];
            const double left = img[k - 1], right = img[k + 1];
            const double downLeft = img[k + w - 1], down = img[k + w], downRight = img[k + w + 1];
            // Neighbours straight across weigh sqrt(2) and diagonals weigh 1; gx points toward
            // higher coverage on the right and gy toward higher coverage below.
            gx[k] = -upLeft - kSqrt2 * left - downLeft + upRight + kSqrt2 * right + downRight;
            gy[k] = -upLeft - kSqrt2 * up - upRight + downLeft + kSqrt2 * down + downRight;
            const double length = gx[k] * gx[k] + gy[k] * gy[k];
            // A flat neighbourhood leaves a zero vector, which edgedf treats as an axis-aligned
            // edge.
            if (length > 0.0)
            {
                const double root = std::sqrt(length);
                gx[k] /= root;
                gy[k] /= root;
            }
        }
    }
}

double edgedf(double gx, double gy, double a)
{
    // With either component zero, the edge is taken as straight across the pixel and the distance
    // is linear in coverage: a = 0.25 gives 0.25, a = 0.75 gives -0.25.
    if (gx == 0.0 || gy == 0.0)
        return 0.5 - a;
    const double length = std::sqrt(gx * gx + gy * gy);
    if (length > 0.0)
    {
        gx /= length;
        gy /= length;
    }
    gx = std::fabs(gx);
    gy = std::fabs(gy);
    // Swapping so that gx >= gy folds every direction into one octant. There a1 is the coverage at
    // which the edge line reaches the pixel's corner.
    if (gx < gy)
    {
        const double t = gx;
        gx = gy;
        gy = t;
    }
    const double a1 = 0.5 * gy / gx;
    // There are three cases: the edge clips a corner, crosses two sides, or leaves only a corner
    // uncovered. For the normal (0.707, 0.707), a1 is 0.5; a = 0.25 gives 0.707 - 0.5 = 0.207, and
    // a = 0.5 gives 0.
    if (a < a1)
        return 0.5 * (gx + gy) - std::sqrt(2.0 * gx * gy * a);
    if (a < 1.0 - a1)
        return (0.5 - a) * gx;
    return -0.5 * (gx + gy) + std::sqrt(2.0 * gx * gy * (1.0 - a));
}

double distaa3(const double* img, const double* gximg, const double* gyimg, int w, int c, int xc, int yc, int xi,
               int yi)
{
    // Walking back from c by the neighbour's offset lands on the edge pixel that the neighbour
    // measured to.
    const int closest = c - xc - yc * w;
    double a = img[closest];
    if (a > 1.0)
        a = 1.0;
    if (a < 0.0)
        a = 0.0;
    // An uncovered target has no edge to measure from, so the candidate scores as unknown and
    // never wins.
    if (a == 0.0)
        return kUnknown;
    const double dx = xi, dy = yi;
    const double di = std::sqrt(dx * dx + dy * dy);
    // At zero offset the pixel is its own edge pixel and uses its stored normal; otherwise the
    // offset's direction serves as the normal.
    const double df = di == 0.0 ? edgedf(gximg[closest], gyimg[closest], a) : edgedf(dx, dy, a);
    return di + df;
}

namespace {

// One pixel's neighbourhood walk: each candidate reuses the edge pixel its
// neighbour points at and wins when it is closer by more than the epsilon.
struct Sweep
{
    const double* img;
    const double* gx;
    const double* gy;
    int w, h;
    short* distx;
    short* disty;
    double* dist;
    bool changed = false;

    void tryNeighbour(int x, int y, int dx, int dy, double& olddist)
    {
        const int nx = x + dx, ny = y + dy;
        if (nx < 0 || nx >= w || ny < 0 || ny >= h)
            return;
        const int i = y * w + x;
        const int c = ny * w + nx;
        const int cdistx = distx[c], cdisty = disty[c];
        // Stepping from the neighbour back to this pixel shifts the offset by the step: a
        // neighbour at (+1, 0) with offset (3, 0) gives this pixel the offset (2, 0).
        const int newdistx = cdistx - dx, newdisty = cdisty - dy;
        const int closest = c - cdistx - cdisty * w;
        // A target that falls outside the image is skipped rather than read.
        if (closest < 0 || closest >= w * h)
            return;
        const double newdist = distaa3(img, gx, gy, w, c, cdistx, cdisty, newdistx, newdisty);
        if (newdist < olddist - kEpsilon)
        {
            distx[i] = static_cast<short>(newdistx);
            disty[i] = static_cast<short>(newdisty);
            dist[i] = newdist;
            olddist = newdist;
            changed = true;
        }
    }

    void visit(int x, int y, std::initializer_list<std::pair<int, int>> neighbours)
    {
        const int i = y * w + x;
        double olddist = dist[i];
        // Pixels at distance 0, the fully covered ones, are already final.
        if (!(olddist > 0.0))
            return;
        for (const auto& n : neighbours)
            tryNeighbour(x, y, n.first, n.second, olddist);
    }
};

} // namespace

void edtaa3(const double* img, const double* gx, const double* gy, int w, int h, short* distx, short* disty,
            double* dist)
{
    if (w <= 0 || h <= 0)
        return;
    const int n = w * h;
    // Each pixel starts with zero offsets, pointing at itself.
    for (int i = 0; i < n; ++i)
    {
        distx[i] = 0;
        disty[i] = 0;
        if (img[i] <= 0.0)
            dist[i] = kUnknown;
        else if (img[i] < 1.0)
            dist[i] = edgedf(gx[i], gy[i], img[i]);
        else
            dist[i] = 0.0;
    }

    Sweep s{img, gx, gy, w, h, distx, disty, dist};
    // The loop stops once a pass changes nothing or after kMaxPasses passes. passes counts up
    // after each pass, so pass 32 is the last.
    int passes = 0;
    do
    {
        s.changed = false;
        // Top-down: left, up-left, up and up-right, then a right-to-left pass
        // for the right neighbour.
        for (int y = 1; y < h; ++y)
        {
            // Column 0 has no left neighbours, and row 0 is skipped because it has nothing above
            // it.
            s.visit(0, y, {{0, -1}, {1, -1}});
            for (int x = 1; x < w - 1; ++x)
                s.visit(x, y, {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}});
            if (w > 1)
                s.visit(w - 1, y, {{-1, 0}, {-1, -1}, {0, -1}});
            // This backward pass carries improvements leftward within the row, which the forward
            // pass cannot do.
            for (int x = w - 2; x >= 0; --x)
                s.visit(x, y, {{1, 0}});
        }
        // Bottom-up: right, down-right, down and down-left, then a
        // left-to-right pass for the left neighbour.
        for (int y = h - 2; y >= 0; --y)
        {
            s.visit(w - 1, y, {{0, 1}, {-1, 1}});
            for (int x = w - 2; x > 0; --x)
                s.visit(x, y, {{1, 0}, {1, 1}, {0, 1}, {-1, 1}});
            if (w > 1)
                s.visit(0, y, {{1, 0}, {1, 1}, {0, 1}});
            for (int x = 1; x < w; ++x)
                s.visit(x, y, {{-1, 0}});
        }
    } while (s.changed && ++passes < kMaxPasses);
}

} // namespace tessera
