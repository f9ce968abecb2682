// The light tool bar's own buttons: one button per light, the lighting switch, light rotation and the
// reset of the lighting switches.
#include <QToolButton>

#include "app/MainForm.h"
#include "scene/OpglLight.h"

void TMainForm::tbLit0Click() {
  TStopRenderScope stopRender(*this);
  const int count = std::min<int>(8, static_cast<int>(OpglLighter->Lights().size()));
  for (int i = 0; i < count; ++i) OpglLighter->SetLightEnabled(i, tbLit[i]->isChecked());
  UpdateSelfLights();
}

void TMainForm::tbLightingClick() { OpglLighter->SetLighting(tbLighting->isChecked()); }

void TMainForm::tbRotateLightClick() {
  SetAutoRotateLights(tbRotateLight->isChecked());
  Render();
}

void TMainForm::tbInitialLightsClick() {
  OpglLighter->SetLightModelTwoSide(true);
  OpglLighter->SetLightModelLocal(true);
  OpglLighter->SetLighting(true);
  OpglLighter->SetShowLightBulb(false);
  OpglLighter->SetShowRadiance(false);
  OpglLighter->SetShowLightNumber(false);
  SyncLightButtons();
  Render();
}
