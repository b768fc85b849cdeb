#ifndef CSCOLORCONVERTER_H
#define CSCOLORCONVERTER_H

#include <cstdint>

#include "csICCCodec.h"

// A pixel-buffer conversion from one colour space to another.
//
// Buffers are interleaved: `count` pixels, each a run of channel values; a
// stride is the distance in elements from one pixel to the next, 0 meaning the
// channel count of that side. 16-bit and double forms use the same 0..65535
// scale. The input buffer is scratch: converters may transform it in place.
class csColorConverter {
 public:
  virtual ~csColorConverter() {}

  // 0 when the converter is ready, nonzero otherwise (the reason is logged).
  virtual int prepare() = 0;
  virtual int convert(uint16_t* in, uint16_t* out, unsigned count, unsigned inStride,
                      unsigned outStride) = 0;
  virtual int convert(uint16_t** in, uint16_t** out, unsigned count) = 0;
  virtual int convert(double* in, double* out, unsigned count, unsigned inStride,
                      unsigned outStride) = 0;
  virtual int convert(double** in, double** out, unsigned count) = 0;
  virtual const char* describe() = 0;
  virtual const char* summary() { return describe(); }
  virtual int numInputChannels() const = 0;
  virtual int numOutputChannels() const = 0;
  virtual const icSig* inputSpace() const = 0;
  virtual const icSig* outputSpace() const = 0;
};

#endif
