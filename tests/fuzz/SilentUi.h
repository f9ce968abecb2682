#pragma once
// Fuzz targets' UI services: show nothing and keep nothing. Readers report unreadable lines through
// them, once per line, and must never wait for a person.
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
