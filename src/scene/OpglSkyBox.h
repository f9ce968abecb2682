#pragma once
// The sky box: a cube of six pictures drawn around the eye before the scene, with depth testing off, so
// everything drawn afterwards stands in front of it. The pictures come from one folder ("Left", "Right",
// "Front", "Back", "Bottom", "Top" with one extension) through the texture service, whose list holds each
// of the six records at most once while it has a texture.
//
// Seen from inside, looking along -Z with +Y up, the front picture shows upright and unmirrored; so do the
// other side pictures when the eye turns to them. The top picture's upper edge meets the front picture's
// upper edge; the bottom picture's upper edge meets the front picture's lower edge.
#include <array>
#include <string>

#include "scene/OpglTextureManage.h"
#include "scene/OpglTypeDefine.h"
#include "utility/ServiceTemplate.h"

using TSkyTextures = std::array<TGLTexture, 6>;  // indexed by TBoxSide

class TAbstractOpglSkyBoxer {
 protected:
  virtual ~TAbstractOpglSkyBoxer() = default;
};

class TOpglSkyBoxer;
extern TOpglSkyBoxer* OpglSkyBoxer;

class TOpglSkyBoxer : public TAbstractOpglSkyBoxer, public TService<TOpglSkyBoxer, &OpglSkyBoxer> {
  RV_SERVICE(TOpglSkyBoxer, OpglSkyBoxer)

 public:
  static constexpr const char* UnitName = "OpglSkyBox";

  // A record with texture name 0 has no picture.
  const TSkyTextures& SkyTextures() const { return FSkyTextures; }
  // Half the cube's edge in world units (default 200).
  float SkyBoxWidth() const { return FSkyBoxWidth; }
  void SetSkyBoxWidth(float aValue) { FSkyBoxWidth = aValue; }

  // Replaces the six faces with the pictures of a folder; aFileExt is appended with its dot (".tga").
  // A folder that does not exist changes nothing; a missing or unreadable picture leaves its face empty.
  // Needs the current context.
  void LoadTextures(const std::string& aImageFilesDir, const std::string& aFileExt);
  // Draws the cube centred on aEyePoint with the current projection and model-view matrices, each face
  // unlit (GL_DECAL), an empty face in the white material. Depth test, fog, lighting, the texture
  // environment mode and the polygon mode are as before afterwards; texturing stays on in unit 0 with
  // the last face's texture bound.
  void Render(const T3dPoint& aEyePoint);
  // The same with the cube's width brought within a perspective's near and far planes (WidthWithin), so
  // that neither cuts it whatever the scene's size.
  void Render(const T3dPoint& aEyePoint, double aNear, double aFar);
  // aWidth, or the nearest width whose cube around the eye lies beyond a hundred times aNear (where even a
  // wide view's near plane cannot reach it) and whose corners lie within aFar; the far plane wins when the
  // two cannot both hold.
  static float WidthWithin(float aWidth, double aNear, double aFar);

 private:
  TOpglSkyBoxer() = default;
  ~TOpglSkyBoxer() override = default;

  void CreateObjects();
  void ReleaseObjects();
  // Deletes the face's texture and takes its record off the texture service's list.
  void ReleaseSide(TBoxSide aSide);

  TSkyTextures FSkyTextures{};
  float FSkyBoxWidth = 200;
};

// Module start-up and shutdown (registered in SceneModules.cpp).
void OpglSkyBoxStartup();
void OpglSkyBoxShutdown();
