// The commands that change the scene itself: adding models, skinned models,
// trees, particle systems, terrains and texture layers, removing the
// selection, saving its model and detaching its effects.
#include "engine3d/editor/fedit.h"

void TFEdit::btAddModellClick() {}
void TFEdit::btAddSkinnedMeshClick() {}
void TFEdit::btAddTreeClick() {}
void TFEdit::btAddPSysClick() {}
void TFEdit::btAddTerrainClick() {}
void TFEdit::btAddLayerClick() {}
void TFEdit::btClearLayerClick() {}
void TFEdit::btRemoveClick() {}
void TFEdit::btSaveClick() {}
void TFEdit::btSaveXSClick() {}
void TFEdit::btClearEffectsClick() {}
