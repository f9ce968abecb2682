#pragma once
// The raster file front end: file name in, pixels out, and back. Pictures load by extension (compared
// without regard to case) into a bitmap or a raw pixel buffer, an image and a separate alpha image
// into one buffer; bitmaps save as BMP, JPEG, PNG (with alpha for pf32bit) and GIF once a GIF class is
// registered. The program's own run-length formats ".rle" (text), ".rlex" and ".mvi" (binary) are read
// here too. Every load returns false on failure, whatever the reader raised, and leaves a bitmap it did
// not empty on purpose as it was; saves write a temporary file and rename it.
#include <cstdint>
#include <string>

#include "math2d/M2dTypeDefine.h"
#include "platform/Picture.h"
#include "raster/RastTypeDefine.h"
#include "utility/ServiceTemplate.h"

class TBitmap;

class TAbstractRastFileManager {};

class TRastFileManager;
extern TRastFileManager* RastFileManager;

class TRastFileManager : public TAbstractRastFileManager, public TService<TRastFileManager, &RastFileManager> {
  RV_SERVICE(TRastFileManager, RastFileManager)

 public:
  static constexpr const char* UnitName = "RastFileManage";

  // Largest side and pixel count the run-length readers accept.
  static constexpr int32_t MaxRleSide = 65535;

  // ---- Loading ----
  // Into aBmp by extension: ".rle", ".rlex", ".mvi" (1-bit), ".rleb" (always false), ".png" through
  // the PNG class, everything else through the picture registry. With aFreeBmpDataFirst the bitmap is
  // emptied first. True only when the file was read and the bitmap has a width; a failed load leaves
  // the bitmap as the start left it.
  bool LoadRasterFile(const std::string& fn, TBitmap* aBmp, bool aFreeBmpDataFirst);
  // A texture into a raw buffer (itRGB24, or itRGBA32 for 32-bit pictures). dib is zeroed first and
  // owned by the caller afterwards (FreeDIB).
  bool LoadRasterFile(const std::string& fn, TImageRaw& dib, bool AutoSizeInPo2);
  // An image with a separate alpha image: itRGBA32 with the alpha image's grey as alpha, or itRGB24
  // when the alpha file cannot be read. False when the image cannot be read.
  bool LoadRasterFile(const std::string& fnImg, const std::string& fnAlpha, TImageRaw& dib, bool AutoSizeInPo2);

  // ---- Saving ----
  // By extension: ".BMP", ".JPG", ".GIF", ".PNG" (any case); ".MVI" and every other extension give
  // false without writing. The folder is created when missing. Writer errors reach the caller.
  bool SaveRasterFile(const std::string& fn, TBitmap* aBmp);
  // False only for a nil bitmap (SaveGif also while no GIF class is registered); else true once written.
  bool SaveBmp(const std::string& fn, TBitmap* aBmp);
  bool SaveJpg(const std::string& fn, TBitmap* aBmp);
  bool SaveGif(const std::string& fn, TBitmap* aBmp);
  bool SavePng(const std::string& fn, TBitmap* aBmp);

  // ---- The run-length formats ----
  bool LoadRleFile(const std::string& fn, TBitmap* aBmp, bool aBmpIn8Bit, bool aFreeBmpDataFirst);
  bool LoadRleFile_RLEB(const std::string& fn, TBitmap* aBmp, bool aBmpIn8Bit, bool aFreeBmpDataFirst);
  bool LoadRleFile_RLEX(const std::string& fn, TBitmap* aBmp, bool aBmpIn8Bit, bool aFreeBmpDataFirst);
  bool LoadMviFile(const std::string& fn, TBitmap* aBmp, bool aBmpIn8Bit, bool aFreeBmpDataFirst);
  // None of them writes anything: false. SaveMviFile creates the folder first.
  bool SaveMviFile(const std::string& fn, TBitmap* aBmp);
  bool SaveRleFile_RLEB(const std::string& fn, TBitmap* aBmp);
  bool SaveRleFile_RLEX(const std::string& fn, TBitmap* aBmp);

  // The handler for the picture classes' progress: forwards Msg and PercentDone.
  void PictureProgress(TGraphic* Sender, TProgressStage Stage, uint8_t PercentDone, bool RedrawNow, const TRect& R,
                       const std::string& Msg);

  const TRunningProgressProc& OnRunningProgress() const { return FOnRunningProgress; }
  void SetOnRunningProgress(const TRunningProgressProc& aProc) { FOnRunningProgress = aProc; }

 private:
  void Progress(const std::string& aCaption, uint8_t aPercent);
  void ProgressReset() { Progress("", 0); }
  TPictureProgressEvent ProgressHandler();
  bool LoadBinaryRle(const std::string& fn, TBitmap* aBmp, bool aBmpIn8Bit, bool aFreeBmpDataFirst,
                     const std::string& aCaptionWord);
  void EnsureFolder(const std::string& fn);

  TRunningProgressProc FOnRunningProgress;
};

void RastFileManageStartup();
void RastFileManageShutdown();
