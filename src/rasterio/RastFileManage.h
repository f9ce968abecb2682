#pragma once
// The raster file front end: file name in, pixels out, and back. Pictures load by extension (compared
// without regard to case) into a bitmap or a raw pixel buffer, an image and a separate alpha image
// into one buffer; bitmaps save as BMP, JPEG, PNG (with alpha for pf32bit) and GIF once a GIF class is
// registered. The program's own run-length formats ".rle" (text), ".rlex" and ".mvi" (binary) are read
// here too. Every load returns false on failure, whatever the reader raised, and leaves a bitmap it did
// not empty on purpose as it was; saves write a temporary file and rename it.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "math2d/M2dTypeDefine.h"
#include "platform/Errors.h"
#include "platform/Picture.h"
#include "raster/RastManage.h"
#include "raster/RastTypeDefine.h"
#include "utility/ServiceTemplate.h"

class TBitmap;
class TList;

// What stopped a picture save, for a window that words it in its own language.
enum class TPictureSaveFault : uint8_t {
  None,
  NoPicture,    // no bitmap was given
  NoExtension,  // the name has no extension to tell the format
  NoFormat,     // no format is written for Extension
  NoWriter,     // the Extension writer is not available
  File,         // the system would not create, write or rename the file: File says what and why
  TooLarge,     // the picture's sides pass MaxSide, the most the Extension format holds
  NoMemory,     // memory ran out
  Other,        // the Extension writer stopped on another error (Text)
};

struct TPictureSaveFailure {
  TPictureSaveFault Fault = TPictureSaveFault::None;
  std::string Extension;  // upper case, without the dot: "JPG"
  TFileFailure File;
  int32_t MaxSide = 0;
  std::string Text;  // the library's own English reason, as LastError
};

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
  // Why the last bitmap load above or the last SaveRasterFile failed, as the reader or writer said it
  // ("Corrupt PNG file: ...", the system's reason for a file it would not write), in words that follow
  // "File [name] not Saved: "; empty after one that worked or a reader that gave no words.
  const std::string& LastError() const { return FLastError; }
  // What the last SaveRasterFile's failure was, LastError's text with it.
  const TPictureSaveFailure& LastSaveFailure() const { return FLastSaveFailure; }
  struct TReadableFormat {
    std::string Extension;  // lower case, with the dot
    std::string Description;
  };
  // Every extension the bitmap load reads, from the same tables it dispatches by: the picture
  // registry's formats, then the program's own run-length files.
  std::vector<TReadableFormat> ReadableFormats() const;
  struct TSaveDialogFormat {
    std::string Extension;  // lower case, with the dot
    std::string Caption;    // "Windows Bitmap(*.bmp)"
  };
  // The formats the picture save dialog offers, in its order, from the table SaveRasterFile dispatches by.
  std::vector<TSaveDialogFormat> SaveDialogFormats() const;

  // Whether SaveRasterFile writes a picture for the extension aExt (with the dot, any case).
  bool Writes(const std::string& aExt) const;

  // ---- Saving ----
  // By extension: ".BMP", ".JPG" (or ".JPEG"), ".GIF", ".PNG" (any case); ".MVI" and every other
  // extension give false without writing. The folder is created when missing. Writer errors reach the
  // caller; either way LastError says why.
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

  // ---- Image-effect and bitmap-list files (RastFileManageEffect.cpp) ----
  // Text files, fields separated by ",": five "//" comment lines, "ieName", an optional "ieThumb" with the
  // thumbnail BMP's path in double quotes, "ieIPNum" and one "ieIP" line per operation (name, mode, states,
  // channels, the six parameters as integers of whatever kind they hold, then "FB" and the nine weights
  // of a filter box, or the sub-mode). A list file wraps each effect in "IES" .. "IEE".
  // Savers: false without operations (nothing written); the text goes through a temporary file; the
  // single effect keeps only operations with ssSel unless aOutputUnUsed. Thumbnails are saved beside fn
  // (the list numbers them: "<fn>_<n>.bmp").
  bool SaveFile_TImageEffect(const std::string& fn, const TImageEffect& aImgEffect, bool aOutputUnUsed);
  bool SaveFile_TImageEffectList(const std::string& fn, const TImageEffectList* aImgEffectLst);
  // Readers: false for a missing or unreadable file (or a nil list), and then the caller's effect or list
  // is as it was; on success the effect is replaced, or the effects closed by "IEE" are appended. Keys in
  // any letter case; a line whose mode, sub-mode or numbers are out of range or not whole numbers is
  // skipped, and the operation count of "ieIPNum" is not trusted (the array grows as lines are read).
  bool LoadFile_TImageEffect(const std::string& fn, TImageEffect& aImgEffect);
  bool LoadFile_TImageEffectList(const std::string& fn, TImageEffectList* aImgEffectLst);
  // The 316-byte header of a bitmap list (header size, 1, the count): written, yet false, as no bitmap
  // data is stored; false for a nil or empty list.
  bool SaveFile_TRastBitmapList(const std::string& fn, const TList* aRasBmpLst);
  // True when a whole header could be read; the list is not changed.
  bool LoadFile_TRastBitmapList(const std::string& fn, const TList* aRasBmpLst);
  // Effect text files larger than this are refused unread.
  static constexpr int64_t MaxEffectFileBytes = int64_t(16) << 20;

  // The handler for the picture classes' progress: forwards Msg and PercentDone.
  void PictureProgress(TGraphic* Sender, TProgressStage Stage, uint8_t PercentDone, bool RedrawNow, const TRect& R,
                       const std::string& Msg);

  const TRunningProgressProc& OnRunningProgress() const { return FOnRunningProgress; }
  void SetOnRunningProgress(const TRunningProgressProc& aProc) { FOnRunningProgress = aProc; }

 private:
  // A row of the table loads and saves dispatch through (RastFileManage.cpp).
  struct TFileFormat;
  static std::span<const TFileFormat> FileFormats();
  static const TFileFormat* FileFormatOf(const std::string& aExt);
  bool LoadPngFile(const std::string& fn, TBitmap* aBmp, bool aBmpIn8Bit, bool aFreeBmpDataFirst);
  void Progress(const std::string& aCaption, uint8_t aPercent);
  void ProgressReset() { Progress("", 0); }
  TPictureProgressEvent ProgressHandler();
  bool LoadBinaryRle(const std::string& fn, TBitmap* aBmp, bool aBmpIn8Bit, bool aFreeBmpDataFirst,
                     const std::string& aCaptionWord);
  void EnsureFolder(const std::string& fn);

  void NoteSaveFailure(TPictureSaveFault aFault, const std::string& aExtension, const std::string& aText);

  TRunningProgressProc FOnRunningProgress;
  std::string FLastError;
  TPictureSaveFailure FLastSaveFailure;
};

// The one way a failed picture save is worded: writes aBmp as fn through SaveRasterFile and never
// raises; false with why in aReason, the writer's own reason (the system's for a file it would not
// write, no writer for the extension only when there is none, a writer that could not start), in
// words that follow "File [name] not Saved: ". The export and the texture service say it so.
bool WritePictureFile(const std::string& fn, TBitmap* aBmp, std::string& aReason);
// The same with what failed beside the reason (aFailure.Text), for a window that words it itself.
bool WritePictureFile(const std::string& fn, TBitmap* aBmp, TPictureSaveFailure& aFailure);

void RastFileManageStartup();
void RastFileManageShutdown();
