#pragma once
// Files written whole or not at all: each goes to a temporary file beside its name and is renamed over
// it once complete, so a failed or cancelled write never leaves half a file in place of the old one.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Errors.h"

// Writes aData to a temporary file beside aFileName, flushes it and renames it over aFileName, so a
// failed write leaves the old file intact. Raises EInOutError with the file name when the folder is
// missing, the file is read-only or cannot be written.
void AtomicWriteFile(const std::string& aFileName, const void* aData, std::size_t aSize);

// The one way a file is made under a free name: the first of aCandidate(1), aCandidate(2), ... (to 9999)
// that no file has, made empty and exclusively with aMode (less the umask), so that no other process
// takes it too. aAccept(n) may turn a name down once it is made (the file goes, the next is tried).
// The open file, its number in aNumber; -1 when a file cannot be made for another reason than its
// name being taken (errno tells), or when every candidate is taken.
int CreateFreeFile(const std::function<std::string(int aNumber)>& aCandidate, unsigned aMode, int& aNumber,
                   const std::function<bool(int aNumber)>& aAccept = nullptr);

// The one way a file is copied: aSource's bytes go through a TAtomicFileWriter to aTarget, so a copy
// that fails half way (a full disk, a source that cannot be read to its end) leaves the file at
// aTarget as it was, or no file. A file the copy replaces keeps its permissions (one made read-only is
// not replaced); a new one takes aSource's. With aReplace false no file at aTarget is replaced, not
// even one made while the copy runs: the copy fails with EEXIST. Raises EInOutError naming the file
// and the system's reason; aOpened, when given, is set once aSource is open and the temporary file
// made, so that a caller can tell a copy that could not start from one that failed on the way. The
// copy operations built on it (CopyTreeWhole, MovePath, the file services' copies) catch it and
// answer false.
void CopyFileWhole(const std::string& aSource, const std::string& aTarget, bool aReplace, bool* aOpened = nullptr);

// A folder tree copied into the folder aTarget, entry by entry in name order, down to aDepth levels
// (1: the files directly in aSource; 0 or less: the whole tree): each file through CopyFileWhole
// (replacing a file of its name when aReplace), each link as a link (made beside its name and renamed
// over it, never followed), each folder made where none is, with its source's permissions once
// filled. An entry that fails leaves what stood at its name as it was, and the copy goes on with the
// next. False when aSource is no folder (a link to one is not taken), when a folder's entries could not
// all be read, or when any entry failed: a tree that lost a file never counts as copied. Never raises.
bool CopyTreeWhole(const std::string& aSource, const std::string& aTarget, int aDepth, bool aReplace);

// Whether a TAtomicFileWriter could start on aFileName now, for a save that finds it out before its long
// work: the same checks, and its temporary file made beside aFileName and taken away again, so that
// nothing is left. With aMakesFolder (a saver that makes a missing folder first) a missing folder that
// could be made passes. Op None when a writer could start, else the operation and errno it would fail with.
TFileFailure ProbeAtomicWrite(const std::string& aFileName, bool aMakesFolder = false);

// AtomicWriteFile for a file made piece by piece: bytes go through a buffer into a temporary file
// beside aFileName, and Commit renames it over aFileName. Until then the old file stays as it was;
// a writer destroyed without Commit (a failed or cancelled save) removes its temporary file. A file
// already at aFileName keeps its permissions; one made read-only (no write permission at all, or none
// for this user) is not replaced, not even by root. Every failure raises EInOutError naming aFileName
// and the system's reason.
class TAtomicFileWriter {
 public:
  explicit TAtomicFileWriter(const std::string& aFileName, std::size_t aBufferBytes = std::size_t{4} << 20);
  ~TAtomicFileWriter();
  TAtomicFileWriter(const TAtomicFileWriter&) = delete;
  TAtomicFileWriter& operator=(const TAtomicFileWriter&) = delete;

  // The buffer, for callers that format text straight into it; Spill writes it out once it holds
  // a buffer's worth, so appending a line and then calling Spill keeps memory bounded.
  std::string& Text() { return FBuffer; }
  void Spill() {
    if (FBuffer.size() >= FBufferBytes) Flush();
  }
  void Write(const void* aData, std::size_t aSize);
  void Write(std::string_view aText) { Write(aText.data(), aText.size()); }
  // Bytes written so far, buffered ones included.
  uint64_t Position() const { return FWritten + FBuffer.size(); }
  // Overwrites aSize bytes at aOffset, which must lie wholly before Position() (a length field
  // whose value is known only later).
  void Patch(uint64_t aOffset, const void* aData, std::size_t aSize);
  // Reads back aSize bytes written at aOffset, which must lie wholly before Position(); false when
  // the system cannot read them.
  bool ReadBack(uint64_t aOffset, void* aData, std::size_t aSize) const;
  // Writes out the rest and flushes the file to disk under its temporary name; nothing more can be
  // written. A TAtomicFileSet puts the file in place with the others of its save.
  void Finish();
  // Finish, then renames the file over the target.
  void Commit();

 private:
  friend class TAtomicFileSet;
  friend void CopyFileWhole(const std::string&, const std::string&, bool, bool*);
  // Finish, then puts the file at the target only where no file has that name (EEXIST otherwise).
  void CommitNew();
  // aKeepExt: the temporary name ends in aFileName's extension, for writers that pick the format by it.
  TAtomicFileWriter(const std::string& aFileName, std::size_t aBufferBytes, bool aKeepExt);
  void Flush();
  [[noreturn]] void Fail(int aErr, TFileOp aOp = TFileOp::Create);
  std::string FFileName, FTemp;
  std::string FBuffer;
  std::size_t FBufferBytes;
  uint64_t FWritten = 0;
  int FFd = -1;
  int FMode = -1;          // the permissions of the file replaced, -1 when there is none
  bool FOwnsTemp = false;  // the temporary file is there and is to be removed unless put in place
};

// The files of one save, put in place together: a save writes every file it was asked for, or none.
// Each file is written whole to a temporary file beside it; Commit then renames them all, the first
// file added last (a save adds its own file first, so that a folder it cannot write is told by that
// file's name, and the file that names the others goes in place once they are there). A rename that
// fails puts back what the renames before it replaced, where the file system can swap two names;
// dropped without Commit, the set removes its temporary files and changes nothing.
class TAtomicFileSet {
 public:
  TAtomicFileSet();
  ~TAtomicFileSet();
  TAtomicFileSet(const TAtomicFileSet&) = delete;
  TAtomicFileSet& operator=(const TAtomicFileSet&) = delete;

  // A file written through its writer, which lives as long as the set. Raises as TAtomicFileWriter.
  TAtomicFileWriter& Add(const std::string& aFileName, std::size_t aBufferBytes = std::size_t{4} << 20);
  // A file another writer makes whole (a picture writer picks the format by the extension): the
  // temporary name to write it to, beside aFileName and ending in its extension.
  std::string AddMadeElsewhere(const std::string& aFileName);
  // A file the save takes away, when it is there. Raises EInOutError when it is read-only.
  void Remove(const std::string& aFileName);
  void Commit();

 private:
  struct TEntry;
  void Place(TEntry& e);
  void Undo(TEntry& e);
  std::vector<std::unique_ptr<TEntry>> FEntries;
};
