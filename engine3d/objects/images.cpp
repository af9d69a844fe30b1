#include "engine3d/objects/images.h"

#include "engine3d/objects/stubsupport.h"

TD3DImage::TD3DImage(std::int32_t index, std::uint8_t kind, const TSingleArray& values,
                     const D3DVECTOR& a, const D3DVECTOR& b)
    : TRenderobject(index, kind), Values(values) {
    LocalBox = MakeBoundingBox(-0.5f, 0.5f, -0.5f, 0.5f, 0, 0);
    SetScale(b);
    SetPosition(a);
    if (kind == 4) StubCall(ClassName, "Create", index);
}

TD3DImage::~TD3DImage() {
    StubCall(ClassName, "Destroy", Info.Index);
}

std::int32_t TD3DImage::Render() {
    StubCall(ClassName, "Render", Info.Index);
    return 0;
}
void TD3DImage::Update() {
    StubCall(ClassName, "Update", Info.Index);
}
HRESULT TD3DImage::Release() {
    StubCall(ClassName, "Release", Info.Index);
    return S_OK;
}
HRESULT TD3DImage::Restore() {
    return StubRestore(ClassName, Info.Index);
}

void TD3DImage::SetTextureScale(float u, float v) {
    TextureScaleU = u;
    TextureScaleV = v;
}

std::int32_t TD3DImage::AddAnimation(std::int32_t texture, bool loop, std::uint32_t v1,
                                     std::uint32_t v2, std::uint32_t v3, std::uint32_t v4) {
    TAnimInfo a = MakeAnimInfo("", texture, 0, loop ? 1 : 0, std::int32_t(v1), std::int32_t(v2),
                               std::int32_t(v3), std::int32_t(v4));
    Animations.push_back(a);
    return std::int32_t(Animations.size()) - 1;
}

bool TD3DImage::Pick(const D3DVECTOR& origin, const D3DVECTOR& target, std::uint8_t& side,
                     TD3DVector& secondPoint, TD3DVector& hitPoint, float& distance) {
    if (RayAnswer.Set) {
        if (!RayAnswer.Hit) return false;
        side = RayAnswer.Side;
        secondPoint = RayAnswer.Point2;
        hitPoint = RayAnswer.Point;
        distance = RayAnswer.Distance;
        return true;
    }
    if (!IntersectRay(origin, target, distance)) return false;
    side = 0;
    hitPoint = secondPoint = WorldSphere.Center;
    return true;
}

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
    : TD3DImage(index, 8, values, a, b), CurrentText(info.Text), TextInfo(info) {
    ClassName = "TD3DText";
    StubCall(ClassName, "Create", index);
}

TD3DText::~TD3DText() = default;

void TD3DText::SetText(const std::string& text) {
    CurrentText = text;
}
