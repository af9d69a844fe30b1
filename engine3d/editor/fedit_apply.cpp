// Writing the boxes back into the selected object and the light sources:
// ApplyEdits, the check boxes that act at once, the texture and place buttons.
#include "engine3d/editor/fedit.h"

void TFEdit::ApplyEdits() {}
void TFEdit::bLoadTexCClick() {}
void TFEdit::bLoadNormalMapClick() {}
void TFEdit::bPlaceClick() {}
void TFEdit::cbBoundsClick() {}
void TFEdit::cbSphereClick() {}
void TFEdit::cbStatistikClick() {}
void TFEdit::cbWireFrameClick() {}
void TFEdit::cbVisibleClick() {}
void TFEdit::cbCenterCamClick() {}
void TFEdit::cbCenterClick() {}
void TFEdit::cbShowBlockBoundsClick() {}
void TFEdit::cbShowQuadBoundsClick() {}
void TFEdit::cbTRenderFieldsClick() {}
void TFEdit::cbIALightingClick() {}
void TFEdit::cbIAShowBoundsClick() {}
