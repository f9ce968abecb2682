#pragma once
// The model store: the triangle-mesh record, the face record, state and coordinate-system marks, and
// the model service that builds, sizes, releases, joins, marks, measures, copies, converts and places
// models. The service owns no models: every operation works on the model or list the caller passes.
//
// Sections of the service: building and releasing, tests, joining lists, state marks, extents, points
// (axis conversion) — OpglModelManage.cpp; placement and transforms — OpglModelManagePlace.cpp;
// normals and the sort space — OpglModelManageNormal.cpp; clean-up, merging and splitting —
// OpglModelManageClean.cpp.
#include <cstdint>
#include <string>
#include <vector>

#include "math2d/M2dTypeDefine.h"
#include "platform/EnumSet.h"
#include "scene/OpglMaterialManage.h"
#include "scene/OpglTypeDefine.h"
#include "utility/ServiceTemplate.h"

enum TObjState : uint8_t { osNone, osHide, osSelected, osDeleted };
using TObjStates = TEnumSet<TObjState>;  // bit n for ordinal n: osNone 1, osHide 2, osSelected 4, osDeleted 8

enum TCoordSystem : uint8_t { csLocal, csWorld };

// The picture type of texture images the model writers save beside a model.
enum TRasFileExt : uint8_t { rfJpg, rfBmp };
extern const char* const RasFileExts[2];  // ".jpg", ".bmp"

enum TMirror : uint8_t { mmMirrorX, mmMirrorY, mmMirrorZ };
using TMirrors = TEnumSet<TMirror>;

using T3Cardinals = uint32_t[3];

// One face: its material's position in the material list and three 0-based index triples.
struct TTriangle {
  int32_t MatID;
  TObjStates mStates;
  union {
    struct {
      uint32_t V1, V2, V3;
    };
    T3Cardinals VertexIDs;
  };
  union {
    struct {
      uint32_t N1, N2, N3;
    };
    T3Cardinals NormalIDs;
  };
  union {
    struct {
      uint32_t T1, T2, T3;
    };
    T3Cardinals TextureIDs;
  };
};
using TTriangles = std::vector<TTriangle>;

struct T3DModel;
using T3dModels = std::vector<T3DModel>;

// Who a model is to the painter's buffers, and how often its arrays or its faces' materials changed.
// A copy is a new model (a fresh id); a move takes the id along and leaves the source a fresh one.
// The count moves only through EditModel, which every operation that changes a model's arrays in place
// (or a face's MatID) goes through; the painter rebuilds what it keeps of a model whose count moved. A
// model that ends frees its buffers through TakeRetiredModelIds.
class TModelRevision {
 public:
  TModelRevision() : FId(NextId()) {}
  TModelRevision(const TModelRevision& /*aOther*/) : FId(NextId()) {}
  TModelRevision(TModelRevision&& aOther) noexcept;
  TModelRevision& operator=(const TModelRevision& aOther);
  TModelRevision& operator=(TModelRevision&& aOther) noexcept;
  ~TModelRevision() { Retire(); }

  uint64_t Id() const { return FId; }
  uint64_t Count() const { return FCount; }
  // Set by the painter when it keeps buffers for this id.
  void MarkBuffered() const { FBuffered = true; }

 private:
  friend T3DModel& EditModel(T3DModel& aModel);
  static uint64_t NextId();
  void Retire() noexcept;

  uint64_t FId;
  uint64_t FCount = 0;
  mutable bool FBuffered = false;
};
// The ids of buffered models that ended since the last call.
std::vector<uint64_t> TakeRetiredModelIds();

// One triangle mesh. The four counts mirror the lengths of their arrays; operations walk the arrays'
// lengths and judge emptiness by them.
struct T3DModel {
  std::string Name;
  T3dPoint Position{{{0, 0, 0, 0}}};   // placement of a csLocal model
  float RotX = 0, RotY = 0, RotZ = 0;  // degrees, for a csLocal model
  TCoordSystem CoordSystem = csLocal;
  TObjStates ModelStates;
  uint32_t FaceNum = 0;
  TTriangles Faces;
  uint32_t VerticeNum = 0;
  uint32_t NormalNum = 0;
  uint32_t TextureCoordNum = 0;
  T3DPoints Vertices;
  T3DVectors Normals;
  TTextureSTs TextureCoords;
  TModelRevision Revision;
};
using P3dModels = T3dModels*;

// Write access to a model's arrays and counts (faces with their materials and indices, vertices,
// normals, texture coordinates): every public operation that changes them in place takes the model
// through here first, which moves its revision, so the painter's buffers of it are built again. Fields
// the painter reads every frame (name, placement, states) need no edit. Reading needs none either.
// tests/modelgl/ModelEditTest.cpp runs every public operation taking a model or material that is not
// const and fails on one that changes what the painter draws without coming through here.
inline T3DModel& EditModel(T3DModel& aModel) {
  ++aModel.Revision.FCount;
  return aModel;
}
inline T3dModels& EditModels(T3dModels& aModels) {
  for (T3DModel& m : aModels) EditModel(m);
  return aModels;
}

// The sort space: a uniform grid of cube cells over a model's box in which vertices are grouped by
// exact position. Cells are numbered X outermost, then Y, then Z; each group records its cell, and the
// groups in cell order (filing order within a cell) come from SortSpaceGroupOrder. A group's vertex and
// face ids (repeats kept, one per filed corner) are chained through Entries. Groups are found through a
// hash of their position, so filing never scans a crowded cell.
struct TSortGroup {
  float X, Y, Z;        // the exact position of the group
  int32_t Cell;         // its cell number
  int32_t First, Last;  // first and last entry of the group's chain
  int32_t Count;        // the number of entries (vertex ids) in the group
};
struct TSortEntry {
  int32_t PtId, FaceID, Next;
};
struct TSortSpace {
  float minx, miny, minz, maxx, maxy, maxz;
  float DW, DH, DZ;
  float DSpaceX, DSpaceY, DSpaceZ;
  int32_t XDivNum, YDivNum, ZDivNum;
  std::size_t CellNum = 0;  // (XDivNum + 1)(YDivNum + 1)(ZDivNum + 1) once made; 0 when released
  std::vector<TSortGroup> Groups;
  std::vector<TSortEntry> Entries;
  // Open-addressing table of groups: the position hash's upper half, then group index + 1 (0 free).
  std::vector<uint64_t> Slots;
  // The last group found per hash value, with its position, in front of Slots: meshes file
  // neighbouring corners one after the other, so most finds end here, in cache.
  struct TRecentGroup {
    float X, Y, Z;
    int32_t Group;  // -1 free
  };
  std::vector<TRecentGroup> Recent;
};
// The group indices walking the cells X outermost, then Y, then Z, each cell's groups in filing order.
TIntegers SortSpaceGroupOrder(const TSortSpace& aSortSpace);

// A grid of points, row by row (row 0 the image's top row).
using TPointArray2 = std::vector<T3DPoints>;

class TBitmap;
class TModelProgress;
class TOpglModelManager;
extern TOpglModelManager* OpglModelManager;

class TOpglModelManager : public TService<TOpglModelManager, &OpglModelManager> {
  RV_SERVICE(TOpglModelManager, OpglModelManager)

 public:
  static constexpr const char* UnitName = "OpglModelManage";

  // ---- building and releasing ----
  // Keeps Name; everything else zero (csLocal, no states); the four arrays get the given lengths with
  // zero elements. Arrays the model held before are replaced.
  void InitialModel(T3DModel& aModel, uint32_t NumVertice, uint32_t NumNormal, uint32_t NumTextureCoord,
                    uint32_t NumFace) const;
  // Empties the four arrays and counts; name, placement, coordinate system and states stay.
  void ReleaseModel(T3DModel& aModel) const;
  void ReleaseModels(T3dModels& aModels) const;
  void NewOneModel(T3dModels& aModels, const std::string& newModelName) const;
  // nModel gets "<name>_copy", the placement, no states, and copies of oModel's non-empty arrays.
  // Nothing for an empty oModel.
  void Copy(const T3DModel& oModel, T3DModel& nModel) const;

  // ---- tests ----
  bool IsEmpty(const T3DModel& aModel) const;
  bool IsEmpty(const T3dModels& aModels) const { return aModels.empty(); }
  bool IsEmpty(const P3dModels pModels) const { return pModels == nullptr || pModels->empty(); }

  // ---- joining lists ----
  // Appends a private scene: fromMaterials go behind toMaterials, the faces of fromModels are re-based
  // by the old material count, and the models move behind toModels (their arrays move, not copied).
  // Both from lists are empty afterwards, except when both model lists were empty: then nothing changes.
  // Memory that runs out (std::bad_alloc) leaves the to lists as they were.
  void AppendModels(T3dModels& toModels, TGLMaterials& toMaterials, T3dModels& fromModels,
                    TGLMaterials& fromMaterials) const;
  // One pass: every later model whose name repeats an earlier one (ASCII letters without regard to case)
  // is named "Mat%d" with its position; duplicates may remain.
  void RenameDuplicateName(T3dModels& aModels) const;

  // ---- state marks (the single-model forms do nothing for an empty model) ----
  void SetModelStates(T3DModel& aModel, TObjStates aStates) const;
  void AddModelStates(T3DModel& aModel, TObjStates aStates) const;
  void DelModelStates(T3DModel& aModel, TObjStates aStates) const;
  void SetModelsStates(T3dModels& aModels, TObjStates aStates) const;
  void AddModelsStates(T3dModels& aModels, TObjStates aStates) const;
  void DelModelsStates(T3dModels& aModels, TObjStates aStates) const;

  // ---- extents over the raw vertices (placement not applied) ----
  // Outputs untouched for an empty model.
  void GetModelMinMax(const T3DModel& aModel, float& minx, float& miny, float& minz, float& maxx, float& maxy,
                      float& maxz) const;
  // The box of the faces carrying InState (osNone: the whole model); start values (+-2147483648) when
  // no face carries it. An index outside the vertices raises ERangeError.
  void GetModelMinMax(const T3DModel& aModel, TObjState InState, float& minx, float& miny, float& minz, float& maxx,
                      float& maxy, float& maxz) const;
  // 1, 1, 1 for an empty model.
  void GetModelSize(const T3DModel& aModel, float& Wx, float& Hy, float& Dz) const;
  // Six zeros for an empty list.
  void GetModelsMinMax(const T3dModels& aModels, float& minx, float& miny, float& minz, float& maxx, float& maxy,
                       float& maxz) const;
  // Models startID..endID (either order); six zeros when either lies outside the list.
  void GetModelsMinMax(const T3dModels& aModels, int32_t startID, int32_t endID, float& minx, float& miny, float& minz,
                       float& maxx, float& maxy, float& maxz) const;
  // The box centre with W = 1; the origin for an empty model.
  void GetModelMinMaxCenter(const T3DModel& aModel, T3dPoint& Center) const;

  // ---- points ----
  // (x, z, -y): a Z-up file point into the Y-up scene; W is copied.
  T3dPoint LeftToRightHandCoord(const T3dPoint& pt) const;
  // (x, -z, y): back to Z-up file axes; W is copied.
  T3dPoint RightToLeftHandCoord(const T3dPoint& pt) const;
  T3dPoint XYZW_To_T3dPoint(float x, float y, float z, float w) const { return Make3dPoint4(x, y, z, w); }

  // ---- placement and transforms (degrees; offsets and angles within 1e-8 of 0 count as 0) ----
  // Adds the offset to every vertex; nothing for an empty model or a zero offset. Position stays.
  void TranslateModel(T3DModel& aModel, float aDX, float aDY, float aDZ) const;
  // Turns vertices and normals about X, then Y, then Z (origin as centre); nothing for an empty model or
  // zero angles. Position and the rotation fields stay.
  void RotateModelXYZ(T3DModel& aModel, float aRotX, float aRotY, float aRotZ) const;
  // The same turns about Z, then Y, then X.
  void RotateModelZYX(T3DModel& aModel, float aRotX, float aRotY, float aRotZ) const;
  // Position, vertices and normals times the factors; normals are not normalised again.
  void ScaleModel(T3DModel& aModel, float aScaleX, float aScaleY, float aScaleZ) const;
  // Negates the named components of Position, vertices and normals; face corners keep their order.
  void MirrorModel(T3DModel& aModel, TMirrors Mirrors) const;
  // csLocal -> csWorld by the model's rotations and Position (which are kept); others unchanged.
  void LocalToWorldSystem(T3DModel& aModel) const;
  // csWorld -> csLocal, the exact inverse; others unchanged.
  void WorldToLocalSystem(T3DModel& aModel) const;
  // A point placed by the model's rotations (X, Y, Z) and Position; W = 1.
  T3dPoint LocalToWorldSystem(const T3DModel& aModel, const T3dPoint& aPt) const;
  // The inverse of the point form above; W = 1.
  T3dPoint WorldToLocalSystem(const T3DModel& aModel, const T3dPoint& aPt) const;
  // Turns the point about Z, then Y, then X.
  void GLRotateT3dPoint(T3dPoint& aPt, float aRotX, float aRotY, float aRotZ) const;

  // ---- normals and the sort space (OpglModelManageNormal.cpp) ----
  // Face normal n = (vt0 - vt2) x (vt2 - vt1), not normalised, W = 1.
  void ComputeNormal_Face0(const T3dPoint& vt0, const T3dPoint& vt1, const T3dPoint& vt2, T3dPoint& vNormal) const;
  void ComputeNormal_Face(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2, float z2,
                          T3dPoint& vNormal) const;
  // ComputeNormals_ForSameVertices on every model. This form, the next two and RasterToModel report
  // through FOnProgress and FOnProgressEnd when the work is large (100,000 faces and more).
  void ComputeNormals(T3dModels& aModels) const;
  // One normal per vertex position: every vertex at a position gets the normalised sum of the normals of
  // the faces touching it; N := V. Empty models unchanged. A face index outside the vertices raises
  // ERangeError before anything changes. A zero sum gives (0, 0, 0).
  void ComputeNormals_ForSameVertices(T3DModel& aModel) const;
  // One normal per vertex index, averaged over the faces using it; N := V. Errors end it silently.
  void ComputeNormals(T3DModel& aModel) const;
  // Each used vertex takes the normal of the first face using it. Errors pass.
  void ComputeNormals_NoShared(T3DModel& aModel) const;
  // The per-index form over faces |frFaceID|..|toFaceId|; an end beyond the faces raises ERangeError.
  void ComputeNormals(T3DModel& aModel, int32_t frFaceID, int32_t toFaceId) const;
  // Makes normal and texture indices equal to vertex indices (last corner wins) without computing.
  void EqualPointNum(T3DModel& aModel) const;

  void InitialSortSpace(TSortSpace& aSortSpace) const;
  // Round(sqrt(VerticeNum div 2)), at most 100.
  uint16_t GetAutoSortSpaceDivision(const T3DModel& aModel) const;
  void CreateSortSpace(TSortSpace& aSortSpace, const T3DModel& aModel) const;
  void CreateSortSpace(TSortSpace& aSortSpace, uint16_t SideDivNum, float aminx, float aminy, float aminz, float amaxx,
                       float amaxy, float amaxz) const;
  // Files vertex aPtId (brought by face aFaceID) into the group of its exact position. A point outside
  // the box raises ERangeError; a NaN coordinate never matches a group and gets its own.
  void AddToSortSpace(TSortSpace& aSortSpace, const T3DModel& aModel, int32_t aPtId, int32_t aFaceID) const;
  int32_t GetSortSpaceVerticeNum(const TSortSpace& aSortSpace) const;
  bool IsEmpty(const TSortSpace& aSortSpace) const { return aSortSpace.CellNum == 0; }
  void ReleaseSortSpace(TSortSpace& aSortSpace) const;

  // ---- raster to relief (OpglModelManageRelief.cpp) ----
  // A closed, textured relief model of the image's brightness over a plate of aRes_mmPerPxl mm per input
  // pixel, aHeightZ_mm high, on a base baseThickness_mm thick, appended with one material to the scene.
  // textureBmp nil or empty: aBmp is the texture (and is brought to power-of-two sides by the texture
  // service). False and nothing appended for an empty image, a work size under 2 x 2, an image with no
  // pixel brighter than black, or an error while building (the textures made for it are deleted again);
  // then aReason, when given, says why in words that follow "no relief was made: " (memory that ran out
  // says so, through ErrorReason). The mesh is a closed 2-manifold (every edge joins two faces, once
  // each way, facing outward). Shows the busy cursor and reports its progress.
  bool RasterToModel(TBitmap* aBmp, T3dModels& aModels, TGLMaterials& aMaterials, TBitmap* textureBmp,
                     float aRes_mmPerPxl, float aHeightZ_mm, float baseThickness_mm, int32_t avgNearPxls,
                     bool blRaiseBlackPart, std::string* aReason = nullptr) const;
  // Tests: this many next RasterToModel calls raise std::bad_alloc where the mesh's arrays are made, as
  // a relief too big for the memory left does.
  mutable int32_t FailReliefsForMemory = 0;
  // Tests: this many next RasterToModel calls raise EIntOverflow there, a fault of the library's own
  // whose text says more than any window's words.
  mutable int32_t FailReliefsWithAFault = 0;
  // Height rows of Width points (row 0 the top row): X = column, Y = Height - row, Z the brightness
  // (or its window mean) scaled to Width / 5, with the black-part lift. False for an empty image.
  bool RasterToPointArray(const TBitmap* aBmp, TPointArray2& PtArray, int32_t avgNearPxls, bool blRaiseBlackPart) const;
  void Release(TPointArray2& PointArray) const;

  // ---- clean-up, merging and splitting (OpglModelManageClean.cpp) ----
  // X, Y and Z each within 1e-8; W ignored.
  bool Same(const T3dPoint& aPt, const T3dPoint& bPt) const;
  // Corner k of both faces at the same position, k = 1, 2, 3 in order.
  bool Same(const T3DModel& aModel, const TTriangle& aFace, const TTriangle& bFace) const;
  void AssignMaterialID(T3DModel& aModel, int32_t aMatID) const;
  // Appends the model's distinct MatIDs not yet listed, in face order (cleared first when DoInitialize).
  void GetUsedMaterialID(const T3DModel& aModel, const TGLMaterials& aMaterials, TIntegers& UsedMaterialIDs,
                         bool DoInitialize) const;
  // The distinct MatIDs of all models in order of first use; empty for an empty material list.
  void GetUsedMaterialID(const T3dModels& aModels, const TGLMaterials& aMaterials, TIntegers& UsedMaterialIDs) const;
  // Distinct vertex (texture) indices used by the faces, ascending.
  void GetUsedVertexID(const T3DModel& aModel, TIntegers& UsedVertexIDs) const;
  void GetUsedTextureID(const T3DModel& aModel, TIntegers& UsedTextureIDs) const;
  // Keeps the used materials in order of first use and renumbers MatID; a MatID outside the list raises
  // ERangeError before anything changes.
  void DeleteUnUsedMaterial(T3dModels& aModels, TGLMaterials& aMaterials) const;
  void ApplyFaceDeleted(T3DModel& aModel) const;
  // One vertex per used position, in sort-space order; faces renumbered.
  void DeleteDuplicateVertices(T3DModel& aMOdel) const;
  // Removes degenerate faces and faces repeating an earlier one's vertex indices in any order.
  void DeleteDuplicateFaces(T3DModel& aModel) const;
  void DeleteDuplicateOnes(T3DModel& aModel) const;
  // Drops unreferenced vertices, normals and texture coordinates (new order: first use).
  void DeleteUnUsedOnes(T3DModel& aModel) const;
  // Appends fromModel's geometry to toModel and releases fromModel.
  void MergeModels(T3DModel& toModel, T3DModel& fromModel) const;
  // Appends pieces of at most SplitFaceNum faces; orgModel may be an element of aModels.
  bool SplitModel(T3dModels& aModels, T3DModel& orgModel, int32_t SplitFaceNum, bool ReleaseOrgModel) const;
  // Removes empty models, keeping the order of the others.
  void PackModels(T3dModels& aModels) const;

  // ---- progress of long work ----
  // Set by the program as it sets the model loader's: a relief (always) and the normals of large
  // models report on the calling thread, at most once per whole percent, then once at the end.
  TProgressEndEvent FOnProgressEnd;
  TProgressEvent FOnProgress;

  // ---- settings fields ----
  TRasFileExt RasFileExt() const { return FRasFileExt; }
  void SetRasFileExt(TRasFileExt aValue) { FRasFileExt = aValue; }
  bool AutoCreateSortSpace() const { return FAutoCreateSortSpace; }

 private:
  TOpglModelManager() = default;
  ~TOpglModelManager() = default;
  // The per-index form of ComputeNormals(T3DModel&) reporting into aProgress's current stage.
  void ComputeNormals_Reported(T3DModel& aModel, TModelProgress& aProgress) const;

  TRasFileExt FRasFileExt = rfBmp;
  bool FAutoCreateSortSpace = true;
};

void OpglModelManageStartup();
void OpglModelManageShutdown();
