// Windows metafiles and the previews of EPS files. WMF is played by libwmf through GraphicsMagick's
// coder, EMF by our own player (EmfPlayer.cpp); an EPS file is read through the TIFF or WMF preview its binary header
// points to, as PostScript would need an interpreter we do not run on files from elsewhere.
// Tests: tests/platform/PictureMoreFormatsTest.cpp
#include <cstring>

#include "platform/Picture.h"
#include "platform/PictureSupport.h"

namespace {

constexpr const char* kWmf = "WMF";
constexpr const char* kEps = "EPS";

// A placeable metafile's key, or a standard header: type 1 (memory) or 2 (disk), 9 words long.
bool IsWmf(const rvpicture::TReader& r) {
  if (r.Has(0, 4) && r.U32(0) == 0x9AC6CDD7u) return true;
  return r.Has(0, 18) && (r.U16(0) == 1 || r.U16(0) == 2) && r.U16(2) == 9;
}

// An enhanced metafile starts with its header record (type 1) with " EMF" at byte 40.
bool IsEmf(const rvpicture::TReader& r) {
  return r.Has(0, 44) && r.U32(0) == 1 && std::memcmp(r.At(40), " EMF", 4) == 0;
}

// Walks the records up to the end-of-file record as libwmf does, so that it never meets a cut or lying file:
// each record is at least 3 words, at most the header's largest, and lies inside the data.
void CheckWmfRecords(const char* aFormat, const rvpicture::TReader& r) {
  size_t at = r.U32(0) == 0x9AC6CDD7u ? 22 : 0;
  r.Need(at, 18, "truncated header");
  // libwmf takes the header as 9 words whatever it says.
  if ((r.U16(at) != 1 && r.U16(at) != 2) || r.U16(at + 2) != 9) rvpicture::Corrupt(aFormat, "bad header");
  const uint32_t largest = r.U32(at + 12);
  at += 18;
  while (true) {
    const uint32_t words = r.U32(at);
    if (words < 3 || words > (r.Size() - at) / 2) rvpicture::Corrupt(aFormat, "record past the end of the file");
    if (words > largest) rvpicture::Corrupt(aFormat, "record larger than the header allows");
    // libwmf ends only at an end record of 3 words: it plays on past a longer one, and so do we.
    if (words == 3 && r.U16(at + 4) == 0) return;
    at += size_t(words) * 2;
  }
}

}  // namespace

void TMetafile::LoadFromBuffer(const void* aData, std::size_t aSize) {
  const rvpicture::TReader r(kWmf, aData, aSize);
  auto fresh = std::make_unique<TBitmap>();
  if (IsEmf(r)) {
    rvpicture::DecodeEmf(r.At(0), r.Size(), *fresh);
  } else {
    if (!r.Has(0, 18)) rvpicture::Corrupt(kWmf, "truncated header");
    if (!IsWmf(r)) rvpicture::Unsupported(kWmf, "not a metafile");
    CheckWmfRecords(kWmf, r);
    rvpicture::DecodeWithMagick(kWmf, "WMF", r.At(0), r.Size(), *fresh, true);
  }
  FImage = std::move(fresh);
}

void rvpicture::DecodeEps(const uint8_t* aData, size_t aSize, TBitmap& aBmp) {
  const TReader r(kEps, aData, aSize);
  if (r.Has(0, 4) && std::memcmp(r.At(0), "%!PS", 4) == 0) Unsupported(kEps, "PostScript without a preview");
  r.Need(0, 30, "truncated header");
  if (r.U32(0) != 0xC6D3D0C5u) Unsupported(kEps, "not an EPS file");
  const uint32_t wmfAt = r.U32(12), wmfLength = r.U32(16), tiffAt = r.U32(20), tiffLength = r.U32(24);
  if (tiffLength > 0) {
    r.Need(tiffAt, tiffLength, "TIFF preview past the end of the file");
    const uint8_t* t = r.At(tiffAt);
    if (tiffLength < 8 || !((t[0] == 'I' && t[1] == 'I') || (t[0] == 'M' && t[1] == 'M')))
      Corrupt(kEps, "TIFF preview is not a TIFF file");
    DecodeTiff(r.At(tiffAt), tiffLength, aBmp);
    return;
  }
  if (wmfLength > 0) {
    r.Need(wmfAt, wmfLength, "WMF preview past the end of the file");
    const TReader wmf(kEps, r.At(wmfAt), wmfLength);
    if (!IsWmf(wmf)) Corrupt(kEps, "WMF preview is not a metafile");
    CheckWmfRecords(kEps, wmf);
    DecodeWithMagick(kEps, "WMF", r.At(wmfAt), wmfLength, aBmp, true);
    return;
  }
  Unsupported(kEps, "PostScript without a preview");
}

void TEpsImage::LoadFromBuffer(const void* aData, std::size_t aSize) {
  auto fresh = std::make_unique<TBitmap>();
  rvpicture::DecodeEps(static_cast<const uint8_t*>(aData), aData ? aSize : 0, *fresh);
  FImage = std::move(fresh);
}
