// Tests: tests/scene/OpglMaterialManageTest.cpp
#include "scene/OpglMaterialDefine.h"

// All zero until OpglMaterialDefineStartup fills it, so a copy taken earlier holds an empty
// material.
TGLMaterial DefaultGLMaterials[DefaultGLMaterialCount] = {};

namespace {

// One row of plain numbers per preset, kept apart from TGLMaterial so that the table can be a
// compile-time constant. A row's position is also its index in DefaultGLMaterials: Brass is 0,
// Emerald 11 and cyan rubber 21. Inserting a row in the middle therefore shifts the index of every
// later material.
struct TPresetRow {
  // Handed over letter for letter. The spellings mix underscores, spaces and capitals, as in
  // Black_Plastic and cyan rubber, so code comparing names has to match them exactly.
  const char* Name;
  // Red, green, blue and alpha for the ambient, diffuse and specular colours. Alpha is 1
  // throughout except in Emerald, which has 0.55 in all three.
  float Amb[4], Dif[4], Spc[4];
  // A fraction, from 0.078125 to 0.896 in this table, passed on without scaling. It is not in the
  // units of glMaterialf, where shininess runs up to 128.
  float Shine;
};

// Each decimal is the shortest one that gives the stored float.
constexpr TPresetRow kPresets[DefaultGLMaterialCount] = {
    {"Brass",
     {0.329412f, 0.223529f, 0.027451f, 1},
     {0.780392f, 0.568627f, 0.113725f, 1},
     {0.992157f, 0.941176f, 0.807843f, 1},
     0.278974f},
    {"Bronze",
     {0.2125f, 0.1275f, 0.054f, 1},
     {0.714f, 0.4284f, 0.18144f, 1},
     {0.393548f, 0.271906f, 0.166721f, 1},
     0.256f},
    {"Polished_Bronze",
     {0.25f, 0.148f, 0.06475f, 1},
     {0.4f, 0.2368f, 0.1036f, 1},
     {0.774597f, 0.458561f, 0.200621f, 1},
     0.768f},
    {"Chrome", {0.25f, 0.25f, 0.25f, 1}, {0.4f, 0.4f, 0.4f, 1}, {0.774597f, 0.774597f, 0.774597f, 1}, 0.768f},
    {"Copper",
     {0.19125f, 0.0735f, 0.0225f, 1},
     {0.7038f, 0.27048f, 0.0828f, 1},
     {0.256777f, 0.137622f, 0.086014f, 1},
     0.128f},
    {"Polished_Copper",
     {0.2295f, 0.08825f, 0.0275f, 1},
     {0.5508f, 0.2118f, 0.066f, 1},
     {0.580594f, 0.223257f, 0.0695701f, 1},
     0.512f},
    {"Gold",
     {0.24725f, 0.1995f, 0.0745f, 1},
     {0.75164f, 0.60648f, 0.22648f, 1},
     {0.628281f, 0.555802f, 0.366065f, 1},
     0.512f},
    {"Polished_Gold",
     {0.24725f, 0.2245f, 0.0645f, 1},
     {0.34615f, 0.3143f, 0.0903f, 1},
     {0.797357f, 0.723991f, 0.208006f, 1},
     0.832f},
    {"Pewter",
     {0.105882f, 0.058824f, 0.113725f, 1},
     {0.427451f, 0.470588f, 0.541176f, 1},
     {0.333333f, 0.333333f, 0.521569f, 1},
     0.0984615f},
    {"Silver",
     {0.19225f, 0.19225f, 0.19225f, 1},
     {0.50754f, 0.50754f, 0.50754f, 1},
     {0.508273f, 0.508273f, 0.508273f, 1},
     0.512f},
    {"Polished_Silver",
     {0.23125f, 0.23125f, 0.23125f, 1},
     {0.2775f, 0.2775f, 0.2775f, 1},
     {0.773911f, 0.773911f, 0.773911f, 1},
     0.896f},
    {"Emerald",
     {0.0215f, 0.1745f, 0.0215f, 0.55f},
     {0.07568f, 0.61424f, 0.07568f, 0.55f},
     {0.633f, 0.727811f, 0.633f, 0.55f},
     0.768f},
    {"Jade", {0.135f, 0.2225f, 0.1575f, 1}, {0.54f, 0.89f, 0.63f, 1}, {0.316228f, 0.316228f, 0.316228f, 1}, 0.128f},
    {"Obsidian",
     {0.05375f, 0.05f, 0.06625f, 1},
     {0.18275f, 0.17f, 0.22525f, 1},
     {0.332741f, 0.328634f, 0.346435f, 1},
     0.384f},
    {"Pearl", {0.25f, 0.20725f, 0.20725f, 1}, {1, 0.829f, 0.829f, 1}, {0.296648f, 0.296648f, 0.296648f, 1}, 0.11264f},
    {"Ruby",
     {0.1745f, 0.01175f, 0.01175f, 1},
     {0.61424f, 0.04136f, 0.04136f, 1},
     {0.727811f, 0.626959f, 0.626959f, 1},
     0.768f},
    {"Turquoise",
     {0.1f, 0.18725f, 0.1745f, 1},
     {0.396f, 0.74151f, 0.69102f, 1},
     {0.297254f, 0.30829f, 0.306678f, 1},
     0.128f},
    {"Black_Plastic", {0, 0, 0, 1}, {0.01f, 0.01f, 0.01f, 1}, {0.5f, 0.5f, 0.5f, 1}, 0.32f},
    {"Black_Rubber", {0.02f, 0.02f, 0.02f, 1}, {0.01f, 0.01f, 0.01f, 1}, {0.4f, 0.4f, 0.4f, 1}, 0.1f},
    {"Yellow Rubber", {0.05f, 0.05f, 0, 1}, {0.5f, 0.5f, 0.4f, 1}, {0.7f, 0.7f, 0.04f, 1}, 0.078125f},
    {"Red Plastic", {0, 0, 0, 1}, {0.5f, 0, 0, 1}, {0.7f, 0.6f, 0.6f, 1}, 0.25f},
    {"cyan rubber", {0, 0.05f, 0.05f, 1}, {0.4f, 0.5f, 0.5f, 1}, {0.04f, 0.7f, 0.7f, 1}, 0.078125f},
};

}  // namespace

// Uses OpglMaterialManager without a null test, so the material manager must exist before this
// runs. Running it again simply overwrites every entry.
void OpglMaterialDefineStartup() {
  for (int32_t i = 0; i < DefaultGLMaterialCount; ++i) {
    const TPresetRow& r = kPresets[i];
    DefaultGLMaterials[i] =
        OpglMaterialManager->GetTGLMaterial(r.Name, r.Amb[0], r.Amb[1], r.Amb[2], r.Amb[3], r.Dif[0], r.Dif[1],
                                            r.Dif[2], r.Dif[3], r.Spc[0], r.Spc[1], r.Spc[2], r.Spc[3], r.Shine);
  }
}

// Nothing is released or reset: the array is static, and its entries stay readable with their last
// values after shutdown.
void OpglMaterialDefineShutdown() {}
