// The back buffer read into a picture, for pixel tests, screenshots and
// benchmarks that save what a frame drew.
#pragma once

#include <QImage>

#include "platform/d3d9/d3d9.h"

// A copy of the back buffer as 32-bit RGB; a null picture when it cannot be read.
inline QImage BackBufferImage(IDirect3DDevice9* device) {
    IDirect3DSurface9* back = nullptr;
    if (!device || FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) || !back)
        return {};
    D3DSURFACE_DESC desc{};
    back->GetDesc(&desc);
    D3DLOCKED_RECT locked{};
    QImage image;
    if (SUCCEEDED(back->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        image = QImage(static_cast<const uchar*>(locked.pBits), int(desc.Width), int(desc.Height),
                       locked.Pitch, QImage::Format_RGB32)
                    .copy();
        back->UnlockRect();
    }
    back->Release();
    return image;
}
