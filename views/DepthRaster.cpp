/*
 * Keeps two parallel row-major arrays of samples, colour as 0xRRGGBB and depth, both indexed y *
 * width + x, and reset() must size them first. triangle() writes colour and depth where it wins
 * the depth test. line() only reads depth and blends colour, so lines drawn after the triangles
 * are tested against the finished solid. downsample() box-averages the samples into opaque pixels,
 * with fast paths for factors 1 and 2.
 */
#include "DepthRaster.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Each channel is clamped to 0..255 and rounded to nearest: 127.6 gives 128, -3 gives 0, 300 gives
// 255.
uint32_t pack(float r, float g, float b) {
  auto channel = [](float v) { return uint32_t(std::clamp(v, 0.0f, 255.0f) + 0.5f); };
  return channel(r) << 16 | channel(g) << 8 | channel(b);
}

// Blends per channel as u + (o - u) * alpha, rounded, at shifts 0, 8 and 16; the top byte stays 0.
// For example, u = 0, o = 255 and alpha 0.5 give 128.
uint32_t blend(uint32_t under, uint32_t over, float alpha) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const float u = float((under >> shift) & 0xff), o = float((over >> shift) & 0xff);
    out |= uint32_t(u + (o - u) * alpha + 0.5f) << shift;
  }
  return out;
}

}  // namespace

void DepthRaster::reset(int width, int height, uint32_t background) {
  // Negative sizes become 0, which leaves an empty buffer.
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  const size_t n = size_t(width_) * size_t(height_);
  // assign() keeps the storage of an earlier picture of the same size.
  color_.assign(n, background & 0xffffff);
  // Minus infinity lets any finite depth pass the `>` test in triangle().
  depth_.assign(n, -std::numeric_limits<float>::infinity());
}

void DepthRaster::triangle(const Vertex& v0, const Vertex& v1, const Vertex& v2) {
  // Twice the signed area; its sign gives the winding.
  const float area = (v1.x - v0.x) * (v2.y - v0.y) - (v1.y - v0.y) * (v2.x - v0.x);
  // Written as a negated comparison so that a NaN area is rejected as well.
  if (!(std::fabs(area) > 1e-9f) || !std::isfinite(area)) return;
  const float minX = std::min({v0.x, v1.x, v2.x}), maxX = std::max({v0.x, v1.x, v2.x});
  const float minY = std::min({v0.y, v1.y, v2.y}), maxY = std::max({v0.y, v1.y, v2.y});
  // A bounding box lying wholly outside the buffer draws nothing; otherwise it is clamped to the
  // buffer below.
  if (!(maxX > 0 && maxY > 0 && minX < float(width_) && minY < float(height_))) return;
  const int xBegin = std::max(0, int(std::floor(minX))),
            xEnd = std::min(width_ - 1, int(std::ceil(maxX)));
  const int yBegin = std::max(0, int(std::floor(minY))),
            yEnd = std::min(height_ - 1, int(std::ceil(maxY)));

  // Edge functions, positive inside for either winding: each is the
  // barycentric weight of the opposite corner times the area.
  const float sign = area > 0 ? 1.0f : -1.0f;
  struct Edge {
    float dx, dy, origin;  // value at (px, py): origin + dx * px + dy * py
  };
  // Multiplying by `sign` makes every edge function positive inside, whatever the winding.
  auto edge = [sign](const Vertex& a, const Vertex& b) {
    // (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x)
    const float ex = -(b.y - a.y) * sign, ey = (b.x - a.x) * sign;
    return Edge{ex, ey, -(ex * a.x + ey * a.y)};
  };
  const Edge e0 = edge(v1, v2), e1 = edge(v2, v0), e2 = edge(v0, v1);
  // Depth and colours are planes over the triangle: a value at v0 and a
  // step per sample along x and y.
  struct Plane {
    float at0, dx, dy;
    float at(float px, float py) const { return at0 + dx * px + dy * py; }
  };
  const float ux = v1.x - v0.x, uy = v1.y - v0.y, wx = v2.x - v0.x, wy = v2.y - v0.y;
  // Solves for the per-sample gradient from the edge vectors u and w. For example, a0 = 0 and a1 =
  // 10 with v1 = v0 + (10, 0), and a2 = 0 with v2 = v0 + (0, 10), give area 100, dx = 1 and dy =
  // 0.
  auto plane = [&](float a0, float a1, float a2) {
    const float dx = ((a1 - a0) * wy - (a2 - a0) * uy) / area;
    const float dy = ((a2 - a0) * ux - (a1 - a0) * wx) / area;
    // at0 is moved to the coordinate origin, so at(px, py) can be evaluated at any sample centre.
    return Plane{a0 - dx * v0.x - dy * v0.y, dx, dy};
  };
  const Plane z = plane(v0.z, v1.z, v2.z), r = plane(v0.r, v1.r, v2.r), g = plane(v0.g, v1.g, v2.g),
              b = plane(v0.b, v1.b, v2.b);
  for (int y = yBegin; y <= yEnd; ++y) {
    const float py = float(y) + 0.5f;
    // On a wide triangle, the row's span inside all three edges, widened by
    // a sample against rounding; the tests below decide each sample.
    float from = float(xBegin), to = float(xEnd);
    // An edge whose value rises with x bounds the span on the left, and one whose value falls
    // bounds it on the right. For example, start -5 with dx 2 gives from = xBegin + 1, and the
    // first sample inside is xBegin + 3. An edge with dx 0 that is negative on this row sets `to`
    // to -1, which skips the row.
    if (xEnd - xBegin > 8)
      for (const Edge* e : {&e0, &e1, &e2}) {
        const float start = e->origin + e->dx * (float(xBegin) + 0.5f) + e->dy * py;
        if (e->dx > 0)
          from = std::max(from, float(xBegin) + std::floor(-start / e->dx) - 1);
        else if (e->dx < 0)
          to = std::min(to, float(xBegin) + std::ceil(start / -e->dx) + 1);
        else if (start < 0)
          to = -1;
      }
    if (from > to) continue;
    const int x0 = int(from), x1 = int(to);
    const float px = float(x0) + 0.5f;
    // The weights and the depth are stepped by their x gradients per sample instead of being
    // evaluated afresh.
    float w0 = e0.origin + e0.dx * px + e0.dy * py;
    float w1 = e1.origin + e1.dx * px + e1.dy * py;
    float w2 = e2.origin + e2.dx * px + e2.dy * py;
    float depth = z.at(px, py);
    size_t at = size_t(y) * width_ + size_t(x0);
    for (int x = x0; x <= x1; ++x, ++at, w0 += e0.dx, w1 += e1.dx, w2 += e2.dx, depth += z.dx) {
      // A weight of exactly zero counts as inside. The strict `>` keeps what was drawn first at
      // equal depth.
      if (w0 < 0 || w1 < 0 || w2 < 0 || !(depth > depth_[at])) continue;
      depth_[at] = depth;
      const float sx = float(x) + 0.5f;
      // Colour is taken from its planes at each sample centre, which gives the Gouraud shading.
      color_[at] = pack(r.at(sx, py), g.at(sx, py), b.at(sx, py));
    }
  }
}

// Steps along the major axis once per sample, with t = i / steps and i < steps, so the end sample
// is left out. Thickness spreads across the minor axis from -half: thickness 3 covers cy-1 to
// cy+1, and thickness 2 covers cy and cy+1.
void DepthRaster::line(float x0, float y0, float z0, float x1, float y1, float z1, uint32_t rgb,
                       float frontAlpha, float backAlpha, int thickness, float tolerance) {
  const float dx = x1 - x0, dy = y1 - y0, dz = z1 - z0;
  const float length = std::max(std::fabs(dx), std::fabs(dy));
  if (!std::isfinite(length) || !std::isfinite(z0) || !std::isfinite(z1)) return;
  // Far outside the buffer: nothing to draw, and no endless loop.
  const float limit = 4.0f * float(std::max(width_, height_)) + 16.0f;
  if (std::fabs(x0) > limit || std::fabs(y0) > limit || std::fabs(x1) > limit ||
      std::fabs(y1) > limit)
    return;
  const bool xMajor = std::fabs(dx) >= std::fabs(dy);
  const int steps = std::max(1, int(std::ceil(length)));
  const int half = (std::max(1, thickness) - 1) / 2;
  const int width = std::max(1, thickness);
  for (int i = 0; i < steps; ++i) {
    const float t = float(i) / float(steps);
    const float x = x0 + dx * t, y = y0 + dy * t, z = z0 + dz * t;
    const int cx = int(std::floor(x)), cy = int(std::floor(y));
    for (int k = 0; k < width; ++k) {
      const int sx = xMajor ? cx : cx - half + k, sy = xMajor ? cy - half + k : cy;
      if (sx < 0 || sy < 0 || sx >= width_ || sy >= height_) continue;
      const size_t at = size_t(sy) * width_ + size_t(sx);
      // Background samples hold minus infinity, so a line is always in front of them.
      const float alpha = z >= depth_[at] - tolerance ? frontAlpha : backAlpha;
      // Alpha is capped at 1, and zero or negative alpha leaves the sample untouched.
      if (alpha > 0) color_[at] = blend(color_[at], rgb, std::min(alpha, 1.0f));
    }
  }
}

void DepthRaster::downsample(int factor, uint32_t* out, int stride) const {
  const int f = std::max(1, factor);
  // Integer division drops leftover samples at the right and bottom: 801 samples with factor 2
  // give 400 pixels.
  const int w = width_ / f, h = height_ / f;
  if (f == 1) {
    for (int y = 0; y < h; ++y) {
      const uint32_t* from = &color_[size_t(y) * width_];
      uint32_t* row = out + size_t(y) * stride;
      for (int x = 0; x < w; ++x) row[x] = 0xff000000u | from[x];
    }
    return;
  }
  if (f == 2) {
    // Red and blue, then green, summed two channels a word: four samples of
    // 8 bits each stay below the neighbouring channel's bits.
    for (int y = 0; y < h; ++y) {
      const uint32_t* top = &color_[size_t(2 * y) * width_];
      const uint32_t* bottom = top + width_;
      uint32_t* row = out + size_t(y) * stride;
      for (int x = 0; x < w; ++x) {
        const uint32_t a = top[2 * x], b = top[2 * x + 1], c = bottom[2 * x], d = bottom[2 * x + 1];
        // Four channels of at most 255 sum to no more than 1020, which fits below the next field.
        // Adding 2 and shifting by 2 divides by four with rounding, so blues 10, 11, 11, 11 sum to
        // 43 and give 11.
        const uint32_t rb = (a & 0xff00ffu) + (b & 0xff00ffu) + (c & 0xff00ffu) + (d & 0xff00ffu);
        const uint32_t g = (a & 0xff00u) + (b & 0xff00u) + (c & 0xff00u) + (d & 0xff00u);
        row[x] =
            0xff000000u | (((rb + 0x20002u) >> 2) & 0xff00ffu) | (((g + 0x200u) >> 2) & 0xff00u);
      }
    }
    return;
  }
  // Adding half of n rounds the averages to nearest: factor 3 gives n = 9 and round = 4.
  const uint32_t n = uint32_t(f * f), round = n / 2;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t r = 0, g = 0, b = 0;
      for (int j = 0; j < f; ++j) {
        const uint32_t* row = &color_[size_t(y * f + j) * width_ + size_t(x * f)];
        for (int i = 0; i < f; ++i) {
          r += (row[i] >> 16) & 0xff;
          g += (row[i] >> 8) & 0xff;
          b += row[i] & 0xff;
        }
      }
      out[size_t(y) * stride + x] =
          0xff000000u | ((r + round) / n) << 16 | ((g + round) / n) << 8 | ((b + round) / n);
    }
}
