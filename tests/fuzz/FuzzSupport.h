#pragma once
// What the fuzz targets of file readers share. The readers take file names, so each input goes to a
// file of the process's own; UI services show nothing, as readers report unreadable lines through
// them and must never wait for a person.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/UiServices.h"

class TSilentUi : public TUiServices {
 public:
  void ShowMessage(const std::string&) override {}
  void ShowMessageCentred(const std::string&) override {}
  bool AskYesNo(const std::string&, const std::string&) override { return false; }
  bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
  bool SelectFromList(const std::string&, const std::vector<std::string>&, int32_t&) override { return false; }
  bool SelectDirectory(const std::string&, std::string&) override { return false; }
  bool OpenFileDialog(const TFileDialogOptions&, std::string&) override { return false; }
  bool SaveFileDialog(const TFileDialogOptions&, std::string&) override { return false; }
  int32_t SetCursor(int32_t aCursor) override { return aCursor; }
  void ProcessMessages() override {}
  bool StopRequested() override { return false; }
};

// The file the inputs go to: "/tmp/rv-fuzz-<pid><aExtension>", removed when the process ends. Called once.
inline std::string MakeFuzzFile(const char* aExtension) {
  static std::string name;
  name = "/tmp/rv-fuzz-" + std::to_string(getpid()) + aExtension;
  std::atexit([] { std::remove(name.c_str()); });
  return name;
}

// A folder of the process's own, "/tmp/rv-fuzz-XXXXXX/", for targets whose reader finds further files
// beside its input; removed with what it holds when the process ends. Called once.
inline std::string MakeFuzzFolder() {
  static std::string name;
  char pattern[] = "/tmp/rv-fuzz-XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  name = std::string(pattern) + "/";
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(name, ec);
  });
  return name;
}

inline void WriteFuzzInput(const std::string& aFile, const uint8_t* aData, size_t aSize) {
  if (FILE* f = std::fopen(aFile.c_str(), "wb")) {
    std::fwrite(aData, 1, aSize, f);
    std::fclose(f);
  }
}
