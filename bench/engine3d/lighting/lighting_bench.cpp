// lighting_bench [frames]: 200 lit spheres on a 640 x 480 target, drawn with
// each technique of lights.fx; one line per technique with the time of a
// frame (drawing and waiting for the pixels).
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "tests/engine3d/effects/effectpixels.h"

using namespace fxtest;

// Times the effect techniques one at a time by drawing the same grid of spheres through the D3DX
// effect. Camera, material, textures and lights are set once up front; the per-sphere matrices are
// written inside the frame lambda, which the warm-up and the timed loop share. Each of the eight
// base names runs twice, plain and with "Trans" appended, and a name that cannot be selected is
// reported and skipped. Reads of the target before and after the timed loop keep earlier work out
// and the last frame in.
int main(int argc, char** argv) {
    // atoi gives 0 for text that is no number, and max lifts 0 or a negative count to 1, so the
    // division by frames at the end is never by zero.
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    Scene scene;
    if (!scene.Open(640, 480)) {
        std::printf("lighting_bench: no OpenGL 3.3 core context\n");
        return 1;
    }
    std::string message;
    ID3DXEffect* fx = scene.Load("lights.fx", &message);
    if (!fx) {
        std::printf("lighting_bench: lights.fx: %s\n", message.c_str());
        return 1;
    }
    Camera camera;
    camera.eye = {0, 0, -24};
    D3DVECTOR at{0, 0, 0}, up{0, 1, 0};
    D3DXMatrixLookAtLH(&camera.view, &camera.eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&camera.proj, 3.14159265f / 3, 640.0f / 480.0f, 1.0f, 100.0f);
    SetTransforms(fx, camera);
    SetMaterial(fx, Material{});
    fx->SetTexture("colorMapTexture", scene.Solid(0xFFC0A080));
    fx->SetTexture("normalMapTexture", scene.Solid(0xFF8080FF));
    fx->SetTexture("gTex", scene.Solid(0xFFFFFFFF));
    Light l;
    for (int i = 0; i < 3; ++i) {
        // The lights stand at x = -12, 0 and 12, on the camera's side of the grid, which lies in
        // the plane z = 0.
        l.pos = {-12.0f + 12.0f * float(i), 6, -6};
        l.radius = 40;
        SetLight(fx, "lights[" + std::to_string(i) + "].", l);
    }
    // The projected light borrows the camera's matrix, and its position below equals camera.eye.
    // This is taken before the frame lambda first changes camera.world.
    D3DXMATRIX wvp = camera.WorldViewProj();
    Set(fx, "gLightWVP", wvp);
    Set(fx, "gLight.diffuse", Colour{1, 1, 1, 1});
    Set(fx, "gLight.posW", 0, 0, -24);

    // 20 x 10 spheres of radius 0.5, one unit apart.
    std::vector<D3DXMATRIX> worlds;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            D3DXMATRIX w, s, t;
            D3DXMatrixScaling(&s, 0.5f, 0.5f, 0.5f);
            D3DXMatrixTranslation(&t, float(x) - 9.5f, float(y) - 4.5f, 0);
            // Scale comes first, then translation: in the reverse order the offsets would be
            // halved too. Columns run from x = -9.5 to 9.5 and rows from y = -4.5 to 4.5, so the
            // grid is centred on the point the camera looks at.
            D3DXMatrixMultiply(&w, &s, &t);
            worlds.push_back(w);
        }

    IDirect3DDevice9* dev = scene.dev;
    const char* techniques[] = {"PerPixelPointLighting",
                                "PerPixelPointLightingMultiPass2",
                                "PerPixelPointLightingMultiPass3",
                                "PerPixelPointLightingProjected",
                                "NormalMappingPointLighting",
                                "NormalMappingPointLightingMultiPass2",
                                "NormalMappingPointLightingMultiPass3",
                                "NormalMappingPointLightingProjected"};
    for (const char* base : techniques)
        for (const std::string& name : {std::string(base), std::string(base) + "Trans"}) {
            // An unknown name yields a null handle, which SetTechnique refuses, so a missing
            // technique costs one line of output and not the run.
            if (FAILED(fx->SetTechnique(fx->GetTechniqueByName(name.c_str())))) {
                std::printf("lighting_bench: %s missing\n", name.c_str());
                continue;
            }
            auto frame = [&] {
                scene.Clear(0xFF202020);
                dev->SetVertexDeclaration(scene.decl);
                dev->SetStreamSource(0, scene.vb, 0, sizeof(Vertex));
                dev->SetIndices(scene.ib);
                dev->BeginScene();
                UINT passes = 0;
                fx->Begin(&passes, 0);
                for (UINT p = 0; p < passes; ++p) {
                    fx->BeginPass(p);
                    for (const D3DXMATRIX& w : worlds) {
                        // The two camera calls below derive their matrices from camera.world, so
                        // it must be set before them.
                        camera.world = w;
                        Set(fx, "worldMatrix", w);
                        Set(fx, "worldViewProjectionMatrix", camera.WorldViewProj());
                        Set(fx, "worldInverseTransposeMatrix", camera.WorldInverseTranspose());
                        // Parameters changed between BeginPass and EndPass reach the device only
                        // through CommitChanges; without it the spheres would not be drawn with
                        // their own matrices.
                        fx->CommitChanges();
                        dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, scene.vertexCount, 0,
                                                  scene.triangles);
                    }
                    fx->EndPass();
                }
                fx->End();
                dev->EndScene();
                dev->Present(nullptr, nullptr, nullptr, nullptr);
            };
            // One untimed frame takes the first-use costs of the technique, and the read after it
            // drains that work before the clock starts.
            frame();
            scene.Read();
            auto start = std::chrono::steady_clock::now();
            for (int f = 0; f < frames; ++f) frame();
            scene.Read();  // waits for the last frame
            double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
            std::printf("lighting_bench: %s %.2f ms/frame\n", name.c_str(), ms / frames);
        }
    return 0;
}
