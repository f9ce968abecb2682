// Picking: a click in the view picks models or faces by the pick mode; the active model and face.
// Tests: tests/app/MainFormTest.cpp tests/app/MainFormMaterialTest.cpp tests/app/xvfb/MainWindowSmokeTest.cpp
#include <QListWidget>

#include "app/MainForm.h"
#include "app/StatusPanels.h"
#include "gui/RadioGroup.h"
#include "platform/Format.h"
#include "platform/UiServices.h"
#include "scene/OpglCamera.h"

// Turns a left click in the view into picked models or faces, as the work flag directs, and keeps
// the active model and face indices with the status text that describes them. A click first drops
// the old pick, then lets the picker test the scene, fills the matching list and activates the
// first hit through SetActModelID and SetActFaceID. The model goes first, because the face index
// is looked up within the active model. An index of -1 means nothing is active. The radio group
// and the work flag mirror each other by numeric value.
void TMainForm::GLPaintBox1PointClick(TMouseButton Button, TShiftState /*Shift*/, TPoint ClickXY) {
  // The range test relies on enum order: flags after gwPickFaces do not pick, so a new picking
  // mode has to stand between gwNone and gwPickFaces.
  if (FWorkFlag == gwNone || FWorkFlag > gwPickFaces || Button != mbLeft) return;
  lbxPickModels->clear();
  lbxModelFace->clear();
  SetStatusText(3, "");
  OpglModelManager->DelModelsStates(FModels, TObjStates{osSelected});
  TMainFormState& state = MainFormState();
  state.LastClickXY = ClickXY;
  const TPoint pick = ClientToAbsoluteViewPort(ClickXY);
  // The pick projects as the frame on screen does, from where the eye stands now.
  FitViewPlanes();
  // The out-of-range path also empties PickedModels and PickedFaces, so it has to run before the
  // picker fills them.
  SetActModelID(-1);
  SetActFaceID(-1);
  if (RenderContextCurrent() && !FModels.empty()) {
    switch (FWorkFlag) {
      case gwPickModel: {
        int32_t model = -1;
        if (OpglModelPicker->PickOneModel(FModels, FMaterials, pick, GLView(), model)) {
          lbxPickModels->addItem(QString::fromStdString(FModels[static_cast<size_t>(model)].Name));
          SetActModelID(model);
        }
        break;
      }
      case gwPickModels:
        if (OpglModelPicker->PickModels(FModels, FMaterials, pick, GLView(), state.PickedModels)) {
          for (int32_t id : state.PickedModels)
            lbxPickModels->addItem(QString::fromStdString(FModels[static_cast<size_t>(id)].Name));
          // Taking front() relies on PickModels returning true only with at least one entry. The
          // list shows every hit, but only this first one becomes active.
          SetActModelID(state.PickedModels.front());
          lbxPickModels->setCurrentRow(0);
        }
        break;
      case gwPickFace: {
        int32_t model = -1;
        int32_t face = -1;
        if (OpglModelPicker->PickFace(FModels, FMaterials, pick, GLView(), model, face)) {
          lbxModelFace->addItem(
              QString::fromStdString(Format("%s - F%d", {FModels[static_cast<size_t>(model)].Name, face})));
          // Model before face: SetActFaceID reads FActModelID to find the triangle, and with -1
          // still there it would leave the panel blank.
          SetActModelID(model);
          SetActFaceID(face);
          lbxModelFace->setCurrentRow(0);
        }
        break;
      }
      case gwPickFaces:
        if (OpglModelPicker->PickFaces(FModels, FMaterials, pick, GLView(), state.PickedFaces)) {
          for (const TModelFaceID& id : state.PickedFaces)
            lbxModelFace->addItem(QString::fromStdString(
                Format("%s - F%d", {FModels[id.ModelID].Name, static_cast<int64_t>(id.FaceID)})));
          SetActModelID(static_cast<int32_t>(state.PickedFaces.front().ModelID));
          SetActFaceID(static_cast<int32_t>(state.PickedFaces.front().FaceID));
          lbxModelFace->setCurrentRow(0);
        }
        break;
      default: break;
    }
  }
  // The picking passes leave their pick projection behind.
  if (RenderContextCurrent()) SetupViewProjection();
  // Drawn after a miss too, so that the dropped selection leaves the screen.
  Render();
}

// A valid index adds osSelected to its model without taking it from another: going from 2 straight
// to 5 leaves both marked. Pass -1 first to switch, as the click handler does.
void TMainForm::SetActModelID(int32_t aValue) {
  FActModelID = aValue;
  // The commands on the picked model follow the pick.
  UpdateActions();
  if (aValue < 0 || aValue >= static_cast<int32_t>(FModels.size())) {
    OpglModelManager->DelModelsStates(FModels, TObjStates{osSelected});
    FActFaceID = -1;
    // Every command that changes the scene's models (Close All, Open, the relief import) drops the
    // pick here: the lists must not go on naming models that were released.
    if (lbxPickModels != nullptr) lbxPickModels->clear();
    if (lbxModelFace != nullptr) lbxModelFace->clear();
    MainFormState().PickedModels.clear();
    MainFormState().PickedFaces.clear();
    SetStatusText(4, "");
    return;
  }
  T3DModel& m = FModels[static_cast<size_t>(aValue)];
  m.ModelStates.Include(osSelected);
  // The figures show whole; a long name gives way.
  SetStatusText(4, "[" + m.Name + "]",
                PointText(m.Position.X, m.Position.Y, m.Position.Z) +
                    Format(" F:%d, V:%d, N:%d, T:%d ",
                           {static_cast<int64_t>(m.Faces.size()), static_cast<int64_t>(m.Vertices.size()),
                            static_cast<int64_t>(m.Normals.size()), static_cast<int64_t>(m.TextureCoords.size())}));
}

// The index is stored even when it fits no face; the checks below only decide whether panel 3 gets
// a text.
void TMainForm::SetActFaceID(int32_t aValue) {
  FActFaceID = aValue;
  SetStatusText(3, "");
  if (FActModelID < 0 || FActModelID >= static_cast<int32_t>(FModels.size()) || aValue < 0) return;
  const T3DModel& m = FModels[static_cast<size_t>(FActModelID)];
  // The size is made signed before the subtraction: with no faces the limit is -1, so index 0
  // returns here instead of passing a wrapped, huge limit.
  if (aValue > static_cast<int32_t>(m.Faces.size()) - 1) return;
  const TTriangle& f = m.Faces[static_cast<size_t>(aValue)];
  const size_t n = m.Vertices.size();
  if (f.V1 >= n || f.V2 >= n || f.V3 >= n) return;
  const T3dPoint& a = m.Vertices[f.V1];
  const T3dPoint& b = m.Vertices[f.V2];
  const T3dPoint& c = m.Vertices[f.V3];
  // Shows the triangle's centroid in the model's own coordinates, without its Position: corners at
  // X 0, 3 and 6 give 3. Summing in double keeps float rounding out of the average.
  SetStatusText(3, "",
                "FaceCxy" + PointText((double{a.X} + b.X + c.X) / 3, (double{a.Y} + b.Y + c.Y) / 3,
                                      (double{a.Z} + b.Z + c.Z) / 3));
}

// The point returns to the world origin, so the next frame draws the cursor's cube there, from -2
// to 2 on each axis. No frame is requested here.
void TMainForm::ForgetCursorPoint() {
  TMainFormState& state = MainFormState();
  state.CursorWorldX = 0;
  state.CursorWorldY = 0;
  state.CursorWorldZ = 0;
  SetStatusText(0, "");
}

void TMainForm::SetWorkFlag(TGLWorkFlag aValue) {
  FWorkFlag = aValue;
  UiServices().SetCursor(crDefault);
  // The flag's value serves as the item index, so the radio items must stand in the order of
  // TGLWorkFlag; rdgpWorkFlagClick casts back the same way.
  rdgpWorkFlag->SetItemIndex(static_cast<int>(aValue));
}

void TMainForm::rdgpWorkFlagClick() {
  const int index = rdgpWorkFlag->ItemIndex();
  // A negative index names no item, and the current flag stays.
  if (index < 0) return;
  SetWorkFlag(static_cast<TGLWorkFlag>(index));
}

void TMainForm::lbxPickModelsClick() { FocusSettingsEdit(); }
