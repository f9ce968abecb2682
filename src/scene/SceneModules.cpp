/*
 * Registers twenty-nine modules by name, each with a start-up and a shutdown function: the
 * eighteen scene modules that RegisterSceneCoreModules also lists, and eleven for models and their
 * file formats. Control passes through once, at program set-up, and leaves behind just the
 * registrations; the functions themselves run later, when StartupModules works through them. There
 * is no list parameter here, in contrast to RegisterSceneCoreModules, so a caller cannot direct
 * the entries to a list of its own.
 */
#include "scene/SceneModules.h"

#include "model/OpglModelCreate.h"
#include "model/OpglModelManage.h"
#include "model/OpglModelPaint.h"
#include "model/OpglModelPick.h"
#include "model/OpglModelTextureMap.h"
#include "modelio/OpglModelLoad.h"
#include "modelio/OpglModelLoad3DS.h"
#include "modelio/OpglModelLoadOBJA.h"
#include "modelio/OpglModelLoadMD2.h"
#include "modelio/OpglModelLoadCPP.h"
#include "modelio/OpglModelLoadSMF.h"
#include "platform/Modules.h"
#include "scene/GLPaintBox.h"
#include "scene/OpglCamera.h"
#include "scene/OpglGVariable.h"
#include "scene/OpglLight.h"
#include "scene/OpglManage.h"
#include "scene/OpglMaterialDefine.h"
#include "scene/OpglMaterialManage.h"
#include "scene/OpglPaint.h"
#include "scene/OpglPBufferManage.h"
#include "scene/OpglQuery.h"
#include "scene/OpglRasPaint.h"
#include "scene/OpglSkyBox.h"
#include "scene/OpglTextureManage.h"
#include "scene/OpglTxtFontManage.h"
#include "scene/OpglUniFontManage.h"
#include "scene/OpglUtility.h"
#include "scene/OpglVectorManage.h"
#include "scene/PormelLogo.h"

// Takes the address of both functions of a module, so a module whose header lacks one of them
// stops the build here and not at run time. The start order comes from ModuleOrder(), so moving a
// line in this function is not the way to change when a module starts.
void RegisterSceneModules() {
  // One line per module; StartupModules runs them in the order of ModuleOrder().
  RegisterModule("OpglGVariable", OpglGVariableStartup, OpglGVariableShutdown);
  RegisterModule("OpglManage", OpglManageStartup, OpglManageShutdown);
  RegisterModule("OpglQuery", OpglQueryStartup, OpglQueryShutdown);
  RegisterModule("OpglPBufferManage", OpglPBufferManageStartup, OpglPBufferManageShutdown);
  RegisterModule("OpglVectorManage", OpglVectorManageStartup, OpglVectorManageShutdown);
  RegisterModule("OpglCamera", OpglCameraStartup, OpglCameraShutdown);
  RegisterModule("OpglUtility", OpglUtilityStartup, OpglUtilityShutdown);
  RegisterModule("OpglPaint", OpglPaintStartup, OpglPaintShutdown);
  RegisterModule("OpglLight", OpglLightStartup, OpglLightShutdown);
  RegisterModule("GLPaintBox", GLPaintBoxStartup, GLPaintBoxShutdown);
  RegisterModule("OpglTextureManage", OpglTextureManageStartup, OpglTextureManageShutdown);
  RegisterModule("OpglMaterialManage", OpglMaterialManageStartup, OpglMaterialManageShutdown);
  RegisterModule("OpglMaterialDefine", OpglMaterialDefineStartup, OpglMaterialDefineShutdown);
  RegisterModule("OpglRasPaint", OpglRasPaintStartup, OpglRasPaintShutdown);
  RegisterModule("OpglUniFontManage", OpglUniFontManageStartup, OpglUniFontManageShutdown);
  RegisterModule("OpglTxtFontManage", OpglTxtFontManageStartup, OpglTxtFontManageShutdown);
  RegisterModule("PormelLogo", PormelLogoStartup, PormelLogoShutdown);
  // From here to OpglModelLoad come the eleven modules that RegisterSceneCoreModules leaves out;
  // their functions are declared in the model and modelio headers.
  RegisterModule("OpglModelManage", OpglModelManageStartup, OpglModelManageShutdown);
  RegisterModule("OpglModelPaint", OpglModelPaintStartup, OpglModelPaintShutdown);
  RegisterModule("OpglModelPick", OpglModelPickStartup, OpglModelPickShutdown);
  RegisterModule("OpglModelTextureMap", OpglModelTextureMapStartup, OpglModelTextureMapShutdown);
  RegisterModule("OpglModelCreate", OpglModelCreateStartup, OpglModelCreateShutdown);
  RegisterModule("OpglModelLoad3DS", OpglModelLoad3DSStartup, OpglModelLoad3DSShutdown);
  RegisterModule("OpglModelLoadOBJA", OpglModelLoadOBJAStartup, OpglModelLoadOBJAShutdown);
  RegisterModule("OpglModelLoadMD2", OpglModelLoadMD2Startup, OpglModelLoadMD2Shutdown);
  RegisterModule("OpglModelLoadCPP", OpglModelLoadCPPStartup, OpglModelLoadCPPShutdown);
  RegisterModule("OpglModelLoadSMF", OpglModelLoadSMFStartup, OpglModelLoadSMFShutdown);
  RegisterModule("OpglModelLoad", OpglModelLoadStartup, OpglModelLoadShutdown);
  // Listed after the model modules, which is the place the sky box also has at the end of
  // RegisterSceneCoreModules.
  RegisterModule("OpglSkyBox", OpglSkyBoxStartup, OpglSkyBoxShutdown);
}
