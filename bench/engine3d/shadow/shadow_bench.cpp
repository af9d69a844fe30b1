// Volumes of a closed 3,000-face mesh rebuilt for 200 light positions on the
// null device: silhouette search, volume mesh and its cleaning.
#include "engine3d/core/engine.h"
#include "engine3d/core/shadow.h"
#include "platform/d3d9/d3d9test.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

int main() {
    const auto folder = std::filesystem::temp_directory_path() / "shadow_bench";
    std::filesystem::create_directories(folder / "Data");
    ProgramFolder = folder.string();
    // The null device is given a pointer to these settings, so they stay in scope until it is
    // switched off at the end of main.
    D3D9NullSettings settings;
    D3D9UseNullDevice(&settings);
    auto* engine = new TEngine();
    engine->Init(nullptr);
    if (!engine->Initialised) {
        std::fprintf(stderr, "shadow_bench: no device\n");
        return 1;
    }

    // A latitude-longitude sphere of 50 slices and 31 stacks: 3,000 faces.
    const int slices = 50, stacks = 31;
    // The poles are vertices 0 and 1; the 30 rings between them follow, 50 vertices each, 1,502 in
    // total.
    std::vector<TD3DVector> vertices{{0, 1, 0}, {0, -1, 0}};
    for (int s = 1; s < stacks; ++s) {
        const float phi = 3.14159265f * float(s) / float(stacks);
        for (int k = 0; k < slices; ++k) {
            const float theta = 6.2831853f * float(k) / float(slices);
            vertices.push_back(TD3DVector{std::sin(phi) * std::cos(theta), std::cos(phi),
                                          std::sin(phi) * std::sin(theta)});
        }
    }
    // The modulo joins the last slice to the first: at(1, 50) is at(1, 0), vertex 2. Sharing these
    // vertices keeps the mesh closed, without a seam that would show up as extra edges. The
    // largest index, 1501, fits 16 bits.
    auto at = [&](int s, int k) { return std::uint16_t(2 + (s - 1) * slices + (k % slices)); };
    std::vector<std::uint16_t> indices;
    for (int k = 0; k < slices; ++k) {
        indices.insert(indices.end(), {0, at(1, k + 1), at(1, k)});
        // s runs from 1 to 29: 58 triangles a slice, and 2 at the poles make 60, times 50 slices
        // 3,000.
        for (int s = 1; s + 1 < stacks; ++s) {
            indices.insert(indices.end(), {at(s, k), at(s, k + 1), at(s + 1, k)});
            indices.insert(indices.end(), {at(s, k + 1), at(s + 1, k + 1), at(s + 1, k)});
        }
        indices.insert(indices.end(), {1, at(stacks - 1, k), at(stacks - 1, k + 1)});
    }
    const int faces = int(indices.size() / 3);

    TD3DShadowVolume volume;
    const int builds = 200;
    std::size_t edges = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < builds; ++i) {
        const float a = 6.2831853f * float(i) / float(builds);
        // The light circles at height 4 and radius 5, about 6.4 from the centre and so well
        // outside the unit sphere.
        const TD3DVector light{5 * std::cos(a), 4, 5 * std::sin(a)};
        volume.Build(vertices.data(), indices.data(), 12, faces, light, 100, false);
        // Summed to print the average per build, a figure that shows whether a change in speed
        // came with a change in the silhouette.
        edges += volume.Edges.size();
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("shadow_bench: %d faces, %.3f ms/build, %zu silhouette edges\n", faces,
                ms / builds, edges / std::size_t(builds));
    // The engine goes first, while the null device it was initialised on is still selected.
    delete engine;
    D3D9UseNullDevice(nullptr);
    return 0;
}
