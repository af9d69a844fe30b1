// The DirectX version the registry reports comes from this layer.
#include "platform/base/registry.h"
#include "platform/d3d9/d3d9.h"

void D3D9InstallDirectXVersionProvider() { SetDirectXVersionProvider([] { return D3D9DirectXVersion(); }); }
