// The render-time label of a render object's debug text, refreshed by the
// draw wrapper after every Render.
#pragma once

class TRenderobject;

// While the object shows its debug text: the render result and the render
// time in whole microseconds, placed on top of the object's box. A label
// that already shows them is left alone.
void RefreshDebugText(TRenderobject& object);
