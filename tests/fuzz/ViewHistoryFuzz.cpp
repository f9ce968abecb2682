// libFuzzer target for the view-history reader (".vhi"). The input goes to a file, as the reader takes
// file names; it must return, never raise or crash, and every view it keeps must have a usable scale.
// What it reads must save and read back to the same views.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "math2d/FoundationModules.h"
#include "platform/List.h"
#include "platform/Modules.h"
#include "raster/RastViewControl.h"
#include "rasterfx/RasterModules.h"

namespace {
std::string gFile;
std::string gCopy;
TSilentUi gUi;

void Clear(TList& aList) { RastViewControler->Clear_TRastViewList(&aList); }
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  RegisterFoundationModules();
  RegisterRasterModules();
  StartupModules();
  SetUiServices(&gUi);
  gFile = MakeFuzzFile(".vhi");
  gCopy = gFile + ".copy.vhi";
  std::atexit([] { std::remove(gCopy.c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  WriteFuzzInput(gFile, aData, aSize);
  TList views;
  const bool loaded = RastViewControler->LoadViewHistry0(&views, gFile);
  if (loaded != (views.Count() > 0)) std::abort();
  for (int32_t i = 0; i < views.Count(); ++i) {
    const TRastView& v = *static_cast<const TRastView*>(views.Get(i));
    if (!(v.ScaleCanvasDivReal > 0)) std::abort();
  }
  if (loaded) {
    if (!RastViewControler->SaveViewHistry0(&views, gCopy)) std::abort();
    TList again;
    if (!RastViewControler->LoadViewHistry0(&again, gCopy) || again.Count() != views.Count()) std::abort();
    // Written values read back as written: the second save gives the same text.
    for (int32_t i = 0; i < views.Count(); ++i) {
      const auto* a = static_cast<const TRastView*>(views.Get(i));
      const auto* b = static_cast<const TRastView*>(again.Get(i));
      if (RastViewControler->FormatViewHistryLine(*a) != RastViewControler->FormatViewHistryLine(*b)) std::abort();
    }
    Clear(again);
  }
  Clear(views);
  return 0;
}
