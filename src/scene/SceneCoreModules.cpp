// Tests: tests/app/AppModulesTest.cpp
#include "scene/SceneCoreModules.h"

#include "scene/GLPaintBox.h"
#include "scene/OpglCamera.h"
#include "scene/OpglGVariable.h"
#include "scene/OpglLight.h"
#include "scene/OpglManage.h"
#include "scene/OpglMaterialDefine.h"
#include "scene/OpglMaterialManage.h"
#include "scene/OpglPBufferManage.h"
#include "scene/OpglPaint.h"
#include "scene/OpglQuery.h"
#include "scene/OpglRasPaint.h"
#include "scene/OpglSkyBox.h"
#include "scene/OpglTextureManage.h"
#include "scene/OpglTxtFontManage.h"
#include "scene/OpglUniFontManage.h"
#include "scene/OpglUtility.h"
#include "scene/OpglVectorManage.h"
#include "scene/PormelLogo.h"

// Hands eighteen scene modules to aList, each as a name with its start-up and shutdown functions.
// The functions are passed as pointers and not called here, so no service such as GLPormelLogo is
// created by this call itself. Without an argument the entries go to ProgramModules(), while a
// caller that passes its own list fills that one instead. The names, their pairs and their
// relative order match the scene entries of RegisterSceneModules, which adds the model and model
// loading modules between PormelLogo and OpglSkyBox; a scene module added or renamed in one
// function has to be changed in the other too.
void RegisterSceneCoreModules(TModuleList& aList) {
  aList.Register("OpglGVariable", OpglGVariableStartup, OpglGVariableShutdown);
  aList.Register("OpglManage", OpglManageStartup, OpglManageShutdown);
  aList.Register("OpglQuery", OpglQueryStartup, OpglQueryShutdown);
  aList.Register("OpglPBufferManage", OpglPBufferManageStartup, OpglPBufferManageShutdown);
  aList.Register("OpglVectorManage", OpglVectorManageStartup, OpglVectorManageShutdown);
  aList.Register("OpglCamera", OpglCameraStartup, OpglCameraShutdown);
  aList.Register("OpglUtility", OpglUtilityStartup, OpglUtilityShutdown);
  aList.Register("OpglPaint", OpglPaintStartup, OpglPaintShutdown);
  aList.Register("OpglLight", OpglLightStartup, OpglLightShutdown);
  aList.Register("GLPaintBox", GLPaintBoxStartup, GLPaintBoxShutdown);
  aList.Register("OpglTextureManage", OpglTextureManageStartup, OpglTextureManageShutdown);
  aList.Register("OpglMaterialManage", OpglMaterialManageStartup, OpglMaterialManageShutdown);
  aList.Register("OpglMaterialDefine", OpglMaterialDefineStartup, OpglMaterialDefineShutdown);
  aList.Register("OpglRasPaint", OpglRasPaintStartup, OpglRasPaintShutdown);
  aList.Register("OpglUniFontManage", OpglUniFontManageStartup, OpglUniFontManageShutdown);
  aList.Register("OpglTxtFontManage", OpglTxtFontManageStartup, OpglTxtFontManageShutdown);
  aList.Register("PormelLogo", PormelLogoStartup, PormelLogoShutdown);
  // The sky box starts last of the scene library: the model modules register before it.
  aList.Register("OpglSkyBox", OpglSkyBoxStartup, OpglSkyBoxShutdown);
}
