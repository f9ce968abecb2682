/*
 * Builds material records as plain values and turns the chosen one into fixed-function OpenGL
 * state. Presets, defaults and caller-built records come out of one helper that clears the whole
 * record first, so the texture names start at 0. Both selection calls require an active render
 * context, reset the current colour and then share one private routine that sends the material.
 * The list operations work on the caller's array; releasing textures goes through the texture
 * service when there is one.
 */
#include "scene/OpglMaterialManage.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "platform/Format.h"
#include "platform/Rounding.h"
#include "platform/SysUtils.h"
#include "scene/OpglManage.h"
#include "scene/OpglTextureManage.h"

TOpglMaterialManager* OpglMaterialManager = nullptr;

void TShortString255::Assign(std::string_view aText) {
  // The limit of 255 is also the largest value Len can hold. With 254 ASCII bytes followed by a
  // two-byte character, n starts at 255, aText[255] is a continuation byte, and n drops to 254,
  // leaving the whole character out.
  size_t n = aText.size() < sizeof(Chars) ? aText.size() : sizeof(Chars);
  // A cut must not leave half a UTF-8 character behind.
  if (n < aText.size())
    while (n > 0 && (static_cast<uint8_t>(aText[n]) & 0xC0) == 0x80) --n;
  // Clears before copying, so aText must not view this string's own Chars. No remnant of a longer
  // earlier name then reaches a stored record.
  std::memset(Chars, 0, sizeof(Chars));
  std::memcpy(Chars, aText.data(), n);
  Len = static_cast<uint8_t>(n);
}

void MaterialToBytes(const TGLMaterial& aMaterial, uint8_t* aBytes) {
  std::memcpy(aBytes, &aMaterial, sizeof(TGLMaterial));
}

void BytesToMaterial(const uint8_t* aBytes, TGLMaterial& aMaterial) {
  std::memcpy(&aMaterial, aBytes, sizeof(TGLMaterial));
}

namespace {

TGLMaterial MakeMaterial(std::string_view aName, const TGLColor& aAmb, const TGLColor& aDif, const TGLColor& aSpc,
                         const TGLColor& aEmi, float aShine) {
  TGLMaterial m;
  std::memset(&m, 0, sizeof(m));
  m.mtName = aName;
  m.mtAlpha = 1;
  m.mtShinePercent = aShine;
  m.mtAmbient = aAmb;
  m.mtDiffuse = aDif;
  m.mtSpecular = aSpc;
  m.mtEmission = aEmi;
  return m;
}

constexpr TGLColor kBlack{{0, 0, 0, 1}};

}  // namespace

const TGLMaterial WhiteMaterial =
    MakeMaterial("WhiteMaterial", {{0.5f, 0.5f, 0.5f, 1}}, {{0.7f, 0.7f, 0.7f, 1}}, {{1, 1, 1, 1}}, kBlack, 0.9f);
const TGLMaterial GrayMaterial = MakeMaterial("GrayMaterial", {{0.2f, 0.2f, 0.2f, 1}}, {{0.4f, 0.4f, 0.4f, 1}},
                                              {{0.5f, 0.5f, 0.5f, 1}}, kBlack, 0.9f);
// Only emission contributes: the other three colours are black, so lights add nothing and the
// surface shows full white.
const TGLMaterial SelfIllumMaterial = MakeMaterial("SelfIllumMaterial", kBlack, kBlack, kBlack, {{1, 1, 1, 1}}, 0.1f);
const TGLMaterial RedMaterial =
    MakeMaterial("RedMaterial", {{1, 0, 0, 1}}, {{1, 0, 0, 1}}, {{1, 0, 0, 1}}, kBlack, 0.9f);
const TGLMaterial GreenMaterial =
    MakeMaterial("GreenMaterial", {{0, 1, 0, 1}}, {{0, 1, 0, 1}}, {{0, 1, 0, 1}}, kBlack, 0.9f);
const TGLMaterial BlueMaterial =
    MakeMaterial("BlueMaterial", {{0, 0, 1, 1}}, {{0, 0, 1, 1}}, {{0, 0, 1, 1}}, kBlack, 0.9f);

TGLMaterial TOpglMaterialManager::GetTGLMaterial(const std::string& aname, float ambR, float ambG, float ambB,
                                                 float ambA, float difR, float difG, float difB, float difA, float spcR,
                                                 float spcG, float spcB, float spcA, float ShinePercent) const {
  return MakeMaterial(aname, {{ambR, ambG, ambB, ambA}}, {{difR, difG, difB, difA}}, {{spcR, spcG, spcB, spcA}}, kBlack,
                      ShinePercent);
}

TGLMaterial TOpglMaterialManager::GetTGLMaterial(const std::string& aname, const TGLColor& ambRGBA,
                                                 const TGLColor& difRGBA, const TGLColor& spcRGBA,
                                                 float ShinePercent) const {
  return MakeMaterial(aname, ambRGBA, difRGBA, spcRGBA, {{0.1f, 0.1f, 0.1f, 1}}, ShinePercent);
}

void TOpglMaterialManager::InitialGLMaterial(TGLMaterial& aMaterial) const {
  aMaterial = MakeMaterial("WhitePlastic", {{0.2f, 0.2f, 0.25f, 1}}, {{0.5f, 0.5f, 0.5f, 1}}, {{0.8f, 0.8f, 0.8f, 1}},
                           kBlack, 0.8f);
}

void TOpglMaterialManager::InitialGLMaterials(TGLMaterials& aMaterials, int32_t matNum) const {
  // Checked before the cast, since a negative count would turn into a huge size_t.
  if (matNum < 0) throw ERangeError();
  aMaterials.resize(static_cast<size_t>(matNum));
  for (TGLMaterial& m : aMaterials) InitialGLMaterial(m);
}

void TOpglMaterialManager::Add(TGLMaterials& aMaterials, const TGLMaterial& aMaterial) const {
  aMaterials.push_back(aMaterial);
}

int32_t TOpglMaterialManager::IndexOfMaterialName(const TGLMaterials& aMaterials, const std::string& matName) const {
  if (matName.empty()) return -1;
  for (size_t i = 0; i < aMaterials.size(); ++i)
    if (SameText(aMaterials[i].mtName.str(), matName)) return static_cast<int32_t>(i);
  return -1;
}

// One callback reads a name, the other writes the replacement and returns it as stored. A repeated
// name at index 3 becomes "Mat3". Positions do not change, so faces keep their materials.
void TOpglMaterialManager::RenameDuplicateName(TGLMaterials& aMaterials) const {
  RenameRepeatedNames(
      aMaterials.size(), [&](std::size_t j) { return aMaterials[j].mtName.str(); },
      [&](std::size_t j) {
        aMaterials[j].mtName = Format("Mat%d", {static_cast<int>(j)});
        return aMaterials[j].mtName.str();
      });
}

void TOpglMaterialManager::ReleaseMaterials(TGLMaterials& aMaterials, bool ReleaseTexture) const {
  if (aMaterials.empty()) return;
  if (ReleaseTexture && OpglTextureManager != nullptr) {
    // The index is looked up afresh for each name, so an earlier Delete cannot make it stale. A
    // material in another array that uses the same texture loses it too.
    for (const TGLMaterial& m : aMaterials) {
      // Materials share textures by name: the second lookup of a shared name finds nothing.
      for (uint32_t name : {m.mtTexture, m.mtTexture2}) {
        // 0 means "no texture": it must not pick a listed record that holds no GL texture right now.
        if (name == 0) continue;
        const int32_t idx = OpglTextureManager->IndexOf(name);
        if (idx >= 0) OpglTextureManager->Delete(idx);
      }
    }
  }
  aMaterials.clear();
}

int32_t TOpglMaterialManager::GLShininess(float aShinePercent) {
  // A shine of 0.9 gives 115.2 and so 115; 1.5 gives 192 and is cut to 128.
  double n = static_cast<double>(aShinePercent) * 128.0;
  if (!(n >= 0)) n = 0;  // NaN too
  if (n > 128) n = 128;
  return RoundToInt32(n);
}

// GL keeps its state between materials, so texturing is switched off explicitly where it is not
// wanted. mtAlpha itself is not sent: with lighting on, GL takes the alpha from the diffuse
// colour.
void TOpglMaterialManager::ApplyMaterial(const TGLMaterial& aMat, bool aShowTexture) const {
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, aMat.mtAmbient.data());
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, aMat.mtDiffuse.data());
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, aMat.mtSpecular.data());
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, aMat.mtEmission.data());
  glMateriali(GL_FRONT_AND_BACK, GL_SHININESS, GLShininess(aMat.mtShinePercent));

  const bool multi = OpglTextureManager != nullptr && OpglTextureManager->SupportMultiTexture();
  if (!aShowTexture) {
    // Texturing is enabled per unit, so each unit is switched off in turn; bound textures stay
    // bound.
    SelectTextureUnit(0);
    glDisable(GL_TEXTURE_2D);
    if (multi) {
      SelectTextureUnit(1);
      glDisable(GL_TEXTURE_2D);
    }
    return;
  }
  SelectTextureUnit(0);
  if (aMat.mtTexture > 0) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, aMat.mtTexture);
  } else {
    glDisable(GL_TEXTURE_2D);
  }
  SelectTextureUnit(1);
  if (multi && aMat.mtTexture2 > 0) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, aMat.mtTexture2);
  } else {
    glDisable(GL_TEXTURE_2D);
  }
}

void TOpglMaterialManager::SelectMaterial(const TGLMaterial& cMat, float matAlpha, bool aShowTexture) const {
  if (OpglManager == nullptr || !OpglManager->RenderContextActivated()) return;
  glColor4fv(GLColorWhite.data());
  // With GL_COLOR_MATERIAL on, the current colour would override material colours, so it goes off
  // before ApplyMaterial sends them.
  glDisable(GL_COLOR_MATERIAL);
  // Works on a copy because cMat is the caller's record. aA, dA, sA and eA overlay the fourth
  // component of the four colours, so a matAlpha of 0.5 changes their alphas and leaves red, green
  // and blue alone.
  TGLMaterial m = cMat;
  const float a = matAlpha <= 1 ? matAlpha : 1;
  m.mtAlpha = a;
  m.aA = m.dA = m.sA = m.eA = a;
  ApplyMaterial(m, aShowTexture);
}

// Keeps the alphas stored in the four colours; mtAlpha has no influence here.
void TOpglMaterialManager::SelectMaterial(const TGLMaterial& cMat, bool aShowTexture) const {
  if (OpglManager == nullptr || !OpglManager->RenderContextActivated()) return;
  glColor4fv(GLColorWhite.data());
  glDisable(GL_COLOR_MATERIAL);
  ApplyMaterial(cMat, aShowTexture);
}

void OpglMaterialManageStartup() { OpglMaterialManager = TOpglMaterialManager::Create(); }

void OpglMaterialManageShutdown() {
  if (OpglMaterialManager != nullptr) OpglMaterialManager->Free();
}
