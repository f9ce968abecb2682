#pragma once
// The per-user key store that stands for the registry, reached through TRegistry as the original
// registry class is.
//
// - One INI file per root key: $XDG_CONFIG_HOME/Skelvarin_Tech/registry/<root name>.ini (default
//   ~/.config). The machine-wide roots are kept per user as well; nothing else on Linux reads them.
// - One section per key, named by its path from the root with '\' before each part ("[\Software\X]");
//   key and value names compare ASCII case-insensitively. A key's subkeys are the sections below it.
// - Typed values: strings (sz:"..." with C-style escapes), 32-bit numbers (dword:0000002a) and binary
//   data (hex:01,ff,...). The empty value name is written "@"; characters the INI form cannot hold
//   are written %XX.
// - Files are read through TIniFile. Every change locks the root's file (flock on a ".lock" file
//   beside it), re-reads it, and replaces it through a temporary file and a rename, so two programs
//   never lose each other's writes and a reader never sees half a file. Values that cannot be read
//   (a hand-edited file) are left out.
// - A read of a missing value raises ERegistryError "Failed to get data for 'x'", a read of a value
//   of another type "Invalid data type for 'x'"; a write without an open key, to a key opened
//   read-only or that cannot be stored raises "Failed to set data for 'x'".
#include <cstdint>
#include <string>

#include "platform/Clock.h"

class TStringList;

// The predefined root keys.
constexpr uint32_t HKEY_CLASSES_ROOT = 0x80000000u;
constexpr uint32_t HKEY_CURRENT_USER = 0x80000001u;
constexpr uint32_t HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr uint32_t HKEY_USERS = 0x80000003u;
constexpr uint32_t HKEY_PERFORMANCE_DATA = 0x80000004u;
constexpr uint32_t HKEY_CURRENT_CONFIG = 0x80000005u;
constexpr uint32_t HKEY_DYN_DATA = 0x80000006u;

// "HKEY_CLASSES_ROOT" ... "HKEY_DYN_DATA"; ERangeError for any other value.
std::string RootKeyName(uint32_t aRootKey);
// Whether aRootKey is one of the seven predefined keys.
bool IsPredefinedRootKey(uint32_t aRootKey);
// The file that holds the keys of aRootKey ("" for a value that is not a root key).
std::string KeyStoreFileName(uint32_t aRootKey);

enum TRegDataType : uint8_t { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

// Currency: a fixed-point amount with four decimals, stored as the 64-bit count of 1/10000.
using Currency = double;

class TRegistry {
 public:
  // Works on HKEY_CURRENT_USER until SetRootKey says otherwise.
  TRegistry() = default;
  explicit TRegistry(uint32_t aRootKey) : FRootKey(aRootKey) {}
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  uint32_t RootKey() const { return FRootKey; }
  // Closes the open key and switches to another root.
  void SetRootKey(uint32_t aRootKey);
  // The open key's path from the root ("" for the root itself or when none is open).
  const std::string& CurrentPath() const { return FCurrentPath; }

  // Opens Key: from the root when it starts with '\' or no key is open, else below the open key.
  // A missing key is created (with its missing parents) when CanCreate is set; false otherwise and
  // when the root is not a predefined key or the store cannot be written.
  bool OpenKey(const std::string& Key, bool CanCreate);
  bool OpenKeyReadOnly(const std::string& Key);
  void CloseKey();
  // Creates Key (path rules of OpenKey) without opening it; true when it exists afterwards.
  bool CreateKey(const std::string& Key);
  // Deletes Key with every key below it; false when it did not exist (the root cannot be deleted).
  bool DeleteKey(const std::string& Key);
  bool KeyExists(const std::string& Key);
  bool HasSubKeys();
  // The names of the open key's direct subkeys, sorted without regard to case (cleared first).
  void GetKeyNames(TStringList& Strings);
  // The names of the open key's values in stored order (cleared first).
  void GetValueNames(TStringList& Strings);

  bool ValueExists(const std::string& Name);
  bool DeleteValue(const std::string& Name);
  // rdUnknown when the value is missing.
  TRegDataType GetDataType(const std::string& Name);
  // Bytes of the value (strings count a terminating zero); -1 when it is missing.
  int32_t GetDataSize(const std::string& Name);

  // A missing value reads as ""; a value of another type raises ERegistryError.
  std::string ReadString(const std::string& Name);
  void WriteString(const std::string& Name, const std::string& Value);
  int32_t ReadInteger(const std::string& Name);
  void WriteInteger(const std::string& Name, int32_t Value);
  // A 32-bit number, 0 or 1 when written; any non-zero number reads as true.
  bool ReadBool(const std::string& Name);
  void WriteBool(const std::string& Name, bool Value);
  // 8 bytes of binary data, the value's in-memory form.
  double ReadFloat(const std::string& Name);
  void WriteFloat(const std::string& Name, double Value);
  Currency ReadCurrency(const std::string& Name);
  // Raises ERangeError when the amount does not fit the fixed-point form.
  void WriteCurrency(const std::string& Name, Currency Value);
  TDateTime ReadDateTime(const std::string& Name);
  void WriteDateTime(const std::string& Name, TDateTime Value);
  TDateTime ReadDate(const std::string& Name) { return ReadDateTime(Name); }
  void WriteDate(const std::string& Name, TDateTime Value) { WriteDateTime(Name, Value); }
  TDateTime ReadTime(const std::string& Name) { return ReadDateTime(Name); }
  void WriteTime(const std::string& Name, TDateTime Value) { WriteDateTime(Name, Value); }
  // Copies a binary value into Buffer and returns its size; 0 when the value is missing. A value
  // that is not binary or larger than BufSize raises ERegistryError and leaves Buffer alone.
  int32_t ReadBinaryData(const std::string& Name, void* Buffer, int32_t BufSize);
  void WriteBinaryData(const std::string& Name, const void* Buffer, int32_t BufSize);

 private:
  // Resolves Key against the open key into a canonical path ("" is the root).
  std::string ResolvePath(const std::string& aKey) const;
  void ReadRaw(const std::string& aName, TRegDataType aType, std::string& aData);
  void WriteRaw(const std::string& aName, TRegDataType aType, const std::string& aData);

  uint32_t FRootKey = HKEY_CURRENT_USER;
  bool FKeyOpen = false;
  bool FReadOnly = false;
  std::string FCurrentPath;
};
