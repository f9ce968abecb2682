// Pictures stored mirrored or on their side (TIFF orientation, EXIF orientation of JPEG) are handed on
// upright: the readers put their stored rows through TOrientedRows.
#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/PictureSupport.h"

namespace rvpicture {

namespace {

// Rows a turned picture gathers before it writes them: each upright row then takes this many
// neighbouring pixels at a time.
constexpr int32_t kGatherRows = 16;

uint32_t GetPixel(const uint8_t* aRow, int32_t aX, int32_t aBits) {
  switch (aBits) {
    case 1: return aRow[aX >> 3] >> (7 - (aX & 7)) & 1u;
    case 4: return (aX & 1) ? aRow[aX >> 1] & 0x0Fu : aRow[aX >> 1] >> 4;
    default: return 0;
  }
}

void SetPixel(uint8_t* aRow, int32_t aX, int32_t aBits, uint32_t aValue) {
  switch (aBits) {
    case 1: {
      const uint8_t mask = uint8_t(0x80u >> (aX & 7));
      aRow[aX >> 3] = uint8_t((aRow[aX >> 3] & ~mask) | (aValue ? mask : 0));
      break;
    }
    case 4: {
      uint8_t& b = aRow[aX >> 1];
      b = (aX & 1) ? uint8_t((b & 0xF0) | (aValue & 0x0F)) : uint8_t((b & 0x0F) | (aValue & 0x0F) << 4);
      break;
    }
    default: break;
  }
}

// Copies pixel aFrom of aSrc to pixel aTo of aDst.
void CopyPixel(const uint8_t* aSrc, int32_t aFrom, uint8_t* aDst, int32_t aTo, int32_t aBits) {
  if (aBits >= 8) {
    const int32_t bytes = aBits / 8;
    std::memcpy(aDst + std::size_t(aTo) * bytes, aSrc + std::size_t(aFrom) * bytes, std::size_t(bytes));
  } else {
    SetPixel(aDst, aTo, aBits, GetPixel(aSrc, aFrom, aBits));
  }
}

std::size_t PackedRowBytes(int32_t aWidth, int32_t aBits) { return (std::size_t(aWidth) * aBits + 7) / 8; }

}  // namespace

int32_t ValidOrientation(int64_t aOrientation) {
  return aOrientation >= 1 && aOrientation <= 8 ? int32_t(aOrientation) : 1;
}

bool OrientationSwapsSides(int32_t aOrientation) { return aOrientation >= 5 && aOrientation <= 8; }

TOrientedRows::TOrientedRows(TBitmap& aBmp, int32_t aOrientation, int32_t aStoredWidth, int32_t aStoredHeight)
    : FBmp(aBmp),
      FOrientation(ValidOrientation(aOrientation)),
      FStoredWidth(aStoredWidth),
      FStoredHeight(aStoredHeight),
      FBits(aBmp.BitsPerPixel()) {
  if (OrientationSwapsSides(FOrientation)) {
    FGathered.resize(PackedRowBytes(aStoredWidth, FBits) * kGatherRows);
    FGatheredRows.reserve(kGatherRows);
  }
}

TOrientedRows::~TOrientedRows() {
  // A reader that raised mid-picture leaves the bitmap to be dropped; what was gathered is not worth
  // an exception here.
  try {
    Flush();
  } catch (...) {
  }
}

void TOrientedRows::Put(int32_t aStoredRow, const uint8_t* aPixels) {
  if (aStoredRow < 0 || aStoredRow >= FStoredHeight || aPixels == nullptr || FStoredWidth <= 0) return;
  if (!OrientationSwapsSides(FOrientation)) {
    PutDirect(aStoredRow, aPixels);
    return;
  }
  const std::size_t rowBytes = PackedRowBytes(FStoredWidth, FBits);
  std::memcpy(FGathered.data() + FGatheredRows.size() * rowBytes, aPixels, rowBytes);
  FGatheredRows.push_back(aStoredRow);
  if (FGatheredRows.size() == std::size_t(kGatherRows)) Flush();
}

void TOrientedRows::PutDirect(int32_t aStoredRow, const uint8_t* aPixels) {
  const int32_t w = FStoredWidth;
  // 1 and 2 keep the row where it is, 3 and 4 turn the order of the rows round.
  const int32_t y = (FOrientation == 3 || FOrientation == 4) ? FStoredHeight - 1 - aStoredRow : aStoredRow;
  uint8_t* dst = FBmp.ScanLine(y);
  if (FOrientation == 1 || FOrientation == 4) {
    std::memcpy(dst, aPixels, PackedRowBytes(w, FBits));
    return;
  }
  for (int32_t x = 0; x < w; ++x) CopyPixel(aPixels, w - 1 - x, dst, x, FBits);
}

void TOrientedRows::Flush() {
  if (FGatheredRows.empty()) return;
  const std::size_t rowBytes = PackedRowBytes(FStoredWidth, FBits);
  // Upright column of a stored row, and upright row of a stored column:
  //   5: x = sy, y = sx;   6: x = H-1-sy, y = sx;   7: x = H-1-sy, y = W-1-sx;   8: x = sy, y = W-1-sx.
  const bool mirrorRow = FOrientation == 6 || FOrientation == 7;
  const bool mirrorCol = FOrientation == 7 || FOrientation == 8;
  for (int32_t sx = 0; sx < FStoredWidth; ++sx) {
    uint8_t* dst = FBmp.ScanLine(mirrorCol ? FStoredWidth - 1 - sx : sx);
    for (std::size_t k = 0; k < FGatheredRows.size(); ++k) {
      const int32_t sy = FGatheredRows[k];
      CopyPixel(FGathered.data() + k * rowBytes, sx, dst, mirrorRow ? FStoredHeight - 1 - sy : sy, FBits);
    }
  }
  FGatheredRows.clear();
}

void OrientBitmap(TBitmap& aBmp, int32_t aOrientation) {
  const int32_t o = ValidOrientation(aOrientation);
  const int32_t w = aBmp.Width(), h = aBmp.Height();
  if (o == 1 || w <= 0 || h <= 0) return;
  const int32_t bits = aBmp.BitsPerPixel();
  if (!OrientationSwapsSides(o)) {
    // Mirrors and the half turn work in place, a pair of rows at a time.
    std::vector<uint8_t> a(PackedRowBytes(w, bits)), b(a.size());
    const bool flipRows = o == 3 || o == 4;
    const bool flipColumns = o == 2 || o == 3;
    const auto mirrored = [&](const uint8_t* aRow, std::vector<uint8_t>& aOut) {
      if (!flipColumns) {
        std::memcpy(aOut.data(), aRow, aOut.size());
        return;
      }
      std::fill(aOut.begin(), aOut.end(), 0);
      for (int32_t x = 0; x < w; ++x) CopyPixel(aRow, w - 1 - x, aOut.data(), x, bits);
    };
    const int32_t pairs = flipRows ? h / 2 : h;
    for (int32_t y = 0; y < pairs; ++y) {
      const int32_t other = flipRows ? h - 1 - y : y;
      mirrored(aBmp.ScanLine(y), a);
      mirrored(aBmp.ScanLine(other), b);
      std::memcpy(aBmp.ScanLine(y), b.data(), b.size());
      std::memcpy(aBmp.ScanLine(other), a.data(), a.size());
    }
    if (flipRows && (h & 1)) {
      // The middle row of an odd height mirrors on its own.
      mirrored(aBmp.ScanLine(h / 2), a);
      std::memcpy(aBmp.ScanLine(h / 2), a.data(), a.size());
    }
    return;
  }
  std::vector<RGBQUAD> table(std::size_t(aBmp.ColorTableCount()));
  if (!table.empty()) aBmp.GetColorTable(0, uint32_t(table.size()), table.data());
  TBitmap upright;
  PrepareBitmap(upright, aBmp.PixelFormat(), h, w, table);
  {
    TOrientedRows rows(upright, o, w, h);
    for (int32_t y = 0; y < h; ++y) rows.Put(y, aBmp.ScanLine(y));
  }
  upright.Transparent = aBmp.Transparent;
  aBmp.TakeFrom(upright);
}

}  // namespace rvpicture
