#pragma once
// The clipboard as library code sees it: named formats get numbers, and data goes in and out as bytes
// by format. The program installs the system's clipboard (named formats travel as MIME types there);
// until then, and in every test, an in-memory clipboard holds the data. Picture classes register the
// clipboard formats they read, as they register file extensions.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Picture.h"

// The system's bitmap format; its data is a whole BMP file.
constexpr uint16_t CF_BITMAP = 2;

// The number of the named format: the same for every call with that name (compared without regard to
// ASCII case), counted from 0xC000 as the system counts them. 0 for an empty name.
uint16_t RegisterClipboardFormat(const std::string& aName);
// The name a format was registered with; empty for any other number.
std::string GetClipboardFormatName(uint16_t aFormat);

class TClipboard {
 public:
  virtual ~TClipboard() = default;
  // A series of calls between Open and Close sees one clipboard; the calls nest.
  virtual void Open() = 0;
  virtual void Close() = 0;
  // Empties the clipboard of every format.
  virtual void Clear() = 0;
  virtual bool HasFormat(uint16_t aFormat) = 0;
  // The data of the format; false (aData untouched) when the clipboard holds none.
  virtual bool GetAsHandle(uint16_t aFormat, std::vector<uint8_t>& aData) = 0;
  // Replaces the data of the format; the other formats stay.
  virtual void SetAsHandle(uint16_t aFormat, const std::vector<uint8_t>& aData) = 0;
};

class TMemoryClipboard : public TClipboard {
 public:
  void Open() override { ++FOpenCount; }
  void Close() override {
    if (FOpenCount > 0) --FOpenCount;
  }
  void Clear() override { FData.clear(); }
  bool HasFormat(uint16_t aFormat) override { return FData.count(aFormat) != 0; }
  bool GetAsHandle(uint16_t aFormat, std::vector<uint8_t>& aData) override;
  void SetAsHandle(uint16_t aFormat, const std::vector<uint8_t>& aData) override { FData[aFormat] = aData; }
  int32_t OpenCount() const { return FOpenCount; }

 private:
  std::map<uint16_t, std::vector<uint8_t>> FData;
  int32_t FOpenCount = 0;
};

// The installed clipboard; the in-memory one when none is installed.
TClipboard& Clipboard();
// Installs aClipboard (not owned; nullptr restores the in-memory one) and returns the one before.
TClipboard* SetClipboard(TClipboard* aClipboard);

// Opens the clipboard for its lifetime, also when an exception leaves the scope.
class TClipboardOpener {
 public:
  explicit TClipboardOpener(TClipboard& aClipboard) : FClipboard(aClipboard) { FClipboard.Open(); }
  ~TClipboardOpener() { FClipboard.Close(); }
  TClipboardOpener(const TClipboardOpener&) = delete;
  TClipboardOpener& operator=(const TClipboardOpener&) = delete;

 private:
  TClipboard& FClipboard;
};

// Makes a graphic from the data of a clipboard format; raises EInvalidGraphic for data it cannot read.
using TClipboardGraphicReader = std::function<std::unique_ptr<TGraphic>(const std::vector<uint8_t>& aData)>;

// The picture registry's clipboard side. CF_BITMAP is registered from the start (read as BMP); a later
// registration of a format replaces the earlier one.
void RegisterClipboardGraphic(uint16_t aFormat, TClipboardGraphicReader aReader);
void UnregisterClipboardGraphic(uint16_t aFormat);
bool SupportsClipboardFormat(uint16_t aFormat);
// The clipboard's picture, read from the most recently registered format it holds; nullptr when it
// holds none of them. Reader errors pass on.
std::unique_ptr<TGraphic> GraphicFromClipboard(TClipboard& aClipboard);
