#pragma once
// Materials: the 336-byte material record (also a stored format: the 3DS material side file and the
// material library keep whole records byte for byte), the six named material constants and the
// material service that builds, lists, renames, releases and applies materials to OpenGL.
//
// Faces refer to a material by its position in the scene's TGLMaterials array.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "scene/OpglTypeDefine.h"
#include "utility/ServiceTemplate.h"

// A short string of at most 255 bytes: one length byte, then 255 character bytes. Assigning a longer
// text keeps its first 255 bytes (backing off to a whole UTF-8 character); the bytes after the text are
// zero in every name written here and are never read.
struct TShortString255 {
  uint8_t Len;
  char Chars[255];

  std::string str() const { return std::string(Chars, Len); }
  void Assign(std::string_view aText);
  TShortString255& operator=(std::string_view aText) {
    Assign(aText);
    return *this;
  }
};

struct TGLMaterial {
  TShortString255 mtName;
  float mtAlpha;         // opacity, 1 = opaque
  float mtShinePercent;  // GL shininess = this * 128, rounded
  uint32_t mtTexture;    // GL texture name on unit 0; 0 = none
  uint32_t mtTexture2;   // GL texture name on unit 1; 0 = none
  union {
    struct {
      TGLColor mtAmbient;
      TGLColor mtDiffuse;
      TGLColor mtSpecular;
      TGLColor mtEmission;
    };
    struct {
      float aR, aG, aB, aA;
      float dR, dG, dB, dA;
      float sR, sG, sB, sA;
      float eR, eG, eB, eA;
    };
  };
};

static_assert(std::is_standard_layout_v<TGLMaterial> && std::is_trivially_copyable_v<TGLMaterial>);
static_assert(sizeof(TGLMaterial) == 336);
static_assert(offsetof(TGLMaterial, mtName) == 0 && offsetof(TGLMaterial, mtAlpha) == 256 &&
              offsetof(TGLMaterial, mtShinePercent) == 260 && offsetof(TGLMaterial, mtTexture) == 264 &&
              offsetof(TGLMaterial, mtTexture2) == 268 && offsetof(TGLMaterial, mtAmbient) == 272 &&
              offsetof(TGLMaterial, mtDiffuse) == 288 && offsetof(TGLMaterial, mtSpecular) == 304 &&
              offsetof(TGLMaterial, mtEmission) == 320);
static_assert(offsetof(TGLMaterial, aR) == 272 && offsetof(TGLMaterial, dA) == 300 &&
              offsetof(TGLMaterial, sR) == 304 && offsetof(TGLMaterial, eA) == 332);

using TGLMaterials = std::vector<TGLMaterial>;
using pGLMaterial = TGLMaterial*;
using pGLMaterials = TGLMaterials*;

// The record's stored form and back: exactly sizeof(TGLMaterial) bytes.
void MaterialToBytes(const TGLMaterial& aMaterial, uint8_t* aBytes);
void BytesToMaterial(const uint8_t* aBytes, TGLMaterial& aMaterial);

extern const TGLMaterial WhiteMaterial;
extern const TGLMaterial GrayMaterial;
extern const TGLMaterial SelfIllumMaterial;
extern const TGLMaterial RedMaterial;
extern const TGLMaterial GreenMaterial;
extern const TGLMaterial BlueMaterial;

class TOpglMaterialManager;
extern TOpglMaterialManager* OpglMaterialManager;

class TOpglMaterialManager : public TService<TOpglMaterialManager, &OpglMaterialManager> {
  RV_SERVICE(TOpglMaterialManager, OpglMaterialManager)

 public:
  static constexpr const char* UnitName = "OpglMaterialManage";

  // Name cut to 255 bytes, alpha 1, no textures, emission (0, 0, 0, 1).
  TGLMaterial GetTGLMaterial(const std::string& aname, float ambR, float ambG, float ambB, float ambA, float difR,
                             float difG, float difB, float difA, float spcR, float spcG, float spcB, float spcA,
                             float ShinePercent) const;
  // The same from three colours, but with emission (0.1, 0.1, 0.1, 1).
  TGLMaterial GetTGLMaterial(const std::string& aname, const TGLColor& ambRGBA, const TGLColor& difRGBA,
                             const TGLColor& spcRGBA, float ShinePercent) const;
  // Overwrites the record with "WhitePlastic".
  void InitialGLMaterial(TGLMaterial& aMaterial) const;
  // matNum entries, every one (old ones too) "WhitePlastic".
  void InitialGLMaterials(TGLMaterials& aMaterials, int32_t matNum) const;
  void Add(TGLMaterials& aMaterials, const TGLMaterial& aMaterial) const;
  // The first material named matName (ASCII letters without regard to case); -1 when none or when
  // matName is empty.
  int32_t IndexOfMaterialName(const TGLMaterials& aMaterials, const std::string& matName) const;
  bool IsEmpty(const TGLMaterials& aMaterials) const { return aMaterials.empty(); }
  bool IsEmpty(const pGLMaterials pMaterials) const { return pMaterials == nullptr || pMaterials->empty(); }
  // One pass: every later entry whose name repeats an earlier one is named "Mat%d" with its position.
  // The new names are not checked against the others, so duplicates may remain.
  void RenameDuplicateName(TGLMaterials& aMaterials) const;
  // With ReleaseTexture, deletes each material's listed textures from the texture service (texture
  // name 0 stands for none and is skipped); then empties the array.
  void ReleaseMaterials(TGLMaterials& aMaterials, bool ReleaseTexture) const;
  // Makes cMat the current GL material; matAlpha (at most 1; above 1 or NaN gives 1) replaces the
  // alpha of the record and of all four colours. The current colour is left (1, 1, 1, 0.5) with
  // GL_COLOR_MATERIAL off, and the active texture unit is unit 1 when the driver can switch units.
  void SelectMaterial(const TGLMaterial& cMat, float matAlpha, bool aShowTexture) const;
  void SelectMaterial(const TGLMaterial& cMat, bool aShowTexture) const;

  // The GL shininess of a shine fraction: shine * 128 rounded (ties to even), clamped to 0..128
  // (GL rejects values outside and would keep the previous material's shininess).
  static int32_t GLShininess(float aShinePercent);

 private:
  TOpglMaterialManager() = default;
  ~TOpglMaterialManager() = default;

  void ApplyMaterial(const TGLMaterial& aMat, bool aShowTexture) const;
};

void OpglMaterialManageStartup();
void OpglMaterialManageShutdown();
