#include "modelio/OpglModelOpenCost.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/SysUtils.h"

namespace {

// An open costs the read (the file's lists, the model it hands over, its normals) and, once the model
// shows, the drawing: its buffers and, from 250,000 faces on, the helper contexts that share the view's
// big passes. Each form's cost is a part per file byte and a fixed part that comes with the helpers,
// fitted through what the program took opening the bench's files of two sizes beside the demo scene:
// the larger of how far VmPeak and VmHWM rose above VmSize and VmRSS before the open, in MB
// (bench/open-memory.sh FILE..., 1280 x 1024 screen, 8 processors, Mesa llvmpipe):
//
//   file (made by)                              file MB   VmPeak   VmHWM   fitted
//   500,000-facet binary STL (make-big-stl.py)    23.8     233.8    282.7    283.5
//   2,101,250-facet binary STL                   100.2     550.8    626.8    627.9
//   500,000-vertex OBJ (make-big-obj.py)          30.1     215.6    252.4    252.9
//   2,000,000-vertex OBJ                         127.1     465.2    498.8    500.2
//   518,400-triangle 3DS (make-big-3ds.py)         7.0     121.0    110.4    121.7
//   2,008,800-triangle 3DS                        26.9     171.9    164.3    172.7
//
// ASCII STL keeps the read's own figure (bench_model_file_load's rss-mb over the file's size on a
// 368 MB file: 1.38) with binary STL's fixed part. Other formats take the largest of both parts.
struct TOpenCost {
  const char* Ext;
  bool Binary;         // STL's two forms differ
  double PerFileByte;  // bytes of memory per byte of the file
  double FixedMb;      // the drawing's helpers, from kHelperFaces faces on
  double FaceBytes;    // of the file, a face (an ASCII STL facet is about 250 bytes, an OBJ quad two faces)
};
constexpr TOpenCost kOpenCosts[] = {{".STL", true, 4.51, 176, 50},
                                    {".STL", false, 1.4, 176, 250},
                                    {".OBJ", false, 2.55, 176, 33},
                                    {".3DS", true, 2.55, 104, 14}};
constexpr TOpenCost kMostCost = {"", false, 4.51, 176, 14};
constexpr double kHelperFaces = 250000;

// A binary STL is exactly as long as the facet count in its header says.
bool IsBinaryStl(const std::string& aFileName, uint64_t aBytes) {
  std::ifstream in(aFileName, std::ios::binary);
  unsigned char head[84];
  if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
  const uint64_t count = head[80] | head[81] << 8 | head[82] << 16 | static_cast<uint64_t>(head[83]) << 24;
  return aBytes == 84 + 50 * count;
}

}  // namespace

uint64_t ModelOpenBytes(const std::string& aExt, bool aBinaryStl, uint64_t aFileBytes) {
  const std::string ext = UpperCase(aExt);
  const TOpenCost* cost = &kMostCost;
  for (const TOpenCost& c : kOpenCosts)
    if (ext == c.Ext && (ext != ".STL" || aBinaryStl == c.Binary)) cost = &c;
  constexpr double kMb = 1024.0 * 1024.0;
  const double fileBytes = static_cast<double>(aFileBytes);
  const double fixed = fileBytes >= kHelperFaces * cost->FaceBytes ? cost->FixedMb * kMb : 0;
  return static_cast<uint64_t>(std::ceil(fileBytes * cost->PerFileByte + fixed));
}

uint64_t ModelOpenBytes(const std::string& aFileName) {
  std::error_code ec;
  const uintmax_t bytes = std::filesystem::file_size(aFileName, ec);
  if (ec) return 0;
  const std::string ext = UpperCase(ExtractFileExt(aFileName));
  return ModelOpenBytes(ext, ext == ".STL" && IsBinaryStl(aFileName, bytes), bytes);
}
