#ifndef CSMATRIX3_H
#define CSMATRIX3_H

// 3x3 matrices of floats for the matrix/tone-curve model of RGB profiles.
//
// A matrix is three column vectors; column k holds what multiplies input
// component k (for RGB to XYZ: column 0 is the red colorant's X, Y, Z, column
// 1 green, column 2 blue). Element (r, c) is component r of column c. All
// element lists below are given column by column.

struct csVector3 {
  float x;
  float y;
  float z;
};

class csMatrix3 {
 public:
  // All nine elements 0.
  csMatrix3();
  csMatrix3(float c0x, float c0y, float c0z, float c1x, float c1y, float c1z, float c2x, float c2y,
            float c2z);
  csMatrix3(const csVector3& c0, const csVector3& c1, const csVector3& c2);
  // Nine floats, column by column. A null pointer is logged (fatal level) and
  // gives the zero matrix.
  explicit csMatrix3(const float* elements);
  virtual ~csMatrix3();

  // Column k (0..2). A larger k is a programming error (asserted; the last
  // column is returned in builds without assertions).
  csVector3& column(unsigned k);
  const csVector3& column(unsigned k) const;

  // Element (row r, column c), both 0..2 (same rule as column()).
  float element(unsigned r, unsigned c) const;

 private:
  csVector3 columns_[3];
};

// Writes the inverse of `source` into `destination` (the two may be the same
// matrix) and returns 0. Computed by the adjugate in double precision and
// rounded to float. A determinant of exactly 0, a non-finite determinant or an
// inverse too large for float is refused: one error is logged, the
// destination keeps its elements and the result is -1. A nearly singular
// matrix is inverted.
int invert(const csMatrix3& source, csMatrix3& destination);

// Matrix times column vector: out_r = sum over c of element(r, c) * in_c, in
// double arithmetic. `in` and `out` may be the same array.
void apply(const csMatrix3& m, const double in[3], double out[3]);
// The same, rounded to float.
csVector3 apply(const csMatrix3& m, const csVector3& v);

#endif
