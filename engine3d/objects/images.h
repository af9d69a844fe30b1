// Images and billboards (kind 4), image arrays (kind 5) and 3D texts (kind
// 8): stand-ins that record their calls. The "values" are the ones the
// factories pass through unchanged, in their order.
#pragma once

#include "engine3d/core/renderobject.h"
#include "engine3d/objects/stubray.h"

class TD3DImage : public TRenderobject {
public:
    TD3DImage(std::int32_t index, std::uint8_t kind, const TSingleArray& values, const D3DVECTOR& a,
              const D3DVECTOR& b);
    ~TD3DImage() override;
    std::int32_t Render() override;
    void Update() override;
    HRESULT Release() override;
    HRESULT Restore() override;
    void SetTextureScale(float u, float v);
    std::int32_t AddAnimation(std::int32_t texture, bool loop, std::uint32_t v1, std::uint32_t v2,
                              std::uint32_t v3, std::uint32_t v4);
    bool IsBlended() const { return Opacity < 1 || Blending; }
    bool Pick(const D3DVECTOR& origin, const D3DVECTOR& target, std::uint8_t& side,
              TD3DVector& secondPoint, TD3DVector& hitPoint, float& distance);

    TSingleArray Values;
    float TextureScaleU = 1, TextureScaleV = 1;
    float Opacity = 1;
    bool Blending = false;
    TArrAnimInfo Animations;
    TStubRayAnswer RayAnswer;

protected:
    const char* ClassName = "TD3DImage";
};

struct TImageInstance {
    TD3DVector Position{};
    bool Visible = true;
    float Distance = 0;  // from the camera
};

class TImageArray : public TRenderobject {
public:
    TImageArray(std::int32_t index, const TSingleArray& values, const D3DVECTOR& a,
                const D3DVECTOR& b, const D3DVECTOR& c);
    ~TImageArray() override;
    std::int32_t Render() override;
    void Update() override;
    HRESULT Release() override;
    HRESULT Restore() override;
    HRESULT RestoreDeviceObjects() { return Restore(); }
    HRESULT InvalidateDeviceObjects() { return Release(); }
    void SetSwayRange(float a, float b);
    void GetInstance(std::int32_t index, TImageInstance& out) const;
    void AddDrawIndex(std::int32_t instance) { DrawList.push_back(instance); }

    TSingleArray Values;
    float SwayA = 0.15f, SwayB = 0.15f;
    bool TransparentFlag = false;
    std::vector<TImageInstance> Instances;
    TIntArray DrawList;
};

class TD3DText : public TD3DImage {
public:
    TD3DText(std::int32_t index, const TSingleArray& values, const TTextInfo& info,
             const D3DVECTOR& a, const D3DVECTOR& b);
    ~TD3DText() override;
    void SetText(const std::string& text);

    std::string CurrentText;
    TTextInfo TextInfo;
    bool RemoveFlag = false;
};
