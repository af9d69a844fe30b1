// The OpenGL 3.3 core device (being built).
#include "platform/d3d9/gldirect3d.h"

IDirect3D9* CreateGLDirect3D() { return nullptr; }
bool ProbeGLContext() { return false; }
