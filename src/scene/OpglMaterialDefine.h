#pragma once
// The 22 built-in material presets. Callers take them by position (the material dialog copies all 22
// in order; entry 6 is "Gold", entry 7 "Polished_Gold"), so the order is binding.
#include "scene/OpglMaterialManage.h"

constexpr int32_t DefaultGLMaterialCount = 22;
// Filled at the module's start (after the material service); all-zero before.
extern TGLMaterial DefaultGLMaterials[DefaultGLMaterialCount];

void OpglMaterialDefineStartup();
void OpglMaterialDefineShutdown();
