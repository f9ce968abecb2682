#pragma once
// The material library file (".MatLib"), which the material dialog (gui/MaterialSetting.h) opens and
// saves, and the settings file's section in which the dialog keeps its library between runs: one
// layout. Section "TMaterialSetDlg" holds "MaterialNum" and one "Mat%d" per material, the 336-byte
// material record in hexadecimal (MaterialToHexRecord, the 3DS side file's encoding).
#include <cstdint>
#include <string>

#include "scene/OpglMaterialManage.h"

inline constexpr const char* kMaterialLibrarySection = "TMaterialSetDlg";

// A "Mat%d" key's index: "Mat" in any case, then decimal digits without a leading zero, at most
// INT32_MAX. False for any other key.
bool MaterialLibraryKeyIndex(const std::string& aKey, int32_t& aIndex);

// Reads the materials of a library file (or of the settings file's section) in the order of their
// indices, those below "MaterialNum" only; absent and empty "Mat%d" values are skipped. Replaces
// aMaterials, or goes after them with aAppend. False, with aMaterials as they were, when the file does
// not exist or cannot be read, or a counted record is damaged (HexRecordToMaterial refuses it).
bool ReadMaterialLibrary(const std::string& aFileName, TGLMaterials& aMaterials, bool aAppend);

// The text of a library file holding exactly these materials, which ReadMaterialLibrary reads back
// byte for byte.
std::string MaterialLibraryText(const TGLMaterials& aMaterials);
