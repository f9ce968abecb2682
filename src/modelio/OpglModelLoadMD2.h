#pragma once
// The MD2 reader and writer.
//
// MD2 files are Z-up; the scene is Y-up: a file point (x, y, z) becomes (x, z, -y). Two layouts are
// read: the public one (64-byte skin names, 16-byte frame names, frame size 40 + 4 per vertex) and the
// program's older one (skin and frame names in UTF-16: 136 and 32 bytes); the header's frame size and
// offsets tell them apart. Only the public layout is written, with GL commands after the frame, so
// other tools and game engines read what we save.
//
// The reader checks every offset and count against the file size and every index against its count
// before it builds anything, builds the model aside, and appends to the caller's lists only when the
// whole file was read: a failed read leaves the caller's lists as they were (apart from their cleared
// states).
#include <string>

#include "math2d/M2dTypeDefine.h"
#include "model/OpglModelManage.h"
#include "scene/OpglMaterialManage.h"
#include "utility/ServiceTemplate.h"

class TAbstractOpglModelLoadMd2er {
 protected:
  virtual ~TAbstractOpglModelLoadMd2er() = default;
};

class TOpglModelLoadMd2er;
extern TOpglModelLoadMd2er* OpglModelLoadMd2er;

class TOpglModelLoadMd2er : public TAbstractOpglModelLoadMd2er,
                            public TService<TOpglModelLoadMd2er, &OpglModelLoadMd2er> {
  RV_SERVICE(TOpglModelLoadMd2er, OpglModelLoadMd2er)

 public:
  static constexpr const char* UnitName = "OpglModelLoadMD2";

  // Set by the front door; nothing here calls them.
  TProgressEndEvent FOnProgressEnd;
  TProgressEvent FOnProgress;

  // Appends one model made of the first frame, named after the frame, and one "WhitePlastic" material
  // per skin (one when the file has no skin); every face uses the first of them. A skin's picture is
  // looked up in the model's folder by its bare file name (without regard to case when not found as
  // named); a missing picture leaves the material without texture. False, with nothing appended, for a
  // missing file, another ident or version, no frame, no triangle, a skin size of 0, an offset or count
  // the file cannot hold, or an index outside its count; the reason is noted.
  bool LoadFromFile(const std::string& FileName, T3dModels& aModels, TGLMaterials& aMaterials);

  // Writes all models as one mesh in one frame, packed to bytes over the scene's box, with one skin per
  // texture of the used materials: its picture is named after the file and the first material using it
  // (see TPictureNamer) and written beside the file by every save, over a stale file of that name.
  // Texture coordinates are stored in pixels of a 300 x 300 skin. False, with no file written, for an
  // empty list, more than 65536 vertices or texture coordinates, a face index outside its model, a
  // texture coordinate outside the 16-bit range, or a file or skin picture that cannot be written; the
  // pictures go first and the file is written to a temporary file and renamed, so a failed save keeps
  // the old one. A vertex that cannot be
  // packed (not a finite number) shows "Scale(%.2f,%.2f,%.2f)" and is stored at the box's corner.
  bool SaveToFile(const std::string& FileName, T3dModels& aModels, const TGLMaterials& aMaterials);

 private:
  TOpglModelLoadMd2er() = default;
  ~TOpglModelLoadMd2er() override = default;
};

void OpglModelLoadMD2Startup();
void OpglModelLoadMD2Shutdown();
