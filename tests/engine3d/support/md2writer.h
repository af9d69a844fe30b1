// MD2 model files for tests and benchmarks: key frames of packed vertices
// and GL command lists of strips and fans, written little-endian as the
// model reader expects them (header, frames, commands, the terminating
// zero word). Counts and the magic can be overridden to make broken files.
// Only the standard library: asset generators include it as well.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace fixtures {

struct MD2Vertex {
    std::uint8_t X = 0, Y = 0, Z = 0, Normal = 0;
};

// Position = byte x Scale + Translate, axis by axis.
struct MD2Frame {
    std::array<float, 3> Scale{1, 1, 1};
    std::array<float, 3> Translate{0, 0, 0};
    std::string Name;
    std::vector<MD2Vertex> Vertices;
};

struct MD2CommandVertex {
    float S = 0, T = 0;
    std::int32_t Index = 0;
};

// A triangle strip (count > 0) or fan (count < 0) of these vertices.
struct MD2Command {
    bool Strip = true;
    std::vector<MD2CommandVertex> Vertices;
};

struct MD2File {
    std::vector<MD2Frame> Frames;
    std::vector<MD2Command> Commands;
    bool WithCommands = true;  // false: no command section (offset 0)
    std::string Magic = "IDP2";
    // Header counts other than the data's own.
    std::optional<std::int32_t> NumVertices, NumTriangles, NumFrames;

    // The triangles the commands make.
    std::int32_t Triangles() const {
        std::int32_t n = 0;
        for (const MD2Command& c : Commands)
            if (c.Vertices.size() > 2) n += std::int32_t(c.Vertices.size()) - 2;
        return n;
    }
};

// The file's bytes (a std::string, as WriteBytes takes them).
inline std::string MD2Bytes(const MD2File& m) {
    std::string out;
    const auto i32 = [&](std::int32_t v) {
        for (int k = 0; k < 4; ++k) out.push_back(char((std::uint32_t(v) >> (8 * k)) & 0xFF));
    };
    const auto f32 = [&](float f) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        i32(std::int32_t(bits));
    };
    const std::int32_t vertices = m.Frames.empty() ? 0 : std::int32_t(m.Frames[0].Vertices.size());
    const std::int32_t frameSize = 40 + 4 * vertices;
    std::int32_t words = 0;
    for (const MD2Command& c : m.Commands) words += 1 + 3 * std::int32_t(c.Vertices.size());
    words += 1;  // the terminating zero
    const std::int32_t ofsFrames = 68;
    const std::int32_t ofsCommands = ofsFrames + frameSize * std::int32_t(m.Frames.size());
    const std::int32_t ofsEnd = ofsCommands + (m.WithCommands ? 4 * words : 0);

    out.append(m.Magic.substr(0, 4));
    out.resize(4, '\0');
    i32(8);                                         // version
    i32(256), i32(256);                             // skin size
    i32(frameSize), i32(0);                         // frame size, skins
    i32(m.NumVertices.value_or(vertices)), i32(0);  // vertices, texture coordinates
    i32(m.NumTriangles.value_or(m.Triangles()));    // triangles
    i32(m.WithCommands ? words : 0);                // command words
    i32(m.NumFrames.value_or(std::int32_t(m.Frames.size())));
    i32(ofsFrames), i32(ofsFrames), i32(ofsFrames);  // skins, coordinates, triangles
    i32(ofsFrames), i32(m.WithCommands ? ofsCommands : 0), i32(ofsEnd);
    for (const MD2Frame& f : m.Frames) {
        for (float s : f.Scale) f32(s);
        for (float t : f.Translate) f32(t);
        std::string name = f.Name.substr(0, 15);
        name.resize(16, '\0');
        out.append(name);
        for (const MD2Vertex& v : f.Vertices) {
            out.push_back(char(v.X));
            out.push_back(char(v.Y));
            out.push_back(char(v.Z));
            out.push_back(char(v.Normal));
        }
    }
    if (m.WithCommands) {
        for (const MD2Command& c : m.Commands) {
            const auto n = std::int32_t(c.Vertices.size());
            i32(c.Strip ? n : -n);
            for (const MD2CommandVertex& v : c.Vertices) {
                f32(v.S);
                f32(v.T);
                i32(v.Index);
            }
        }
        i32(0);
    }
    return out;
}

// A key frame of these positions, each axis spread over the bytes 0 .. 255
// between its smallest and largest value, so that a corner comes back within
// half a step of (largest - smallest) / 255.
inline MD2Frame MD2PackFrame(const std::string& name,
                             const std::vector<std::array<float, 3>>& positions) {
    MD2Frame frame;
    frame.Name = name;
    if (positions.empty()) return frame;
    std::array<float, 3> low = positions[0], high = positions[0];
    for (const auto& p : positions)
        for (int a = 0; a < 3; ++a) {
            low[a] = std::min(low[a], p[a]);
            high[a] = std::max(high[a], p[a]);
        }
    for (int a = 0; a < 3; ++a) {
        frame.Translate[a] = low[a];
        frame.Scale[a] = high[a] > low[a] ? (high[a] - low[a]) / 255.0f : 1.0f;
    }
    for (const auto& p : positions) {
        std::uint8_t b[3];
        for (int a = 0; a < 3; ++a) {
            const long v = std::lround((p[a] - low[a]) / frame.Scale[a]);
            b[a] = std::uint8_t(std::clamp(v, 0L, 255L));
        }
        frame.Vertices.push_back(MD2Vertex{b[0], b[1], b[2], 0});
    }
    return frame;
}

// A sheet of Columns x Rows quads in the x-y plane, one strip per row
// (2 x Columns x Rows triangles on (Columns + 1) x (Rows + 1) vertices), of
// Frames key frames in which a wave runs along it; Phase moves the wave.
// Every vertex byte is spread over the frame's scale.
inline MD2File MD2Sheet(int columns, int rows, int frames, float phase = 0) {
    MD2File m;
    const auto index = [&](int c, int r) { return std::int32_t(r * (columns + 1) + c); };
    for (int f = 0; f < frames; ++f) {
        MD2Frame frame;
        frame.Scale = {1.0f / 64, 1.0f / 64, 1.0f / 128};
        frame.Translate = {-2, -2, -1};
        frame.Name = "wave" + std::to_string(f);
        for (int r = 0; r <= rows; ++r)
            for (int c = 0; c <= columns; ++c) {
                const float x = 255.0f * float(c) / float(columns);
                const float y = 255.0f * float(r) / float(rows);
                const float wave = std::sin(
                    6.2831853f * (float(c) / float(columns) + float(f) / float(frames)) + phase);
                const float z = 127.5f + 120.0f * wave;
                frame.Vertices.push_back(MD2Vertex{std::uint8_t(std::lround(x)),
                                                   std::uint8_t(std::lround(y)),
                                                   std::uint8_t(std::lround(z)), 0});
            }
        m.Frames.push_back(std::move(frame));
    }
    for (int r = 0; r < rows; ++r) {
        MD2Command strip;
        for (int c = 0; c <= columns; ++c) {
            const float s = float(c) / float(columns);
            strip.Vertices.push_back({s, float(r + 1) / float(rows), index(c, r + 1)});
            strip.Vertices.push_back({s, float(r) / float(rows), index(c, r)});
        }
        m.Commands.push_back(std::move(strip));
    }
    return m;
}

}  // namespace fixtures
