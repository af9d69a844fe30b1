// The image arrays and 3D texts that still stand in for their classes: they
// draw nothing.
#include "engine3d/objects/images.h"

// Keeps what callers hand to arrays and texts without putting anything on the device. Array and
// text rendering both report 0, and the array's Restore and Release succeed with nothing to do.
// Setters store their values, and no code here reads them back.
TImageArray::TImageArray(std::int32_t index, const TSingleArray& values, const D3DVECTOR& a,
                         const D3DVECTOR&, const D3DVECTOR&)
    : TRenderobject(index, 5), Values(values) {
    AutoUpdateMatrix = false;
    SetPosition(a);
}

TImageArray::~TImageArray() = default;

std::int32_t TImageArray::Render() {
    return 0;
}

void TImageArray::Update() {}

HRESULT TImageArray::Release() {
    return S_OK;
}

HRESULT TImageArray::Restore() {
    return S_OK;
}

void TImageArray::SetSwayRange(float a, float b) {
    SwayA = a;
    SwayB = b;
}

// An index outside the list leaves out as the caller passed it, so fill it beforehand.
void TImageArray::GetInstance(std::int32_t index, TImageInstance& out) const {
    if (index >= 0 && index < std::int32_t(Instances.size())) out = Instances[std::size_t(index)];
}

TD3DText::TD3DText(std::int32_t index, const TSingleArray& values, const TTextInfo& info,
                   const D3DVECTOR& a, const D3DVECTOR& b)
    : TD3DImage(index, 0.5f, 0.5f, a, b, 2, false, true, ImageFixed, 0xFFFFFFFF, ImageAdditive, 1,
                8),
      Values(values),
      CurrentText(info.Text),
      TextInfo(info) {}

TD3DText::~TD3DText() = default;

// Overrides the image's Render, which would otherwise draw the base quad.
std::int32_t TD3DText::Render() {
    return 0;
}

void TD3DText::Update() {}

void TD3DText::SetText(const std::string& text) {
    CurrentText = text;
}
