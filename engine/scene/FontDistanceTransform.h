#pragma once

namespace tessera {

// Anti-aliased Euclidean distance transform ("edtaa3"): for every pixel of a
// coverage image (0 outside, 1 inside, grey on edges) the distance to the
// nearest edge, with sub-pixel accuracy taken from the grey levels and the
// local gradient. Distance-field glyphs are made from it. All images are
// row-major, w x h.

// Normalised gradient of the grey edge pixels (0 < value < 1) away from the
// border; other entries are left as they are (pass zeroed arrays).
void computegradient(const double* img, int w, int h, double* gx, double* gy);
// Distance from a pixel's centre to an edge covering it to the fraction a,
// with edge normal (gx, gy).
double edgedf(double gx, double gy, double a);
// Distance from pixel c to the edge pixel that the offset (xc, yc) reaches,
// given the new offset (xi, yi) of the pixel being updated; 1000000 when that
// pixel is not covered at all.
double distaa3(const double* img, const double* gximg, const double* gyimg, int w, int c, int xc, int yc, int xi,
               int yi);
// Distances of every pixel to the object's edge (1000000 where unknown),
// and the integer offsets to the edge pixel each distance was measured to.
void edtaa3(const double* img, const double* gx, const double* gy, int w, int h, short* distx, short* disty,
            double* dist);

} // namespace tessera
