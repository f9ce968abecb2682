// The name a save writes: the typed name, with the chosen type's extension only where it has none.
#include "app/SaveFileName.h"

#include "platform/SysUtils.h"

std::string TypedSaveFileName(const std::string& aTyped, const std::string& aChosenExt,
                              const std::function<bool(const std::string& aExt)>& aWrites) {
  const std::string ext = ExtractFileExt(aTyped);
  if (ext.empty() || ext == ".") return ChangeFileExt(aTyped, aChosenExt);
  return aWrites(ext) ? aTyped : aTyped + aChosenExt;
}
