// The error-diffusion ditherers: a serpentine walk, error rows reused by rotation, integer arithmetic.
// Tests: tests/rasterio/QelGifImageTest.cpp
#include "rasterio/QelGifImage.h"

namespace {

inline uint8_t Clamp255(int32_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

}  // namespace

// ---- TDitherEngine ----

TDitherEngine::TDitherEngine(int32_t AWidth, TColorLookup* Lookup) : FLookup(Lookup), FWidth(AWidth) {
  for (int32_t i = -255; i <= 255; ++i) ErrorLimitTable[size_t(i + 255)] = i;
}

// Small errors pass whole, those from a to b count half beyond a, and larger ones are capped,
// which keeps a strong error from smearing across the picture. With (16, 48), 10 stays 10, 30
// becomes 16 + 14 / 2 = 23 and 200 becomes 32. Negative errors mirror this.
void TDitherEngine::FillErrorLimit(int32_t a, int32_t b) {
  for (int32_t i = 0; i <= 255; ++i) {
    const int32_t v = i < a ? i : i < b ? a + (i - a) / 2 : a + (b - a) / 2;
    ErrorLimitTable[size_t(255 + i)] = v;
    ErrorLimitTable[size_t(255 - i)] = -v;
  }
}

void TDitherEngine::Reset() {
  FDirection = 1;
  FColumn = 0;
}

// Plain nearest-colour mapping with no error spread; derived classes override it. Each call
// handles the pixel at FColumn and moves on, so pixels must be fed in walking order, right to left
// on every second row.
uint8_t TDitherEngine::Dither(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) {
  const uint8_t index = FLookup->Lookup(Red, Green, Blue, R, G, B);
  NextColumn();
  return index;
}

// Turns the walk round: the new row starts at column 0 going right or at FWidth - 1 going left.
void TDitherEngine::NextLine() {
  FDirection = -FDirection;
  FColumn = FDirection > 0 ? 0 : FWidth - 1;
}

// ---- Floyd-Steinberg ----

TFloydSteinbergDitherer::TFloydSteinbergDitherer(int32_t AWidth, TColorLookup* Lookup) : TDitherEngine(AWidth, Lookup) {
  FillErrorLimit(16, 48);
  // The two extra entries leave room on both sides of the row, since the pointer runs one entry
  // beyond the pixels at either end.
  for (auto& e : FErrors) e.assign(size_t(AWidth) + 2, 0);
}

void TFloydSteinbergDitherer::Reset() {
  TDitherEngine::Reset();
  for (auto& e : FErrors) std::fill(e.begin(), e.end(), 0);
  for (int c = 0; c < 3; ++c) FCurrentError[c] = FBelowError[c] = FBelowPrevError[c] = 0;
}

// Spreads the error in sixteenths: 7 to the next pixel, 3 below and behind, 5 below, 1 below and
// ahead. One array serves both rows, because the entry written belongs to a column whose old sum
// has already been used.
uint8_t TFloydSteinbergDitherer::Dither(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) {
  // The entry under the pointer collects the row below's sum for the column behind; this pixel's own
  // sum from the row above lies one entry ahead (entry column + 1 in both directions).
  const size_t at = size_t(Entry());
  const size_t own = size_t(Entry() + FDirection);
  const uint8_t in[3] = {Red, Green, Blue};
  int32_t v[3];
  // An error of 16 leaves 7 * 16 = 112 for the next pixel, which alone gives (112 + 8) / 16 = 7.
  // The 8 rounds the division, and the limited result is added to the input and clamped.
  for (int c = 0; c < 3; ++c) v[c] = Clamp255(ErrorLimit((FCurrentError[c] + FErrors[c][own] + 8) / 16) + in[c]);
  const uint8_t index = FLookup->Lookup(uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2]), R, G, B);
  const uint8_t chosen[3] = {R, G, B};
  for (int c = 0; c < 3; ++c) {
    const int32_t e = v[c] - chosen[c];
    // Also for e = 0: the pending sums must move on with the column.
    FErrors[c][at] = FBelowPrevError[c] + 3 * e;
    // The pending sums move one column along. What was stored for the pixel ahead is now for this
    // column and gains its 5 parts, and FBelowError starts the next column with 1 part.
    FBelowPrevError[c] = FBelowError[c] + 5 * e;
    FBelowError[c] = e;
    FCurrentError[c] = 7 * e;
  }
  NextColumn();
  return index;
}

void TFloydSteinbergDitherer::NextLine() {
  // The pointer stands one entry past the last pixel: it takes the last pending sum.
  const int32_t at = Entry();
  for (int c = 0; c < 3; ++c) {
    if (at >= 0 && at < int32_t(FErrors[c].size())) FErrors[c][size_t(at)] = FBelowPrevError[c];
    // Cleared so that the end of one row does not leak into the start of the next.
    FCurrentError[c] = FBelowError[c] = FBelowPrevError[c] = 0;
  }
  TDitherEngine::NextLine();
}

// ---- Multi-row kernels ----

TKernelDitherer::TKernelDitherer(int32_t AWidth, TColorLookup* Lookup, int32_t aRows, int32_t aMargin)
    : TDitherEngine(AWidth, Lookup), FMargin(aMargin) {
  // aMargin spare entries on each side let taps reach past the edges without a test for each one.
  // It must be at least the largest offset in the kernel, and aRows more than its largest row.
  for (auto& rows : FErrors) rows.assign(size_t(aRows), std::vector<int32_t>(size_t(AWidth) + 2 * size_t(aMargin), 0));
}

void TKernelDitherer::Reset() {
  TDitherEngine::Reset();
  for (auto& rows : FErrors)
    for (auto& r : rows) std::fill(r.begin(), r.end(), 0);
}

// Row 0 holds the sums for the current row and the later ones those below. Every tap on row 0 must
// point ahead, as a sum added behind would reach a pixel already done.
uint8_t TKernelDitherer::Dither(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) {
  const int32_t at = FColumn + FMargin;
  const uint8_t in[3] = {Red, Green, Blue};
  int32_t v[3];
  // The sum is scaled down only when it is used, with half the divisor added for rounding. With
  // the divisor 42, a sum of 80 gives (80 + 21) / 42 = 2.
  for (int c = 0; c < 3; ++c)
    v[c] = Clamp255(ErrorLimit((FErrors[c][0][size_t(at)] + FDivisor / 2) / FDivisor) + in[c]);
  const uint8_t index = FLookup->Lookup(uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2]), R, G, B);
  const uint8_t chosen[3] = {R, G, B};
  for (int c = 0; c < 3; ++c) {
    const int32_t e = v[c] - chosen[c];
    if (e == 0) continue;
    // Offsets are written for a walk to the right, so FDirection mirrors them on the way back. An
    // error of 10 through the tap {0, 1, 8} adds 80 to the next pixel in the walk.
    for (const TTap& t : FKernel) FErrors[c][size_t(t.Row)][size_t(at + t.Offset * FDirection)] += t.Weight * e;
  }
  NextColumn();
  return index;
}

void TKernelDitherer::NextLine() {
  for (auto& rows : FErrors) {
    // The finished row is cleared and rotated to the end, where it serves as the farthest row
    // ahead. Old sums left in it would come back as errors several rows later.
    std::fill(rows[0].begin(), rows[0].end(), 0);
    std::rotate(rows.begin(), rows.begin() + 1, rows.end());
  }
  TDitherEngine::NextLine();
}

T5by3Ditherer::T5by3Ditherer(int32_t AWidth, TColorLookup* Lookup) : TKernelDitherer(AWidth, Lookup, 3, 2) {
  // Caps errors at 8 + 24 / 2 = 20.
  FillErrorLimit(8, 32);
}

TStuckiDitherer::TStuckiDitherer(int32_t AWidth, TColorLookup* Lookup) : T5by3Ditherer(AWidth, Lookup) {
  // Taps are {row, offset, weight}. The weights here add up to FDivisor, as in the other kernels,
  // so an error is passed on whole; change one and the divisor must follow.
  FDivisor = 42;
  FKernel = {{0, 1, 8}, {0, 2, 4},  {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4},
             {1, 2, 2}, {2, -2, 1}, {2, -1, 2}, {2, 0, 4},  {2, 1, 2}, {2, 2, 1}};
}

TSierraDitherer::TSierraDitherer(int32_t AWidth, TColorLookup* Lookup) : T5by3Ditherer(AWidth, Lookup) {
  FDivisor = 32;
  FKernel = {{0, 1, 5}, {0, 2, 3}, {1, -2, 2}, {1, -1, 4}, {1, 0, 5},
             {1, 1, 4}, {1, 2, 2}, {2, -1, 2}, {2, 0, 3},  {2, 1, 2}};
}

TJaJuNiDitherer::TJaJuNiDitherer(int32_t AWidth, TColorLookup* Lookup) : T5by3Ditherer(AWidth, Lookup) {
  FDivisor = 48;
  FKernel = {{0, 1, 7}, {0, 2, 5},  {1, -2, 3}, {1, -1, 5}, {1, 0, 7}, {1, 1, 5},
             {1, 2, 3}, {2, -2, 1}, {2, -1, 3}, {2, 0, 5},  {2, 1, 3}, {2, 2, 1}};
}

// Needs four rows and a margin of 3 for its taps at row 3 and offsets of 3. The limit caps errors
// at 12.
TSteveArcheDitherer::TSteveArcheDitherer(int32_t AWidth, TColorLookup* Lookup) : TKernelDitherer(AWidth, Lookup, 4, 3) {
  FillErrorLimit(8, 16);
  FDivisor = 200;
  FKernel = {{0, 2, 32}, {1, -3, 12}, {1, -1, 26}, {1, 1, 30},  {1, 3, 16}, {2, -2, 12},
             {2, 0, 26}, {2, 2, 12},  {3, -3, 5},  {3, -1, 12}, {3, 1, 12}, {3, 3, 5}};
}

// Reaches only one row below, so two rows are enough.
TBurkesDitherer::TBurkesDitherer(int32_t AWidth, TColorLookup* Lookup) : TKernelDitherer(AWidth, Lookup, 2, 2) {
  FillErrorLimit(16, 48);
  FDivisor = 32;
  FKernel = {{0, 1, 8}, {0, 2, 4}, {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2}};
}
