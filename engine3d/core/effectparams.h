// The per-object record that the effect binder reads (filled by
// TRenderobject::PrepareEffectParams). Declared here; the binder gives it
// its fields.
#pragma once

struct TEffectParams;
