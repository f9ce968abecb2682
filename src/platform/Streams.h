#pragma once
// Byte streams as the original's classes behave: TStream with Read/Write returning the bytes moved,
// ReadBuffer/WriteBuffer raising EStreamError on a short transfer, Seek, Position, Size, CopyFrom;
// TFileStream over a file descriptor; TMemoryStream over a growable block.
//
// TFileStream(fmCreate) writes the file in place (its contract is at the class). A saver that must not
// destroy the old file on failure builds its data in a TMemoryStream and calls SaveToFile, which
// replaces the file atomically, or writes through TAtomicFileWriter (platform/AtomicFile.h).
#include <cstdint>
#include <string>
#include <vector>

enum TSeekOrigin : uint16_t { soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2 };
constexpr TSeekOrigin soBeginning = soFromBeginning;
constexpr TSeekOrigin soCurrent = soFromCurrent;
constexpr TSeekOrigin soEnd = soFromEnd;

class TStream {
 public:
  virtual ~TStream() = default;
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;

  // Moves up to Count bytes and returns how many moved (0 at the end or for Count <= 0).
  virtual int32_t Read(void* Buffer, int32_t Count) = 0;
  virtual int32_t Write(const void* Buffer, int32_t Count) = 0;
  // Returns the new position, or -1 when the stream cannot move there.
  virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;

  // Raise EStreamError ("Stream read error" / "Stream write error") when fewer than Count bytes move.
  void ReadBuffer(void* Buffer, int32_t Count);
  void WriteBuffer(const void* Buffer, int32_t Count);
  // Copies Count bytes from Source's position (Count = 0: all of Source from its start); returns Count.
  int64_t CopyFrom(TStream& Source, int64_t Count);

  int64_t Position();
  void SetPosition(int64_t Value);
  int64_t Size();
  // Changes the size; the default cannot and raises EStreamError.
  virtual void SetSize(int64_t NewSize);
};

// Open modes; the share flags of the original are accepted and ignored.
enum : uint16_t {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmShareCompat = 0x0000,
  fmShareExclusive = 0x0010,
  fmShareDenyWrite = 0x0020,
  fmShareDenyRead = 0x0030,
  fmShareDenyNone = 0x0040,
  fmCreate = 0xFF00,
};

// fmCreate writes the file in place, unlike every other writer of files here: the stream is the file,
// which its caller writes piece by piece, seeks in and reads back, and only the caller knows when it is
// whole, so it cannot wait beside the file and be renamed over it as the atomic writer's files do (a
// destructor could not say that such a rename failed). What the caller gets: a file that fmCreate
// cannot replace (in a missing folder, a folder, a file made read-only, also for root) raises before
// anything changes, and the old file stays whole; once the stream is made, the old contents are gone,
// and a write the system refuses (a full disk) moves fewer bytes, so WriteBuffer raises EStreamError
// with the bytes before it in the file. A caller that must keep the old file until the new one is
// whole writes a TMemoryStream and SaveToFile, or a TAtomicFileWriter.
class TFileStream : public TStream {
 public:
  // fmCreate makes or truncates the file (read and write); the open modes need an existing file.
  // Raises EStreamError "Cannot create file \"name\". reason" or "Cannot open file \"name\". reason".
  TFileStream(const std::string& AFileName, uint16_t Mode);
  ~TFileStream() override;

  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t NewSize) override;
  const std::string& FileName() const { return FFileName; }

 private:
  std::string FFileName;
  int FHandle = -1;
};

class TMemoryStream : public TStream {
 public:
  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  // Grows with zero bytes or shrinks; the position is kept unless it lies past the new end.
  void SetSize(int64_t NewSize) override;

  // The bytes, valid until the next size change.
  void* Memory() { return FData.data(); }
  const void* Memory() const { return FData.data(); }
  void Clear();

  // Replace the contents with all of Stream (from its start) or the file; position 0 afterwards.
  // On failure (EStreamError) the stream keeps its old contents.
  void LoadFromStream(TStream& Stream);
  void LoadFromFile(const std::string& FileName);
  // Write all contents, whatever the position.
  void SaveToStream(TStream& Stream) const;
  // Temporary file beside FileName, then rename: a failed save leaves the old file whole.
  // Raises EStreamError "Cannot create file \"name\". reason".
  void SaveToFile(const std::string& FileName) const;

 private:
  std::vector<uint8_t> FData;
  int64_t FPosition = 0;
};
