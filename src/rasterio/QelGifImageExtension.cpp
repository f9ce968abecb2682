// GIF extension blocks: the registries that pick a class for a block being read, graphic control,
// plain text, comment and application extensions (looping, and unknown ones kept as raw blocks).
// Tests: tests/rasterio/QelGifCodecTest.cpp tests/rasterio/QelGifCodecFilesTest.cpp
#include <cstring>

#include "rasterio/QelGifImage.h"

namespace {

// Reads the data sub-blocks up to the terminator (or the end of the stream) into Blocks.
void LoadBlocks(TStream& Stream, TGIFBlocks& Blocks) {
  // Loading into an extension that already has blocks replaces them.
  Blocks.clear();
  uint8_t size = 0;
  // A stream that ends without a terminator is accepted at this point, and the blocks read so far
  // are kept.
  while (Stream.Read(&size, 1) == 1 && size != 0) {
    auto block = std::make_unique<TGIFBlock>(size);
    block->LoadFromStream(Stream);
    Blocks.push_back(std::move(block));
  }
}

void SaveBlocks(TStream& Stream, const TGIFBlocks& Blocks) {
  for (const auto& block : Blocks) block->SaveToStream(Stream);
  // The zero byte ends the list for a reader, so a block of size 0 inside Blocks would cut it
  // short; LoadBlocks creates none.
  WriteByteToStream(Stream, 0);
}

// Both registries stay empty pointers until an accessor below first needs them, and
// FreeExtensionRegistries returns them to that state.
std::unique_ptr<TExtensionList> gExtensionRegistry;
std::unique_ptr<TAppExtensionList> gAppExtensionRegistry;

}  // namespace

// ---- Registries ----

TGIFApplicationRec MakeApplicationRec(const std::string& IdentAndAuth) {
  TGIFApplicationRec rec;
  for (size_t i = 0; i < 11 && i < IdentAndAuth.size(); ++i)
    (i < 8 ? rec.Identifier[i] : rec.Authentication[i - 8]) = uint8_t(IdentAndAuth[i]);
  return rec;
}

// The labels are those of the GIF89a format. 0xFF covers all application extensions, so its class
// is a starting point that FindExtension refines by the application's identifier.
TExtensionList::TExtensionList() {
  Add(0x01, GIFExtensionClass<TGIFTextExtension>());
  Add(0xF9, GIFExtensionClass<TGIFGraphicControlExtension>());
  Add(0xFE, GIFExtensionClass<TGIFCommentExtension>());
  Add(0xFF, GIFExtensionClass<TGIFUnknownAppExtension>());
}

// Searches from the end, so a later entry overrides an earlier one with the same label. Null means
// the label is not registered.
TGIFExtensionClass TExtensionList::FindExt(uint8_t eLabel) const {
  for (auto it = FEntries.rbegin(); it != FEntries.rend(); ++it)
    if (it->ExtLabel == eLabel) return it->ExtClass;
  return nullptr;
}

// Drops all entries of the class under whatever label, which can bring an overridden entry for the
// same label back into use.
void TExtensionList::Remove(TGIFExtensionClass eClass) {
  std::erase_if(FEntries, [eClass](const TEntry& e) { return e.ExtClass == eClass; });
}

// Both identifiers carry the same looping data and share one class, so removing that class from
// the list drops both.
TAppExtensionList::TAppExtensionList() {
  Add(MakeApplicationRec("NETSCAPE2.0"), GIFExtensionClass<TGIFAppExtNSLoop>());
  Add(MakeApplicationRec("ANIMEXTS1.0"), GIFExtensionClass<TGIFAppExtNSLoop>());
}

TGIFExtensionClass TAppExtensionList::FindExt(const TGIFApplicationRec& eIdent) const {
  for (auto it = FEntries.rbegin(); it != FEntries.rend(); ++it)
    if (it->Ident == eIdent) return it->ExtClass;
  return nullptr;
}

void TAppExtensionList::Remove(TGIFExtensionClass eClass) {
  std::erase_if(FEntries, [eClass](const TEntry& e) { return e.ExtClass == eClass; });
}

TExtensionList& ExtensionRegistry() {
  if (!gExtensionRegistry) gExtensionRegistry = std::make_unique<TExtensionList>();
  return *gExtensionRegistry;
}

TAppExtensionList& AppExtensionRegistry() {
  if (!gAppExtensionRegistry) gAppExtensionRegistry = std::make_unique<TAppExtensionList>();
  return *gAppExtensionRegistry;
}

// References obtained from the accessors are dead after this. The next access builds a new
// registry with the built-in classes only, so extensions registered by the program must be
// registered again.
void FreeExtensionRegistries() {
  gExtensionRegistry.reset();
  gAppExtensionRegistry.reset();
}

// ---- TGIFExtension ----

TGIFExtension::TGIFExtension(TGIFFrame* AFrame) : TGIFItem(AFrame ? AFrame->Image() : nullptr), FFrame(AFrame) {
  if (FFrame) FFrame->Extensions().Add(this);
}

TGIFExtension::~TGIFExtension() {
  if (FFrame) FFrame->Extensions().Remove(this);
}

// Writes the introducer and the label. Derived classes call it first and then add their own data.
void TGIFExtension::SaveToStream(TStream& Stream) {
  const uint8_t header[2] = {0x21, ExtensionType()};
  Stream.WriteBuffer(header, 2);
}

void TGIFExtension::LoadFromStream(TStream& Stream) { ReadExtensionHeader(Stream); }

// Expects the stream at the introducer, not at the label. The label must be that of this class, so
// the right class has to be chosen before loading.
void TGIFExtension::ReadExtensionHeader(TStream& Stream) {
  uint8_t header[2];
  ReadExact(Stream, header, 2);
  if (header[0] != 0x21) RaiseGIFError("Invalid extension introducer");
  if (header[1] != ExtensionType()) RaiseGIFError("Internal error: Extension Instance does not match Extension Label");
}

void TGIFExtension::Assign(TGIFExtension& Source) {
  if (&Source != this) CopyThroughStream(Source, *this);
}

void TGIFExtension::RegisterExtension(uint8_t eLabel, TGIFExtensionClass eClass) {
  ExtensionRegistry().Add(eLabel, eClass);
}

// Looks ahead to pick the class for the next block and puts the stream back where it was. The
// stream must stand on the label, just past the introducer, whereas LoadFromStream starts at the
// introducer.
TGIFExtensionClass TGIFExtension::FindExtension(TStream& Stream) {
  const int64_t start = Stream.Position();
  uint8_t label = 0;
  if (Stream.Read(&label, 1) != 1) return nullptr;
  TGIFExtensionClass found = ExtensionRegistry().FindExt(label);
  // Each class may name a more specific one until one returns itself. Label 0xFF gives
  // TGIFUnknownAppExtension, which reads the identifier "NETSCAPE2.0" and answers
  // TGIFAppExtNSLoop. Null from any step ends the search with no class.
  while (found) {
    const TGIFExtensionClass sub = found->FindSubExtension(found, Stream);
    if (sub == found) break;
    found = sub;
  }
  Stream.SetPosition(start);
  return found;
}

// ---- TGIFGraphicControlExtension ----

TGIFGraphicControlExtension::TGIFGraphicControlExtension(TGIFFrame* AFrame) : TGIFExtension(AFrame) {
  if (!FFrame) return;
  // The first block stays the one the frame uses. Later ones remain in the extension list but do
  // not affect the frame.
  if (FFrame->FGCE)
    ReportWarning(gsWarning, "Frame contains multiple Graphic Control Extension blocks");
  else
    FFrame->FGCE = this;
}

TGIFGraphicControlExtension::~TGIFGraphicControlExtension() {
  // The frame must not keep a pointer to a destroyed block. No other block in its list takes the
  // place.
  if (FFrame && FFrame->FGCE == this) FFrame->FGCE = nullptr;
}

void TGIFGraphicControlExtension::SaveToStream(TStream& Stream) {
  TGIFExtension::SaveToStream(Stream);
  // The block is always 4 bytes and a terminator, whatever a damaged file had there: written as
  // read, another size or terminator would turn the blocks after it into this one's data.
  const TGIFGCERec& g = FGCExtension;
  // The delay is stored low byte first: 300 is written as 44, 1.
  const uint8_t bytes[6] = {4, g.PackedFields, uint8_t(g.DelayTime), uint8_t(g.DelayTime >> 8), g.TransparentColorIndex,
                            0};
  Stream.WriteBuffer(bytes, 6);
}

void TGIFGraphicControlExtension::LoadFromStream(TStream& Stream) {
  ReadExtensionHeader(Stream);
  // Zeroed first, so a block cut short by the end of the stream gets 0 in the fields it lacks and
  // only a warning.
  uint8_t bytes[6] = {};
  if (Stream.Read(bytes, 6) != 6) ReportWarning(gsWarning, "Premature end of data");
  FGCExtension = TGIFGCERec{bytes[0], bytes[1], uint16_t(bytes[2] | bytes[3] << 8), bytes[4], bytes[5]};
}

void TGIFGraphicControlExtension::SetTransparent(bool Value) {
  if (Value) {
    FGCExtension.PackedFields |= 1;
    // The index may have been stored while it was not checked, or the table may have changed
    // since, so it is checked again when it starts to matter.
    SetTransparentColorIndex(FGCExtension.TransparentColorIndex);
  } else {
    FGCExtension.PackedFields &= uint8_t(~1u);
  }
}

// Keeps the index inside the table in use. With 4 entries, 4 adds one entry and is accepted, while
// 9 is replaced by 0 with a warning. An empty table accepts any value, since there is nothing yet
// to check against.
void TGIFGraphicControlExtension::SetTransparentColorIndex(uint8_t Value) {
  if (FFrame) {
    TGIFColorMap& map = FFrame->ActiveColorMap();
    const int32_t count = map.Count();
    if (count > 0 && Value >= count) {
      if (Value == count && count < 256) {
        map.Add(TransparentEntryColor);
        ReportWarning(gsWarning, "Invalid color index - color map expanded");
      } else {
        ReportWarning(gsWarning, "Invalid color index");
        Value = 0;
      }
    }
  }
  FGCExtension.TransparentColorIndex = Value;
}

TColor TGIFGraphicControlExtension::TransparentColor() {
  if (!FFrame) RaiseGIFError("Color table is empty");
  return FFrame->ActiveColorMap().GetColor(FGCExtension.TransparentColorIndex);
}

void TGIFGraphicControlExtension::SetTransparentColor(TColor Color) {
  // AddUnique may enlarge the table in use, which can be the picture's global one. The
  // transparency flag is not touched, so SetTransparent is still needed.
  if (FFrame) FGCExtension.TransparentColorIndex = uint8_t(FFrame->ActiveColorMap().AddUnique(Color));
}

void TGIFGraphicControlExtension::SetUserInput(bool Value) {
  FGCExtension.PackedFields = uint8_t(Value ? FGCExtension.PackedFields | 2 : FGCExtension.PackedFields & ~2u);
}

void TGIFGraphicControlExtension::SetDisposal(TDisposalMethod Value) {
  // Disposal takes bits 2 to 4 of the packed byte: 0xE3 clears them and keeps the rest. A value of
  // 2 becomes 8 there.
  FGCExtension.PackedFields = uint8_t((FGCExtension.PackedFields & 0xE3) | ((Value << 2) & 0x1C));
}

// ---- TGIFTextExtension ----

TGIFTextExtension::TGIFTextExtension(TGIFFrame* ASubImage)
    : TGIFExtension(ASubImage), FText(std::make_unique<TStringList>()) {}

TGIFTextExtension::~TGIFTextExtension() = default;

void TGIFTextExtension::SaveToStream(TStream& Stream) {
  TGIFExtension::SaveToStream(Stream);
  const TGIFPlainTextExtensionRec& t = FPlainTextExtension;
  // Sixteen-bit fields go low byte first. They are written byte by byte, so neither struct padding
  // nor the machine's byte order reaches the file.
  const uint8_t bytes[13] = {
      t.BlockSize,      uint8_t(t.Left),       uint8_t(t.Left >> 8), uint8_t(t.Top),         uint8_t(t.Top >> 8),
      uint8_t(t.Width), uint8_t(t.Width >> 8), uint8_t(t.Height),    uint8_t(t.Height >> 8), t.CellWidth,
      t.CellHeight,     t.TextFGColorIndex,    t.TextBGColorIndex};
  Stream.WriteBuffer(bytes, 13);
  WriteSubBlockStrings(Stream, *FText);
}

void TGIFTextExtension::LoadFromStream(TStream& Stream) {
  ReadExtensionHeader(Stream);
  uint8_t b[13];
  // The first of the 13 bytes is the block size and the other 12 are the fields. The text follows
  // in sub-blocks of its own.
  ReadExact(Stream, b, 13);
  FPlainTextExtension = TGIFPlainTextExtensionRec{b[0],
                                                  uint16_t(b[1] | b[2] << 8),
                                                  uint16_t(b[3] | b[4] << 8),
                                                  uint16_t(b[5] | b[6] << 8),
                                                  uint16_t(b[7] | b[8] << 8),
                                                  b[9],
                                                  b[10],
                                                  b[11],
                                                  b[12]};
  ReadSubBlockStrings(Stream, *FText);
}

TColor TGIFTextExtension::ForegroundColor() {
  if (!FFrame) RaiseGIFError("Color table is empty");
  return FFrame->ColorMap().GetColor(FPlainTextExtension.TextFGColorIndex);
}

TColor TGIFTextExtension::BackgroundColor() {
  if (!FFrame) RaiseGIFError("Color table is empty");
  return FFrame->ActiveColorMap().GetColor(FPlainTextExtension.TextBGColorIndex);
}

void TGIFTextExtension::SetText(const TStringList& Value) { FText->Assign(Value); }

// ---- TGIFCommentExtension ----

TGIFCommentExtension::TGIFCommentExtension(TGIFFrame* AFrame)
    : TGIFExtension(AFrame), FText(std::make_unique<TStringList>()) {}

TGIFCommentExtension::~TGIFCommentExtension() = default;

void TGIFCommentExtension::SaveToStream(TStream& Stream) {
  TGIFExtension::SaveToStream(Stream);
  WriteSubBlockStrings(Stream, *FText);
}

void TGIFCommentExtension::LoadFromStream(TStream& Stream) {
  ReadExtensionHeader(Stream);
  ReadSubBlockStrings(Stream, *FText);
}

// ---- TGIFApplicationExtension ----

namespace {

std::string PaddedText(const uint8_t* Field, size_t Size) {
  // A full field has no terminating zero, so the length is bounded by Size. Padding spaces are not
  // zeros and stay in the result.
  const size_t n = strnlen(reinterpret_cast<const char*>(Field), Size);
  return std::string(reinterpret_cast<const char*>(Field), n);
}

template <size_t N>
void CopyPaddedText(std::array<uint8_t, N>& Field, const std::string& Value) {
  // Pads with spaces: "ABC" in an 8-byte field is followed by five of them. Longer text is cut to
  // the field, and a zero character ends the copy.
  Field.fill(0x20);
  for (size_t i = 0; i < N && i < Value.size() && Value[i] != 0; ++i) Field[i] = uint8_t(Value[i]);
}

}  // namespace

std::string TGIFApplicationExtension::Identifier() const { return PaddedText(FIdent.Identifier.data(), 8); }
std::string TGIFApplicationExtension::Authentication() const { return PaddedText(FIdent.Authentication.data(), 3); }
void TGIFApplicationExtension::SetIdentifier(const std::string& Value) { CopyPaddedText(FIdent.Identifier, Value); }
void TGIFApplicationExtension::SetAuthentication(const std::string& Value) {
  CopyPaddedText(FIdent.Authentication, Value);
}

// Writes the fixed head: the size 11, then 8 bytes of identifier and 3 of authentication. SaveData
// of the derived class must add the sub-blocks and the terminator.
void TGIFApplicationExtension::SaveToStream(TStream& Stream) {
  TGIFExtension::SaveToStream(Stream);
  uint8_t bytes[12] = {11};
  std::memcpy(bytes + 1, FIdent.Identifier.data(), 8);
  std::memcpy(bytes + 9, FIdent.Authentication.data(), 3);
  Stream.WriteBuffer(bytes, 12);
  SaveData(Stream);
}

void TGIFApplicationExtension::LoadFromStream(TStream& Stream) {
  ReadExtensionHeader(Stream);
  uint8_t size = 0;
  ReadExact(Stream, &size, 1);
  // Sizes of 10 and above are accepted, because some files declare a size other than 11.
  if (size < 10) RaiseGIFError("Unsupported Application Extension block size");
  uint8_t ident[11];
  ReadExact(Stream, ident, 11);
  if (size == 10)
    Stream.Seek(-1, soCurrent);  // the 11th byte belongs to the data
  else if (size > 11)
    Stream.Seek(size - 11, soCurrent);
  std::memcpy(FIdent.Identifier.data(), ident, 8);
  std::memcpy(FIdent.Authentication.data(), ident + 8, 3);
  LoadData(Stream);
}

void TGIFApplicationExtension::RegisterExtension(const TGIFApplicationRec& eIdent, TGIFExtensionClass eClass) {
  AppExtensionRegistry().Add(eIdent, eClass);
}

// Starts at the size byte after the label and looks the identifier up in the application registry.
// An identifier that is not registered gives the class that keeps raw blocks. The stream is left
// advanced when a class is found by identifier, as FindExtension restores it.
TGIFExtensionClass TGIFApplicationExtension::FindSubExtension(TGIFExtensionClass Self, TStream& Stream) {
  const int64_t start = Stream.Position();
  uint8_t size = 0;
  if (Stream.Read(&size, 1) != 1) return nullptr;
  uint8_t ident[11];
  if (size == 10) return Stream.Read(ident, 10) == 10 ? GIFExtensionClass<TGIFUnknownAppExtension>() : nullptr;
  if (size == 11 && Stream.Read(ident, 11) == 11) {
    TGIFApplicationRec rec;
    std::memcpy(rec.Identifier.data(), ident, 8);
    std::memcpy(rec.Authentication.data(), ident + 8, 3);
    const TGIFExtensionClass found = AppExtensionRegistry().FindExt(rec);
    return found ? found : GIFExtensionClass<TGIFUnknownAppExtension>();
  }
  // Any other head size says nothing about a better class, so Self is returned, which ends the
  // search.
  Stream.SetPosition(start);
  return Self;
}

// ---- TGIFBlock and the raw extensions ----

void TGIFBlock::SaveToStream(TStream& Stream) const {
  WriteByteToStream(Stream, FSize);
  if (FSize > 0) Stream.WriteBuffer(FData.data(), FSize);
}

// Reads the data only: LoadBlocks has already taken the size byte to construct the block.
// SaveToStream writes both.
void TGIFBlock::LoadFromStream(TStream& Stream) { ReadExact(Stream, FData.data(), FSize); }

void TGIFUnknownAppExtension::SaveData(TStream& Stream) { SaveBlocks(Stream, FBlocks); }

void TGIFUnknownAppExtension::LoadData(TStream& Stream) { LoadBlocks(Stream, FBlocks); }

void TGIFUnknownExtension::SaveToStream(TStream& Stream) {
  TGIFExtension::SaveToStream(Stream);
  SaveBlocks(Stream, FBlocks);
}

// Does not use ReadExtensionHeader, which insists on one label. Here any label is accepted and
// kept.
void TGIFUnknownExtension::LoadFromStream(TStream& Stream) {
  uint8_t header[2];
  ReadExact(Stream, header, 2);
  if (header[0] != 0x21) RaiseGIFError("Invalid extension introducer");
  FLabel = header[1];
  LoadBlocks(Stream, FBlocks);
}

// ---- TGIFAppExtNSLoop ----

TGIFAppExtNSLoop::TGIFAppExtNSLoop(TGIFFrame* AFrame)
    : TGIFApplicationExtension(AFrame, MakeApplicationRec("NETSCAPE2.0")) {}

void TGIFAppExtNSLoop::SaveData(TStream& Stream) {
  // Sub-block of 3 bytes: the kind 1, then the loop count low byte first.
  const uint8_t loops[4] = {3, 1, uint8_t(FLoops), uint8_t(FLoops >> 8)};
  Stream.WriteBuffer(loops, 4);
  // The buffer size is optional, and 0 means the sub-block is left out.
  if (FBufferSize != 0) {
    const uint8_t buffer[6] = {
        5, 2, uint8_t(FBufferSize), uint8_t(FBufferSize >> 8), uint8_t(FBufferSize >> 16), uint8_t(FBufferSize >> 24)};
    Stream.WriteBuffer(buffer, 6);
  }
  WriteByteToStream(Stream, 0);
}

// Reads sub-blocks up to the terminator or the end of the stream, in any order. If a kind appears
// twice the last one counts, and a field whose sub-block is absent keeps its value.
void TGIFAppExtNSLoop::LoadData(TStream& Stream) {
  uint8_t size = 0;
  while (Stream.Read(&size, 1) == 1 && size != 0) {
    uint8_t kind = 0;
    ReadExact(Stream, &kind, 1);
    int32_t rest = size - 1;
    // Only the low three bits select the kind, so a byte of 0x41 also counts as 1.
    if ((kind & 7) == 1) {
      if (size < 3) RaiseGIFError("Invalid GIF data");
      uint8_t b[2];
      ReadExact(Stream, b, 2);
      FLoops = uint16_t(b[0] | b[1] << 8);
      rest = size - 3;
    } else if ((kind & 7) == 2) {
      if (size < 5) RaiseGIFError("Invalid GIF data");
      uint8_t b[4];
      ReadExact(Stream, b, 4);
      FBufferSize = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
      rest = size - 5;
    }
    // Skips what was not used, both the tail of a long sub-block and the whole of an unknown kind,
    // so the next read lands on a size byte. A loop sub-block of size 5 leaves 5 - 3 = 2 bytes to
    // skip.
    if (rest > 0) Stream.Seek(rest, soCurrent);
  }
}
