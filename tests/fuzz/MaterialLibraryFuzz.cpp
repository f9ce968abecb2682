// libFuzzer target for the material library reader (".MatLib", the material dialog's Open). The input
// goes to a file, as the reader takes file names; it must return, never raise or crash. A failed read
// leaves the library it was given as it was, an appending one keeps it in front; what a read gives
// saves and reads back byte for byte.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "modelio/MaterialLibraryFile.h"
#include "scene/OpglMaterialDefine.h"

namespace {
std::string gFile;
std::string gCopy;

bool SameRecords(const TGLMaterial* a, const TGLMaterial* b, size_t aCount) {
  return aCount == 0 || std::memcmp(a, b, aCount * sizeof(TGLMaterial)) == 0;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gFile = MakeFuzzFile(".MatLib");
  gCopy = gFile + ".copy.MatLib";
  std::atexit([] { std::remove(gCopy.c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  WriteFuzzInput(gFile, aData, aSize);
  const TGLMaterials before(DefaultGLMaterials, DefaultGLMaterials + 2);
  TGLMaterials library = before;
  const bool append = aSize % 2 == 1;
  const bool ok = ReadMaterialLibrary(gFile, library, append);
  if (!ok) {
    if (library.size() != before.size() || !SameRecords(library.data(), before.data(), before.size())) std::abort();
    return 0;
  }
  size_t from = 0;
  if (append) {
    if (library.size() < before.size() || !SameRecords(library.data(), before.data(), before.size())) std::abort();
    from = before.size();
  }
  const TGLMaterials read(library.begin() + static_cast<long>(from), library.end());
  const std::string text = MaterialLibraryText(read);
  WriteFuzzInput(gCopy, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  TGLMaterials again;
  if (!ReadMaterialLibrary(gCopy, again, false) || again.size() != read.size() ||
      !SameRecords(again.data(), read.data(), read.size()))
    std::abort();
  return 0;
}
