// One frame: the passes of the scene (mirror, sky, opaque, mirror quad,
// transparent far-first), the overlay, the post-process quad, Present with
// the device-loss path, then statistics and the per-frame update.
#include "engine3d/core/engine.h"

#include "engine3d/core/effectbinder.h"
#include "engine3d/core/effectfile.h"
#include "engine3d/core/geometry.h"
#include "engine3d/core/meshpool.h"
#include "engine3d/core/renderobject.h"
#include "engine3d/core/water.h"
#include "engine3d/objects/images.h"
#include "engine3d/objects/models.h"
#include "engine3d/objects/particles.h"
#include "engine3d/objects/scenery.h"
#include "engine3d/objects/simpleobj.h"
#include "engine3d/objects/sprites.h"
#include "engine3d/objects/texts.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

// Tests one bit of a set: 6 (binary 110) has members 1 and 2 but not 0. RenderScene reads both
// passes and RenderOptions this way.
bool Has(std::uint8_t set, int member) {
    return (set >> member) & 1u;
}

void DeviceFog(IDirect3DDevice9* device, bool on) {
    if (device) device->SetRenderState(D3DRS_FOGENABLE, on ? TRUE : FALSE);
}

void WorldIdentity(IDirect3DDevice9* device) {
    if (device) device->SetTransform(D3DTS_WORLD, &IdentityMatrix);
}

// Gives null for an index out of range as well as for an empty slot, so an entry that names an
// object removed since it was collected draws nothing.
template <class T>
T* Slot(std::vector<T*>& list, std::int32_t index) {
    if (index < 0 || std::size_t(index) >= list.size()) return nullptr;
    return list[std::size_t(index)];
}

float SquaredDistance(const D3DVECTOR& a, const D3DVECTOR& b) {
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

// The squared distance of the box's farthest corner: the order key of the
// nearest-first passes. A large flat model under others (a rug or a floor
// below the table) has its centre nearer than the table's, its far corner
// not.
float FarCornerDistance(const TBoundingBox& b, const D3DVECTOR& eye) {
    // On each axis the side of the box farther from the eye is taken; together they make the
    // farthest corner. With the eye at 0 and a box from -1 to 4, x is max(1, 4) = 4.
    const float x = std::max(std::fabs(b.MinX - eye.x), std::fabs(b.MaxX - eye.x));
    const float y = std::max(std::fabs(b.MinY - eye.y), std::fabs(b.MaxY - eye.y));
    const float z = std::max(std::fabs(b.MinZ - eye.z), std::fabs(b.MaxZ - eye.z));
    return x * x + y * y + z * z;
}

TD3DVector BoxCentre(const TBoundingBox& box) {
    return TD3DVector{(box.MinX + box.MaxX) / 2, (box.MinY + box.MaxY) / 2,
                      (box.MinZ + box.MaxZ) / 2};
}

}  // namespace

// Draws one frame or tries to bring the device back. The result is 0 for a frame that was shown,
// but also before initialisation and while the device is lost, so the caller can simply try again.
// Other values come from ResetDevice or TestCooperativeLevel.
HRESULT TEngine::RenderFrame() {
    if (!Initialised) return 0;
    // Released objects (a lost device, a failed restore) are not drawn: the
    // device is reset again first; a device still lost ends the frame as
    // the loss itself did.
    if (!DeviceObjectsValid) {
        const HRESULT hr = ResetDevice();
        return hr == D3DERR_DEVICELOST ? 0 : hr;
    }
    const double t0 = GetTime(5);
    RenderOptions = 0;
    FrameStats = TFrameStats{};

    if (OnRender) {
        // The callback takes the place of the whole scene, BeginScene and EndScene included;
        // Present and the updates below still run.
        OnRender(Device);
    } else if (FAILED(Device->BeginScene())) {
        if (DeveloperBuild) Log("Rendering skipped");
    } else {
        IDirect3DSurface9* savedTarget = nullptr;
        // With a post effect the scene is drawn into PostTexture. savedTarget does two jobs: it
        // keeps the real target and, when not null, tells the end of the frame to run the effect.
        // If the surface or the current target cannot be had, the scene is drawn straight to the
        // target already set.
        if (PostEffect && PostTexture) {
            IDirect3DSurface9* surface = nullptr;
            if (SUCCEEDED(PostTexture->GetSurfaceLevel(0, &surface)) && surface) {
                if (SUCCEEDED(Device->GetRenderTarget(0, &savedTarget)))
                    Device->SetRenderTarget(0, surface);
                else
                    savedTarget = nullptr;
                surface->Release();
            }
        }
        // Stencil is included only if the depth buffer has stencil bits, since Clear fails when
        // asked for a stencil that is not there.
        const DWORD clearAll =
            D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | (StencilBits ? D3DCLEAR_STENCIL : 0);
        if (EnvMirror) {
            // Only an answer of 0 leads to drawing and to the matching EndReflection; anything
            // else skips the mirror pass.
            const std::int32_t answer = EnvMirror->BeginReflection();
            if (answer == 0) {
                EnvMirror->ClearReflection(ClearColour, FrameShortcuts);
                if (!EnvMirror->IsHidden()) {
                    if (OnRenderPass) OnRenderPass(true);
                    // RenderNoUpdate keeps the mirror pass from advancing the objects on top of
                    // the main passes. RenderMirrorPass turns on the mirror's own sorting and
                    // culling in RenderScene. Both are cleared again before the main view.
                    RenderOptions = (1u << RenderNoUpdate) | (1u << RenderMirrorPass);
                    // Bit 0 asks for everything in a single pass; bit 10 leaves out the waters,
                    // which run reflection and refraction passes of their own.
                    RenderScene(1u << 0, 1u << 10);
                    RenderOptions = 0;
                    if (OnRenderPassDone) OnRenderPassDone(true);
                }
                EnvMirror->EndReflection();
            }
        }
        WorldIdentity(Device);
        // Camera and projection are set after the mirror pass, which drew from a reflected eye,
        // and before anything of the main view is drawn.
        UpdateCamera();
        UpdateProjection();
        Device->Clear(0, nullptr, clearAll, ClearColour, 1.0f, 0);
        RenderSkyObjects();
        if (Background) Background->Render();
        if (FogOn) DeviceFog(Device, true);
        if (OnRenderPass) OnRenderPass(false);
        WorldIdentity(Device);
        if (ShadowsOn) {
            // Only depth and stencil: clearing the target as well would wipe out the sky and
            // background just drawn.
            Device->Clear(0, nullptr, D3DCLEAR_ZBUFFER | (StencilBits ? D3DCLEAR_STENCIL : 0), 0,
                          1.0f, 0);
            RenderShadowPass(0, 0);
        } else {
            // Opaque objects come first, then the mirror's quad, then the transparent objects,
            // which blend over what is already there, the mirror included.
            RenderScene(1u << 1, 0);
            if (EnvMirror) EnvMirror->Render();
            RenderScene(1u << 2, 0);
        }
        // The overlay is drawn before the target is switched back, so with a post effect it goes
        // through the effect too.
        RenderOverlay();
        if (savedTarget) {
            Device->SetRenderTarget(0, savedTarget);
            savedTarget->Release();
            // The post-process effect reads the scene from its first texture.
            EffectParams = TEffectParams{};
            EffectParams.EffectIndex = 0;
            EffectParams.Textures[0] = ComPtr<IDirect3DTexture9>(PostTexture);
            // The name from GetFileName also serves as the technique's name, here and in
            // SetTechnique below. If the effect has no technique of that name, the quad is not
            // drawn.
            EffectParams.Technique = PostEffect->GetFileName();
            BindEffectParams(*this, &EffectParams, nullptr, true);
            ID3DXEffect* effect = PostEffect->Effect;
            if (effect && PostQuad &&
                SUCCEEDED(effect->SetTechnique(PostEffect->GetFileName().c_str()))) {
                UINT passes = 0;
                // With flags of 0, Begin saves the device state and End puts it back, so the
                // effect's states do not reach the next frame.
                if (SUCCEEDED(effect->Begin(&passes, 0))) {
                    for (UINT p = 0; p < passes; ++p) {
                        if (FAILED(effect->BeginPass(p))) continue;
                        PostQuad->Render();
                        effect->EndPass();
                    }
                    effect->End();
                }
            }
        }
        Device->EndScene();
    }

    // A lost device shows up at Present, and TestCooperativeLevel then tells the cases apart:
    // usable after all, still lost, or ready for a reset. None of these exits reaches the
    // statistics and Update below, so LastFrameStats keeps the last frame that was shown.
    if (FAILED(Device->Present(nullptr, nullptr, nullptr, nullptr))) {
        const HRESULT level = Device->TestCooperativeLevel();
        if (SUCCEEDED(level)) return 0;
        if (level == D3DERR_DEVICELOST) {
            if (DeveloperBuild) Log("Device Lost");
            ResetDevice();
            return 0;
        }
        if (level == D3DERR_DEVICENOTRESET) {
            // In a window the back buffer goes by the desktop, whose format may have changed in
            // the meantime, so it is read again before the reset.
            if (PresentParams.Windowed) {
                // The display mode of the adapter in use, into its own record.
                if (AdapterIndex >= 0 && AdapterIndex <= MaxAdapters) {
                    TAdapterRecord& adapter = Adapters[AdapterIndex];
                    if (Direct3D)
                        Direct3D->GetAdapterDisplayMode(UINT(AdapterIndex), &adapter.DisplayMode);
                    PresentParams.BackBufferFormat = adapter.DisplayMode.Format;
                }
                // Zero width and height make Direct3D take the size of the window's client area.
                PresentParams.BackBufferWidth = 0;
                PresentParams.BackBufferHeight = 0;
                PresentParams.hDeviceWindow = WindowHandle;
            }
            return ResetDevice();
        }
        return level;
    }

    DeviceFog(Device, false);
    FrameStats.RenderTime = GetTime(5) - t0;
    double t = GetTime(5);
    UpdateFrameStatistics();
    FrameStats.StatisticsTime = GetTime(5) - t;
    t = GetTime(5);
    Update();
    FrameStats.UpdateTime = GetTime(5) - t;
    LastFrameStats = FrameStats;
    return 0;
}

// Draws the objects kind by kind in a fixed order. passes is a set of bits: 0 takes everything, 1
// the opaque, 2 the transparent, and 3 and 4 choose by InAllPasses. Bit n of skipKinds leaves out
// kind n. With bit 2 set, what goes through drawOrCollect is gathered first and drawn sorted by
// distance near the end.
bool TEngine::RenderScene(std::uint8_t passes, std::uint32_t skipKinds) {
    const bool noUpdate = Has(RenderOptions, RenderNoUpdate);
    // A pass without updates replaces a FrameTime above 1.0 by 0.1; 1.0 itself stays. The change
    // outlasts the pass, as FrameTime belongs to the engine.
    if (noUpdate && FrameTime > 1.0) FrameTime = 0.1;
    if (FogOn) DeviceFog(Device, true);
    if (Device) Device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    const auto skipped = [&](int kind) { return (skipKinds >> kind) & 1u; };

    TD3DVector eye{0, 0, 0};
    if (CurrentCamera >= 0 && std::size_t(CurrentCamera) < Cameras.size() &&
        Cameras[std::size_t(CurrentCamera)])
        eye = Cameras[std::size_t(CurrentCamera)]->Position;
    TObjectInfoArray collected;
    TSingleArray distances;
    const bool collect = Has(passes, 2);
    const auto takesPart = [&](TRenderobject* o, bool transparent, bool flagTests) {
        return Has(passes, 0) || (transparent && Has(passes, 2)) ||
               (!transparent && Has(passes, 1)) ||
               (flagTests && o->InAllPasses && Has(passes, 3)) ||
               (flagTests && !o->InAllPasses && Has(passes, 4));
    };
    const auto drawOrCollect = [&](TRenderobject* o, float distance) {
        TObjectInfo info;
        o->GetObjectInfo(info);
        if (collect) {
            collected.push_back(info);
            distances.push_back(distance);
        } else {
            DrawObject(info);
        }
    };

    // The pool looks at neither passes nor skipKinds, so it is rendered in each call, the
    // transparent pass included; TransparentPassEmpty allows for that.
    if (MeshPool) {
        WorldIdentity(Device);
        MeshPool->RenderEffects();
    }

    if (!skipped(9) && (Has(passes, 0) || Has(passes, 1) || Has(passes, 3))) {
        WorldIdentity(Device);
        for (std::size_t i = 0; i < Terrains.size(); ++i) {
            TD3DTerrain* t = Terrains[i];
            if (!t) continue;
            if (!noUpdate) t->Update();
            const std::int32_t n = t->RenderEffects();
            if (n > 0) {
                FrameStats.Primitives += n;
                FrameStats.Objects += 1;
                FrameStats.Terrains += 1;
            }
        }
    }

    if (!skipped(1)) {
        // The opaque pass draws the models nearest first (by the far corners
        // of their boxes), so that fewer hidden pixels are shaded; a model
        // round the eye (a room) goes last.
        // The mirror pass draws every model: there only while none is
        // transparent (their blending keeps the list's order), measured
        // from the mirror's own eye.
        bool nearestFirst = FrameShortcuts && !collect && Has(passes, 1) && !Has(passes, 0);
        TD3DVector sortEye = eye;
        if (FrameShortcuts && !collect && Has(passes, 0) && Has(RenderOptions, RenderMirrorPass) &&
            EnvMirror) {
            nearestFirst = std::none_of(D3DObjects.begin(), D3DObjects.end(),
                                        [](TD3DObject* o) { return o && o->IsTransparent(); });
            sortEye = EnvMirror->ReflectedEye;
        }
        std::vector<std::pair<float, TD3DObject*>> opaque;
        for (std::size_t i = 0; i < D3DObjects.size(); ++i) {
            TD3DObject* o = D3DObjects[i];
            if (!o) continue;
            const bool transparent = o->IsTransparent();
            if (!takesPart(o, transparent, true)) continue;
            if (!noUpdate) o->Update();
            if (nearestFirst) {
                const TBoundingBox& b = o->WorldBox;
                const bool around = PointInBox(eye, b) || PointInBox(sortEye, b);
                opaque.emplace_back(around ? std::numeric_limits<float>::infinity()
                                           : FarCornerDistance(b, sortEye),
                                    o);
                continue;
            }
            drawOrCollect(o, SquaredDistance(o->GetPosition(), eye));
        }
        // The sort is stable, so models with equal keys, such as two rooms at infinity, keep their
        // order in the list.
        std::stable_sort(opaque.begin(), opaque.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [distance, o] : opaque) drawOrCollect(o, distance);
    }

    if (!skipped(2))
        for (std::size_t i = 0; i < MD2Objects.size(); ++i) {
            TD3DMD2* o = MD2Objects[i];
            if (!o) continue;
            const bool transparent = o->IsTransparent();
            // A transparent figure is drawn in the opaque pass too.
            if (!takesPart(o, transparent, true) && !(transparent && Has(passes, 1))) continue;
            if (!noUpdate) o->Update();
            drawOrCollect(o, SquaredDistance(o->GetPosition(), eye));
        }

    if (!skipped(10) && (Has(passes, 0) || Has(passes, 2))) {
        WorldIdentity(Device);
        for (TD3DWater* w : Waters) {
            if (!w) continue;
            if (!noUpdate) w->Update();
            // Its reflection and refraction passes, then its surface.
            const std::int32_t n = w->RenderPasses();
            if (n > 0) {
                FrameStats.Primitives += n;
                FrameStats.Objects += 1;
            }
        }
    }

    if (!skipped(5))
        for (std::size_t i = 0; i < ImageArrays.size(); ++i) {
            TImageArray* a = ImageArrays[i];
            if (!a) continue;
            if (!takesPart(a, a->TransparentFlag, false)) continue;
            if (!noUpdate) a->Update();
            if (!a->IsVisible()) continue;
            TObjectInfo info;
            a->GetObjectInfo(info);
            if (!collect) {
                DrawObject(info);
                continue;
            }
            // Each visible instance is collected on its own, so that another transparent object
            // can be sorted in between two instances of the same array.
            for (std::size_t k = 0; k < a->Instances.size(); ++k) {
                TImageInstance instance;
                a->GetInstance(std::int32_t(k), instance);
                if (!instance.Visible) continue;
                info.Instance = std::int32_t(k);
                collected.push_back(info);
                distances.push_back(instance.Distance);
            }
        }

    if (!skipped(4))
        for (std::size_t i = 0; i < Images.size(); ++i) {
            TD3DImage* o = Images[i];
            if (!o) continue;
            if (!takesPart(o, o->IsBlended(), true)) continue;
            if (!noUpdate) o->Update();
            if (!o->IsVisible()) continue;
            drawOrCollect(o, SquaredDistance(BoxCentre(o->WorldBox), eye));
        }

    if (!skipped(6) && (Has(passes, 0) || Has(passes, 1) || Has(passes, 3))) {
        WorldIdentity(Device);
        // The mirror's frustum has its sides through the mirror's edges and
        // the mirror as its near plane: the labels round the board lie
        // outside it or reach no texel the quad reads, and would cost their
        // draws for no pixel.
        const bool mirrorCull = FrameShortcuts && Has(RenderOptions, RenderMirrorPass);
        for (std::size_t i = 0; i < Texts2D.size(); ++i) {
            TD2DText* t = Texts2D[i];
            if (!t) continue;
            if (!noUpdate) t->Move();
            // Culling applies to world texts in the mirror pass only. A text whose Characters are
            // still empty is rendered regardless, as is one in screen mode. The object count below
            // goes up whether the text was culled or not.
            if (!(mirrorCull && t->Visible && !t->ScreenMode && !t->Characters.empty() &&
                  (!BoxInFrustum(t->WorldBox) || (EnvMirror && !EnvMirror->BoxMayShow(t->WorldBox)))))
                t->Render();
            FrameStats.Objects += 1;
            if (t->Remove) RemoveObject(6, std::int32_t(i));
        }
    }

    if (!skipped(11))
        for (std::size_t i = 0; i < SimpleObjects.size(); ++i) {
            TSimpleObj* o = SimpleObjects[i];
            if (!o) continue;
            if (!takesPart(o, o->IsTransparent(), true)) continue;
            if (!noUpdate) o->Update();
            if (!o->IsVisible()) continue;
            drawOrCollect(o, SquaredDistance(BoxCentre(o->WorldBox), eye));
        }

    if (!skipped(12) && (Has(passes, 0) || Has(passes, 2)))
        for (std::size_t i = 0; i < ParticleSystems.size(); ++i) {
            TParticlesystem* p = ParticleSystems[i];
            if (!p) continue;
            if (!noUpdate) p->Update();
            // Particle systems count as transparent: they take part with bit 0 or 2 set, not in a
            // purely opaque pass.
            drawOrCollect(p, SquaredDistance(BoxCentre(p->WorldBox), eye));
        }

    if (collect && !collected.empty()) {
        // The test for an empty list matters because the last index is size - 1, which would be
        // -1. Far objects come first, so that nearer ones blend over them.
        QuickSortByDistance(distances, collected, 0, std::int32_t(collected.size()) - 1, false,
                            true);
        for (std::size_t k = 0; k < collected.size(); ++k) {
            const TObjectInfo& info = collected[k];
            if (info.Kind != 5) {
                DrawObject(info);
                continue;
            }
            // Neighbouring instances of one array go out as one batch.
            if (TImageArray* a = Slot(ImageArrays, info.Index)) a->AddDrawIndex(info.Instance);
            // The size test comes first so that collected[k + 1] is never read past the end. For
            // the sorted entries array 0, array 0, model 3, array 0, this draws a batch of two
            // instances, the model, then a batch of one.
            const bool runEnds = k + 1 == collected.size() || collected[k + 1].Kind != 5 ||
                                 collected[k + 1].Index != info.Index;
            if (runEnds) DrawObject(info);
        }
    }

    if (!skipped(8)) {
        WorldIdentity(Device);
        for (std::size_t i = 0; i < Texts3D.size(); ++i) {
            TD3DText* t = Texts3D[i];
            if (!t) continue;
            // Update stands before the pass test, so a purely transparent pass updates the 3D
            // texts without drawing them. Leaving that pass out would lose the update, so
            // TransparentPassEmpty counts them.
            if (!noUpdate) t->Update();
            if (!Has(passes, 0) && !Has(passes, 1)) continue;
            const std::int32_t n = t->RenderEffects();
            if (n > 0) FrameStats.Primitives += n;
            FrameStats.Objects += 1;
            if (t->DrawGroup == 1) RemoveObject(8, std::int32_t(i));
        }
    }

    DeviceFog(Device, false);
    return true;
}

// True when a purely transparent RenderScene would find nothing to do. Waters, particle systems
// and 3D texts count as soon as one exists. Apart from the pool's, visibility is not looked at, so
// a hidden blended image still gives false.
bool TEngine::TransparentPassEmpty() const {
    const auto any = [](const auto& list, auto test) {
        return std::any_of(list.begin(), list.end(), [&](auto* o) { return o && test(o); });
    };
    const auto always = [](auto*) { return true; };
    if (MeshPool && MeshPool->Visible && MeshPool->Meshes[0]) return false;
    return !any(D3DObjects, [](TD3DObject* o) { return o->IsTransparent(); }) &&
           !any(MD2Objects, [](TD3DMD2* o) { return o->IsTransparent(); }) &&
           !any(Waters, always) && !any(ImageArrays, [](TImageArray* a) { return a->TransparentFlag; }) &&
           !any(Images, [](TD3DImage* o) { return o->IsBlended(); }) &&
           !any(SimpleObjects, [](TSimpleObj* o) { return o->IsTransparent(); }) &&
           !any(ParticleSystems, always) && !any(Texts3D, always);
}

// Draws one object by kind and index and adds the result to the statistics. False means a kind
// that is not drawn this way; an empty slot gives true, because an object may have been removed
// since it was collected.
bool TEngine::DrawObject(const TObjectInfo& info) {
    WorldIdentity(Device);
    TRenderobject* o = nullptr;
    std::int32_t* counter = nullptr;
    switch (info.Kind) {
        case 1:
            o = Slot(D3DObjects, info.Index);
            counter = &FrameStats.D3DObjects;
            break;
        case 2:
            o = Slot(MD2Objects, info.Index);
            counter = &FrameStats.MD2Objects;
            break;
        case 4:
            o = Slot(Images, info.Index);
            counter = &FrameStats.Images;
            break;
        case 5:
            o = Slot(ImageArrays, info.Index);
            counter = &FrameStats.ImageArrays;
            break;
        case 11:
            o = Slot(SimpleObjects, info.Index);
            counter = &FrameStats.SimpleObjects;
            break;
        case 12:
            o = Slot(ParticleSystems, info.Index);
            counter = &FrameStats.ParticleSystems;
            break;
        default:
            return false;
    }
    if (!o) return true;
    // Vertex or primitive counts alike: only a result above 0 counts.
    const std::int32_t n = o->RenderEffects();
    if (n > 0) {
        FrameStats.Primitives += n;
        FrameStats.Objects += 1;
        *counter += 1;
        if (info.Kind == 12) FrameStats.Particles += n / 4;
    }
    // Finished particle systems and images mark themselves for removal.
    if (info.Kind != 1 && info.Kind != 2 && o->DrawGroup == 1) RemoveObject(info.Kind, info.Index);
    return true;
}

void TEngine::RenderSkyObjects() {
    if (SkyObjectA) SkyObjectA->Render();
    if (SkyObjectB) SkyObjectB->Render();
    if (SkyDome) {
        if (!Has(RenderOptions, RenderNoUpdate)) SkyDome->Update();
        SkyDome->RenderEffects();
    }
}

void TEngine::SetClipFrustum(const D3DXMATRIX& view) {
    View = view;
    if (Device) Device->SetTransform(D3DTS_VIEW, &View);
    // The planes are made from View and from Projection as it stands now, so a later change of
    // Projection needs this call again before anything is tested against FrustumPlanes.
    ExtractFrustumPlanes(View, Projection, FrustumPlanes);
}
