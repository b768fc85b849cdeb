#ifndef GAMUTRY_VIEWS_DEPTHRASTER_H
#define GAMUTRY_VIEWS_DEPTHRASTER_H

// A small software rasteriser with a depth buffer, for pictures of solids
// that must look the same on screen and offscreen (no OpenGL there):
// triangles with a colour per corner, interpolated across (Gouraud), and
// lines that are depth-tested against them but do not hide anything
// themselves. Drawing happens on a buffer of samples that downsample()
// averages into pixels (factor 2: four samples a pixel, which smooths the
// edges of the solid and the lines).
//
// Coordinates are in samples, x to the right and y down, the centre of
// sample (i, j) at (i + 0.5, j + 0.5); depth grows towards the viewer.
// Nothing is clipped in depth; in x and y, to the buffer.

#include <cstddef>
#include <cstdint>
#include <vector>

class DepthRaster {
 public:
  struct Vertex {
    float x, y, z;
    float r, g, b;  // 0..255
  };

  // Sizes in samples (0 or more); every sample gets `background` (0xRRGGBB)
  // and lies infinitely far away.
  void reset(int width, int height, uint32_t background);
  int width() const { return width_; }
  int height() const { return height_; }

  // Fills the samples whose centres the triangle covers (either winding)
  // where it is nearer than what they hold. Degenerate and non-finite
  // triangles draw nothing.
  void triangle(const Vertex& v0, const Vertex& v1, const Vertex& v2);

  // A line `thickness` samples wide (1 or more) from (x0, y0, z0) to (x1,
  // y1, z1), without its end sample, so that polylines blend each joint once.
  // Blended over the picture in `rgb` (0xRRGGBB) with `frontAlpha` where it
  // lies no more than `tolerance` behind the depth drawn there, `backAlpha`
  // elsewhere (0..1 each).
  void line(float x0, float y0, float z0, float x1, float y1, float z1, uint32_t rgb,
            float frontAlpha, float backAlpha, int thickness, float tolerance);

  // Averages blocks of factor x factor samples into one pixel each: `out`
  // holds (width / factor) x (height / factor) pixels as 0xFFRRGGBB,
  // `stride` pixels a row.
  void downsample(int factor, uint32_t* out, int stride) const;

  // What sample (x, y) holds: its colour and its depth (minus infinity
  // where nothing was drawn). Inside the buffer only.
  uint32_t sample(int x, int y) const { return color_[size_t(y) * width_ + size_t(x)]; }
  float depth(int x, int y) const { return depth_[size_t(y) * width_ + size_t(x)]; }

 private:
  int width_ = 0, height_ = 0;
  std::vector<uint32_t> color_;
  std::vector<float> depth_;
};

#endif
