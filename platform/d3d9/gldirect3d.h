// The OpenGL Direct3D object (gldevice.cpp).
#pragma once

#include "platform/d3d9/d3d9.h"

// Null when no OpenGL 3.3 core context can be made.
IDirect3D9* CreateGLDirect3D();
// Tries once to make an OpenGL 3.3 core context.
bool ProbeGLContext();
