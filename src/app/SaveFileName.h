#pragma once
// The name a save writes, from the name typed in a save dialog and the file type chosen there. The typed
// name wins: when its extension is one the program writes, in any letter case, it stands as typed and
// picks the format, whatever type the dialog shows. The chosen type only gives an extension the name
// lacks. A name whose last dot starts no extension the program writes ("model.v2", "view.tif") keeps
// it and has the type's extension added ("model.v2.3DS"): the part typed is never cut, so the save never
// writes over another file that merely shares the stem. A bare trailing dot ("x.") takes the extension.
#include <functional>
#include <string>

// aChosenExt: the chosen type's extension with its dot; aWrites: whether the program writes files of an
// extension (with the dot, any case).
std::string TypedSaveFileName(const std::string& aTyped, const std::string& aChosenExt,
                              const std::function<bool(const std::string& aExt)>& aWrites);
