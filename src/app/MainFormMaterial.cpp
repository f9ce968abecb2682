// The settings panel's "Set Material": the material dialog over the picked face's material.
#include <QDialog>
#include <QTimer>
#include <exception>

#include "app/MainForm.h"
#include "gui/MaterialSetting.h"
#include "platform/Errors.h"
#include "platform/OnExit.h"
#include "scene/OpglCamera.h"
#include "scene/OpglLight.h"

void TMainForm::BitBtn2Click() {
  if (FModels.empty() || FActModelID < 0) return;
  if (FActFaceID < 0) FActFaceID = 0;
  const bool timerOn = Timer1->isActive();
  Timer1->stop();
  const bool autoRotate = FAutoRotateLights;
  SetAutoRotateLights(false);
  const bool showBulb = OpglLighter != nullptr && OpglLighter->ShowLightBulb();
  // The dialog's lights bar works on the light service itself; the window's own lights come back after.
  TOnExit restore([this, timerOn, autoRotate, showBulb] {
    if (OpglLighter != nullptr) {
      OpglLighter->RestoreLights(FLights);
      OpglLighter->SetShowLightBulb(showBulb);
    }
    SetTimerEnabled(Timer1, timerOn);
    SetAutoRotateLights(autoRotate);
    // The preview drew with our context: set our projection up again.
    if (RenderContextCurrent()) SetupViewProjection();
    Render();
  });
  // The bulbs would stand in the preview's picture.
  if (OpglLighter != nullptr) OpglLighter->SetShowLightBulb(false);
  if (static_cast<std::size_t>(FActModelID) >= FModels.size()) throw ERangeError();
  const T3DModel& model = FModels[static_cast<std::size_t>(FActModelID)];
  if (static_cast<std::size_t>(FActFaceID) >= model.Faces.size()) throw ERangeError();
  const int32_t materialId = model.Faces[static_cast<std::size_t>(FActFaceID)].MatID;
  if (materialId < 0 || static_cast<std::size_t>(materialId) >= FMaterials.size()) throw ERangeError();
  TMaterialSetDlg dialog(this, FMaterials[static_cast<std::size_t>(materialId)], GLPaintBox1);
  if (dialog.exec() == QDialog::Accepted) FMaterials[static_cast<std::size_t>(materialId)] = dialog.ActMaterial();
}
