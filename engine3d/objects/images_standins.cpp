// The image arrays and 3D texts that still stand in for their classes: they
// record their calls and draw nothing.
#include "engine3d/objects/images.h"

#include "engine3d/objects/stubsupport.h"

TImageArray::TImageArray(std::int32_t index, const TSingleArray& values, const D3DVECTOR& a,
                         const D3DVECTOR&, const D3DVECTOR&)
    : TRenderobject(index, 5), Values(values) {
    AutoUpdateMatrix = false;
    SetPosition(a);
    StubCall("TImageArray", "Create", index);
}

TImageArray::~TImageArray() {
    StubCall("TImageArray", "Destroy", Info.Index);
}

REDUDE_STUB_RENDER_BODIES(TImageArray)

void TImageArray::SetSwayRange(float a, float b) {
    SwayA = a;
    SwayB = b;
}

void TImageArray::GetInstance(std::int32_t index, TImageInstance& out) const {
    if (index >= 0 && index < std::int32_t(Instances.size())) out = Instances[std::size_t(index)];
}

TD3DText::TD3DText(std::int32_t index, const TSingleArray& values, const TTextInfo& info,
                   const D3DVECTOR& a, const D3DVECTOR& b)
    : TD3DImage(index, 0.5f, 0.5f, a, b, 2, false, true, ImageFixed, 0xFFFFFFFF, ImageAdditive, 1,
                8),
      Values(values),
      CurrentText(info.Text),
      TextInfo(info) {
    StubCall("TD3DText", "Create", index);
}

TD3DText::~TD3DText() {
    StubCall("TD3DText", "Destroy", Info.Index);
}

std::int32_t TD3DText::Render() {
    StubCall("TD3DText", "Render", Info.Index);
    return 0;
}

void TD3DText::Update() {
    StubCall("TD3DText", "Update", Info.Index);
}

HRESULT TD3DText::Release() {
    StubCall("TD3DText", "Release", Info.Index);
    return TD3DImage::Release();
}

HRESULT TD3DText::Restore() {
    if (FAILED(StubRestore("TD3DText", Info.Index))) return E_FAIL;
    return TD3DImage::Restore();
}

bool TD3DText::Pick(const D3DVECTOR& start, const D3DVECTOR& end, float& u, float& v,
                    float& distance, TD3DVector& localHit, TD3DVector& worldHit, bool& detail) {
    if (!RayAnswer.Set)
        return TD3DImage::Pick(start, end, u, v, distance, localHit, worldHit, detail);
    return AnswerImagePick(RayAnswer, distance, localHit, worldHit, detail);
}

void TD3DText::SetText(const std::string& text) {
    CurrentText = text;
}
