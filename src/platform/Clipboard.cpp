// Clipboard format names, the in-memory clipboard and the clipboard side of the picture registry.
// Tests: tests/rasterio/QelGifImageGraphicTest.cpp
#include "platform/Clipboard.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "platform/SysUtils.h"

namespace {

// Numbers run from here to 0xFFFF, which leaves room for 16384 names.
constexpr uint32_t kFirstNamedFormat = 0xC000;

struct TFormatNames {
  std::mutex Lock;
  std::vector<std::string> Names;  // format kFirstNamedFormat + i
};

// The table is built on the first call, so a static initialiser in another source file can
// register a name whatever the initialisation order.
TFormatNames& FormatNames() {
  static TFormatNames names;
  return names;
}

TClipboard*& InstalledClipboard() {
  static TClipboard* installed = nullptr;
  return installed;
}

struct TClipboardGraphics {
  // Registering CF_BITMAP here puts it first in the list, and so last in the backwards search of
  // GraphicFromClipboard.
  TClipboardGraphics() {
    Readers.emplace_back(CF_BITMAP, [](const std::vector<uint8_t>& aData) {
      auto bmp = std::make_unique<TBmpGraphic>();
      bmp->LoadFromBuffer(aData.data(), aData.size());
      return std::unique_ptr<TGraphic>(std::move(bmp));
    });
  }
  std::mutex Lock;
  std::vector<std::pair<uint16_t, TClipboardGraphicReader>> Readers;  // registration order
};

TClipboardGraphics& ClipboardGraphics() {
  static TClipboardGraphics graphics;
  return graphics;
}

}  // namespace

uint16_t RegisterClipboardFormat(const std::string& aName) {
  if (aName.empty()) return 0;
  TFormatNames& f = FormatNames();
  // Held over both the search and the append; otherwise two threads could give the same new name
  // two numbers.
  const std::lock_guard<std::mutex> lock(f.Lock);
  for (size_t i = 0; i < f.Names.size(); ++i)
    if (SameText(f.Names[i], aName)) return uint16_t(kFirstNamedFormat + i);
  // The numbers end where a Word does.
  if (kFirstNamedFormat + f.Names.size() > 0xFFFF) return 0;
  // Names are only ever appended, since a name's position is its number: moving or removing one
  // would change numbers already handed out.
  f.Names.push_back(aName);
  return uint16_t(kFirstNamedFormat + f.Names.size() - 1);
}

std::string GetClipboardFormatName(uint16_t aFormat) {
  TFormatNames& f = FormatNames();
  const std::lock_guard<std::mutex> lock(f.Lock);
  if (aFormat < kFirstNamedFormat || aFormat - kFirstNamedFormat >= f.Names.size()) return {};
  // The string is copied while the lock is held, because a later registration may reallocate the
  // vector.
  return f.Names[aFormat - kFirstNamedFormat];
}

bool TMemoryClipboard::GetAsHandle(uint16_t aFormat, std::vector<uint8_t>& aData) {
  const auto it = FData.find(aFormat);
  if (it == FData.end()) return false;
  aData = it->second;
  return true;
}

TClipboard& Clipboard() {
  static TMemoryClipboard memory;
  TClipboard* installed = InstalledClipboard();
  return installed ? *installed : memory;
}

TClipboard* SetClipboard(TClipboard* aClipboard) {
  TClipboard* previous = InstalledClipboard();
  InstalledClipboard() = aClipboard;
  return previous;
}

void RegisterClipboardGraphic(uint16_t aFormat, TClipboardGraphicReader aReader) {
  TClipboardGraphics& g = ClipboardGraphics();
  const std::lock_guard<std::mutex> lock(g.Lock);
  // Erasing and appending also moves the format to the end, so registering CF_BITMAP again makes
  // it the first one tried.
  std::erase_if(g.Readers, [aFormat](const auto& r) { return r.first == aFormat; });
  g.Readers.emplace_back(aFormat, std::move(aReader));
}

void UnregisterClipboardGraphic(uint16_t aFormat) {
  TClipboardGraphics& g = ClipboardGraphics();
  const std::lock_guard<std::mutex> lock(g.Lock);
  std::erase_if(g.Readers, [aFormat](const auto& r) { return r.first == aFormat; });
}

bool SupportsClipboardFormat(uint16_t aFormat) {
  TClipboardGraphics& g = ClipboardGraphics();
  const std::lock_guard<std::mutex> lock(g.Lock);
  return std::any_of(g.Readers.begin(), g.Readers.end(), [aFormat](const auto& r) { return r.first == aFormat; });
}

std::unique_ptr<TGraphic> GraphicFromClipboard(TClipboard& aClipboard) {
  // Readers run on a copy of the list, outside the lock: the mutex is not recursive, so a reader
  // that registered a format under it would deadlock.
  std::vector<std::pair<uint16_t, TClipboardGraphicReader>> readers;
  {
    TClipboardGraphics& g = ClipboardGraphics();
    const std::lock_guard<std::mutex> lock(g.Lock);
    readers = g.Readers;
  }
  // Spans the whole loop, so that every format is asked of the same clipboard contents.
  const TClipboardOpener open(aClipboard);
  for (auto it = readers.rbegin(); it != readers.rend(); ++it) {
    std::vector<uint8_t> data;
    // The first format with data decides: if its reader throws or returns null, older
    // registrations are not tried.
    if (aClipboard.GetAsHandle(it->first, data)) return it->second(data);
  }
  return nullptr;
}
