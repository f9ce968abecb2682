#pragma once
// Small files for the file-service tests: write a text (making its folders) and read one back.
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/SysUtils.h"

inline void WriteTestFile(const std::string& aName, const std::string& aText) {
  std::filesystem::create_directories(std::filesystem::path(aName).parent_path());
  std::ofstream(aName, std::ios::binary) << aText;
}

// The file's bytes; "" when it cannot be read.
inline std::string ReadTestFile(const std::string& aName) {
  std::string s;
  ReadWholeFile(aName, s);
  return s;
}
