// The MD2 model: locating and reading the file, the key frames built from
// the GL commands, the shared mesh refilled per animation position, and
// its fixed-function draw.
#include "engine3d/objects/md2.h"

#include "engine3d/core/geometry.h"
#include "engine3d/core/meshtangents.h"
#include "engine3d/core/pakread.h"
#include "engine3d/objects/engineaccess.h"
#include "platform/base/pascal.h"
#include "platform/base/paths.h"
#include "platform/d3dx/d3dx9mesh.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {

// Loads an animated MD2 model and draws it through one mesh shared by its users. LoadFromFile
// finds the bytes, and Read turns them into raw frames and GL commands and must have finished
// before anything can be drawn. Triangles are made per key frame on demand: KeepFrames calls
// BuildFrame and keeps a few recent results. UpdateMesh copies one key frame, or a blend of two,
// into the mesh, and both render calls go through it first. Frames has one slot more than the
// model has key frames, and that last slot holds the blend.
constexpr char Magic[4] = {'I', 'D', 'P', '2'};
// Positions closer together than this reuse the mesh as it is.
constexpr float SamePosition = 0.00001f;
// A fraction up to this shows a single key frame without blending, so 3.00005 is drawn as frame 3.
constexpr float WholeFraction = 0.0001f;

// Reads a byte image as a stream does: a read that runs past the end
// raises the stream's read error.
class TByteReader {
public:
    // Keeps a reference only, so the bytes must outlive the reader.
    explicit TByteReader(const QByteArray& bytes) : bytes_(bytes) {}
    // Nothing is checked here; a position outside the data makes the next Read throw.
    void Seek(std::int64_t position) { position_ = position; }
    std::int64_t Position() const { return position_; }
    std::int64_t Remaining() const { return std::int64_t(bytes_.size()) - position_; }
    void Read(void* out, std::int64_t count) {
        // Tested before anything is copied, so a failed read leaves the output and the position
        // unchanged. Beyond the end Remaining is negative, and even an empty read fails.
        if (position_ < 0 || count < 0 || count > Remaining())
            throw std::runtime_error("Stream read error");
        // An empty read copies nothing (the list's closing command has no
        // vertices, and an empty vector's data may be null).
        if (count == 0) return;
        std::memcpy(out, bytes_.constData() + position_, std::size_t(count));
        position_ += count;
    }
    // Copies raw bytes into T, so T must be trivially copyable and laid out exactly as in the
    // file.
    template <class T>
    T Read() {
        T value{};
        Read(&value, sizeof(T));
        return value;
    }

private:
    const QByteArray& bytes_;
    std::int64_t position_ = 0;
};

// An empty result stands for a file that can't be opened as well as for an empty one. A negative
// limit reads the whole file.
QByteArray FileBytes(const std::string& path, qint64 limit = -1) {
    QFile file(QString::fromStdString(ResolvePath(path)));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return limit < 0 ? file.readAll() : file.read(limit);
}

// Normal and tangent stay zero here; they belong to the whole triangle and are filled in by
// SetNormalAndTangent.
TModelVertex Corner(const TRawVertex& p, const TGLCommandVertex& c) {
    TModelVertex v{};
    v.x = p.x;
    v.y = p.y;
    v.z = p.z;
    v.Colour = 0xFFFFFFFF;
    v.u = c.S;
    v.v = c.T;
    return v;
}

// All three corners get the same normal and tangent, which gives flat shading. The corners must
// already be in their final order, because the tangent is worked out from them.
void SetNormalAndTangent(TModelTriangle& t, const TD3DVector& n) {
    TD3DVector4 tangent{};
    const TModelVertex& a = t.V[0];
    const TModelVertex& b = t.V[1];
    const TModelVertex& c = t.V[2];
    ComputeTriangleTangent(TD3DVector(a.x, a.y, a.z), TD3DVector(b.x, b.y, b.z),
                           TD3DVector(c.x, c.y, c.z), tangent, n, a.u, a.v, b.u, b.v, c.u, c.v);
    for (TModelVertex& v : t.V) {
        v.nx = n.x;
        v.ny = n.y;
        v.nz = n.z;
        v.tx = tangent.x;
        v.ty = tangent.y;
        v.tz = tangent.z;
        v.tw = tangent.w;
    }
}

float Lerp(float a, float b, float f) {
    return a + (b - a) * f;
}

}  // namespace

TQuakeModel::TQuakeModel() : TRefObject("") {
    std::copy(std::begin(TangentVertexElements), std::end(TangentVertexElements), VertexElements);
    // Without a device, or if the call fails, the declaration stays null and the render calls
    // leave out setting it.
    if (IDirect3DDevice9* d = EngineDevice())
        if (FAILED(d->CreateVertexDeclaration(VertexElements, &VertexDeclaration)))
            VertexDeclaration = nullptr;
    // Used by Render when the caller passes no material.
    Material = MakeMaterial(MakeColorValue(1, 1, 1, 1), MakeColorValue(1, 1, 1, 1),
                            MakeColorValue(1, 1, 1, 1), MakeColorValue(0, 0, 0, 1), 50);
    CreateStateBlocks();
}

TQuakeModel::~TQuakeModel() {
    ReleaseStateBlocks();
    ReleaseAndClear(Mesh);
    ReleaseAndClear(VertexDeclaration);
}

// ---- Reading -------------------------------------------------------------------

bool TQuakeModel::LoadFromFile(const std::string& name) {
    const std::string path = ProgramFolder + "\\Data\\" + name;
    QByteArray magic, bytes;
    // A loose file under Data wins over a pak entry of the same name. If its magic is wrong the
    // load fails and the pak is not tried. Only four bytes are read at first, so a file of another
    // kind is not loaded whole.
    if (FileExists(path)) {
        magic = FileBytes(path, 4);
        if (magic == QByteArray(Magic, 4)) bytes = FileBytes(path);
    } else {
        TPakLocation where;
        // A name found nowhere returns before SetName, and the model keeps its former name.
        if (!GameEngine || GameEngine->FindInPak(name, &where) < 0) return false;
        // The magic comes from the entry's place, whatever size it has.
        magic = ReadPakBytes(PakFilePath(), TPakLocation{where.Offset, 4});
        if (magic == QByteArray(Magic, 4)) bytes = ReadPakRecord(where);
    }
    // Comes before Read, whose message about missing GL commands shows the name.
    SetName(name);
    if (magic != QByteArray(Magic, 4)) return false;
    Read(bytes);
    return true;
}

void TQuakeModel::Read(const QByteArray& bytes) {
    if (bytes.isEmpty()) return;
    TByteReader in(bytes);
    // The header is stored before it is checked, and the other methods take their counts from it.
    Header = in.Read<TMD2Header>();
    if (std::memcmp(&Header.Ident, Magic, 4) != 0) return;
    const TMD2Header& h = Header;
    // Only the signs and the triangle limit are tested here; frames, vertices and commands are
    // held to their limits as they are read.
    if (h.NumFrames < 0 || h.NumVertices < 0 || h.NumTriangles < 0 || h.NumTriangles > MaxTriangles)
        throw RangeError();

    in.Seek(h.OfsFrames);
    RawFrames.clear();
    for (std::int32_t f = 0; f < h.NumFrames; ++f) {
        if (f >= MaxFrames) throw RangeError();
        TRawFrame frame{};
        in.Read(frame.Scale, sizeof(frame.Scale));
        in.Read(frame.Translate, sizeof(frame.Translate));
        in.Read(frame.Name, sizeof(frame.Name));
        // Tested before the resize, so a wild count can't claim memory.
        if (h.NumVertices > MaxVertices) throw RangeError();
        frame.Vertices.resize(std::size_t(h.NumVertices));
        for (TRawVertex& v : frame.Vertices) {
            // Three packed coordinates and a normal index. Scale and translation belong to the
            // frame: byte 10 with scale 0.5 and translation -2 gives 3.
            std::uint8_t packed[4];
            in.Read(packed, 4);
            v.x = float(packed[0]) * frame.Scale[0] + frame.Translate[0];
            v.y = float(packed[1]) * frame.Scale[1] + frame.Translate[1];
            v.z = float(packed[2]) * frame.Scale[2] + frame.Translate[2];
            v.NormalIndex = packed[3];
        }
        RawFrames.push_back(std::move(frame));
    }

    GLCommands.clear();
    GLCommandCount = 0;
    if (h.OfsGLCommands >= 1) {
        in.Seek(h.OfsGLCommands);
        // The first pass only counts the commands, the second reads them. The loop runs in 4-byte
        // words, one for the count and three per vertex, so a fan of four (count -4) moves i on by
        // 13 and skips 48 bytes after its count. The closing zero is counted as a command too.
        for (std::int64_t i = 0; i < h.NumGLCommands;) {
            // Widened to 64 bits first, as the lowest 32-bit value has no positive counterpart.
            const std::int64_t n = std::abs(std::int64_t(in.Read<std::int32_t>()));
            in.Seek(in.Position() + 12 * n);
            i += 3 * n + 1;
            if (++GLCommandCount > MaxGLCommands) throw RangeError();
        }
        in.Seek(h.OfsGLCommands);
        GLCommands.resize(std::size_t(GLCommandCount));
        for (TGLCommand& c : GLCommands) {
            c.Count = in.Read<std::int32_t>();
            const std::int64_t n = std::abs(std::int64_t(c.Count));
            // Checked before the resize, so a damaged count raises the read error and does not
            // allocate a huge vector.
            if (12 * n > in.Remaining()) throw std::runtime_error("Stream read error");
            c.Vertices.resize(std::size_t(n));
            in.Read(c.Vertices.data(), 12 * n);
        }
    }

    // A model of 10 frames gets slots 0 to 9 for its key frames and slot 10 for the blend. The
    // drawing code takes exactly this size as the sign that frames and header belong together.
    Frames.assign(std::size_t(h.NumFrames) + 1, TModelFrame{});
    // The message once for the model, not once for each of its frames.
    if (GLCommandCount == 0 && h.NumFrames > 0 && GameEngine)
        GameEngine->ShowMessage("No GLCommands found in " + GetName());
    // The list names frames of the model read before, whose triangles have just been dropped.
    BuiltFrames_.clear();
    // All frames share the same commands, so a vertex index out of range or too many triangles
    // throws here and not in the middle of a draw.
    if (h.NumFrames > 0) KeepFrames(0, 0);
    Loaded = true;
}

namespace {
// Key frames kept built besides the two being shown.
constexpr std::size_t KeptFrames = 4;
}  // namespace

// Builds the frame if needed. The index just past the key frames gives the blend slot as
// UpdateMesh left it, and any other index throws from at(). The reference is good only until the
// frame is dropped by a later KeepFrames.
const std::vector<TModelTriangle>& TQuakeModel::FrameTriangles(std::int32_t f) const {
    if (f >= 0 && f < Header.NumFrames && std::size_t(f) < Frames.size()) KeepFrames(f, f);
    return Frames.at(std::size_t(f)).Triangles;
}

// Makes sure a and b are built and drops the oldest others. BuiltFrames_ runs from the least to
// the most recently used. Being const, it changes only this cache.
void TQuakeModel::KeepFrames(std::int32_t a, std::int32_t b) const {
    // With a equal to b the second round finds the entry just added and moves it, so no frame is
    // listed twice.
    for (const std::int32_t f : {a, b}) {
        const auto at = std::find(BuiltFrames_.begin(), BuiltFrames_.end(), f);
        if (at == BuiltFrames_.end()) {
            BuildFrame(f);
        } else {
            BuiltFrames_.erase(at);
        }
        // Added only after BuildFrame has returned; a frame whose build threw is not listed and
        // will be built again.
        BuiltFrames_.push_back(f);
    }
    // Six frames may stay. If 0 to 5 are built and 6 and 7 are asked for, 0 and 1 go. The two in
    // use are skipped however old they are, since the caller is about to read them.
    for (auto it = BuiltFrames_.begin(); BuiltFrames_.size() > KeptFrames + 2 && it != BuiltFrames_.end();) {
        if (*it == a || *it == b) {
            ++it;
            continue;
        }
        // Swapping with an empty vector gives the memory back, which clear() would not.
        std::vector<TModelTriangle>().swap(Frames[std::size_t(*it)].Triangles);
        it = BuiltFrames_.erase(it);
    }
}

// Unrolls the strips and fans into separate triangles with three corners of their own. The
// triangles come in the same order for every frame, which is what lets two frames be blended one
// by one.
void TQuakeModel::BuildFrame(std::int32_t f) const {
    const TRawFrame& raw = RawFrames[std::size_t(f)];
    std::vector<TModelTriangle>& out = Frames[std::size_t(f)].Triangles;
    out.clear();
    const auto corner = [&](const TGLCommandVertex& c) {
        // Every raw frame holds NumVertices vertices, so this one test covers them all.
        if (c.VertexIndex < 0 || c.VertexIndex >= Header.NumVertices) throw RangeError();
        return Corner(raw.Vertices[std::size_t(c.VertexIndex)], c);
    };
    for (const TGLCommand& c : GLCommands) {
        // A positive count is a strip, a negative one a fan.
        const bool strip = c.Count > 0;
        // A command of n vertices makes n - 2 triangles; the closing one and any with fewer than
        // three make none.
        for (std::size_t j = 2; j < c.Vertices.size(); ++j) {
            // The mesh and the position array are sized by NumTriangles, so more than that would
            // run past their ends.
            if (std::int32_t(out.size()) >= Header.NumTriangles) throw RangeError();
            // A fan keeps its first vertex for every triangle while a strip moves along: four
            // strip vertices give 0, 1, 2 and then 1, 2, 3.
            const TModelVertex a = corner(c.Vertices[strip ? j - 2 : 0]);
            const TModelVertex b = corner(c.Vertices[j - 1]);
            const TModelVertex d = corner(c.Vertices[j]);
            const TD3DVector n = VecCross(TD3DVector(b.x - a.x, b.y - a.y, b.z - a.z),
                                          TD3DVector(d.x - a.x, d.y - a.y, d.z - a.z));
            // Fans and even strip triangles turn round; odd strip ones keep
            // the strip's alternating order.
            TModelTriangle t{};
            // Reversing the corners turns the face round, so the normal is negated with it. In the
            // other case b, d, a is just a rotation of a, b, d, and the normal stays.
            if (!strip || (j - 2) % 2 == 0) {
                t.V[0] = d;
                t.V[1] = b;
                t.V[2] = a;
                SetNormalAndTangent(t, n * -1.0f);
            } else {
                t.V[0] = b;
                t.V[1] = d;
                t.V[2] = a;
                SetNormalAndTangent(t, n);
            }
            out.push_back(t);
        }
    }
}

// ---- The mesh --------------------------------------------------------------------

std::int32_t TQuakeModel::WholeFrame(float position) const {
    // The nearest key frame, with halves going to the even one; infinity and NaN give frame 0. The
    // clamp is done in double because a float beyond the int range must not be cast. There must be
    // at least one frame, which both callers check, as clamp needs its upper bound not to lie
    // below the lower.
    const double nearest = std::isfinite(position) ? std::nearbyint(double(position)) : 0.0;
    return std::int32_t(std::clamp(nearest, 0.0, double(Header.NumFrames - 1)));
}

void TQuakeModel::UpdateMesh(std::int32_t frameA, std::int32_t frameB, float position) {
    // A NaN position compares false and so is always worked through.
    if (Mesh && std::fabs(position - LastPosition) < SamePosition) return;
    LastPosition = position;
    const std::int32_t frames = Header.NumFrames, triangles = Header.NumTriangles;
    IDirect3DDevice9* d = EngineDevice();
    // Also stops when a failed Read has left a header that doesn't fit the frames.
    if (!d || frames <= 0 || triangles <= 0 || Frames.size() != std::size_t(frames) + 1) return;
    const float fraction = std::isfinite(position) ? position - std::trunc(position) : 0.0f;
    // Negative positions have a negative fraction and come here too; WholeFrame takes them to
    // frame 0.
    if (fraction <= WholeFraction) {
        MeshFrame = WholeFrame(position);
        // Records what the mesh holds for the facing's draw; -1 means no pair was blended.
        MeshContent = TMD2MeshContent{MeshFrame, -1, -1, 0};
    } else {
        // -1 lets the position choose the pair: 3.25 blends frames 3 and 4 with a fraction of
        // 0.25.
        if (frameA == -1) frameA = std::int32_t(std::trunc(position));
        if (frameB == -1) frameB = frameA + 1;
        if (frameA > frames - 1) frameA = frames - 1;
        // Past the end the last frame is blended with itself and not with frame 0: with 10 frames,
        // 9.5 shows frame 9.
        if (frameB > frames - 1) frameB = frameA;
        frameA = std::max(frameA, 0);
        frameB = std::max(frameB, 0);
        // Both are asked for in one call, before the references are taken, so that building one
        // can't drop the other.
        KeepFrames(frameA, frameB);
        const auto& a = Frames[std::size_t(frameA)].Triangles;
        const auto& b = Frames[std::size_t(frameB)].Triangles;
        auto& blend = Frames[std::size_t(frames)].Triangles;
        // Copying a first gives the blend its texture coordinates, colour and tangents; only
        // positions and normals are mixed below. An x of 2 going to 6 becomes 3 at a quarter.
        blend = a;
        for (std::size_t t = 0; t < blend.size(); ++t)
            for (int k = 0; k < 3; ++k) {
                TModelVertex& v = blend[t].V[k];
                const TModelVertex& w = b[t].V[k];
                v.x = Lerp(v.x, w.x, fraction);
                v.y = Lerp(v.y, w.y, fraction);
                v.z = Lerp(v.z, w.z, fraction);
                v.nx = Lerp(v.nx, w.nx, fraction);
                v.ny = Lerp(v.ny, w.ny, fraction);
                v.nz = Lerp(v.nz, w.nz, fraction);
            }
        MeshFrame = frames;
        MeshContent = TMD2MeshContent{frames, frameA, frameB, fraction};
    }
    // Made once at the full triangle count and only refilled afterwards. The managed pool lets it
    // survive a device reset.
    if (!Mesh) {
        const DWORD vertices = 3 * DWORD(triangles);
        if (FAILED(D3DXCreateMesh(DWORD(triangles), vertices, D3DXMESH_MANAGED, VertexElements, d,
                                  &Mesh)) ||
            !Mesh) {
            // With no mesh the position test at the top can't skip the work, so the next call
            // tries again.
            Mesh = nullptr;
            return;
        }
        void* data = nullptr;
        if (SUCCEEDED(Mesh->LockIndexBuffer(0, &data)) && data) {
            auto* index = static_cast<std::uint16_t*>(data);
            // No vertex is shared between triangles, so each index is simply its own number.
            for (DWORD i = 0; i < vertices; ++i) index[i] = std::uint16_t(i);
            Mesh->UnlockIndexBuffer();
        }
        // The slots no command fills stay zero in every frame.
        if (SUCCEEDED(Mesh->LockVertexBuffer(0, &data)) && data) {
            std::memset(data, 0, std::size_t(triangles) * sizeof(TModelTriangle));
            Mesh->UnlockVertexBuffer();
        }
    }
    // The blend slot has no raw frame behind it and must not be passed to KeepFrames.
    if (MeshFrame < frames) KeepFrames(MeshFrame, MeshFrame);
    const auto& shown = Frames[std::size_t(MeshFrame)].Triangles;
    void* data = nullptr;
    if (SUCCEEDED(Mesh->LockVertexBuffer(0, &data)) && data) {
        // Copied as raw memory, so TModelVertex has to match the vertex declaration byte for byte.
        std::memcpy(data, shown.data(), shown.size() * sizeof(TModelTriangle));
        Mesh->UnlockVertexBuffer();
    }
    // Needed after every refill, because the copy above replaces whole vertices, tangents
    // included.
    if (UseTangents) {
        TVectorarray normals, tangents, binormals;
        ComputeMeshTangents(Mesh, normals, tangents, binormals);
    }
}

// The caller gets its own reference and must release it. The result is null until UpdateMesh has
// made the mesh.
ID3DXMesh* TQuakeModel::GetMesh() {
    if (Mesh) Mesh->AddRef();
    return Mesh;
}

void TQuakeModel::GetTrianglePositions(TTriangleArray& triangles, float position) {
    // Without a device the caller's array is left as it was.
    if (!EngineDevice()) return;
    const std::int32_t frames = Header.NumFrames;
    // Triangles that no command fills stay at zero, as in the mesh.
    triangles.assign(std::size_t(std::max(Header.NumTriangles, 0)), TTriangle{});
    if (frames <= 0 || Frames.size() != std::size_t(frames) + 1) return;
    const float fraction = std::isfinite(position) ? position - std::trunc(position) : 0.0f;
    std::int32_t frameA = WholeFrame(position), frameB = frameA;
    // Chooses the pair as UpdateMesh does when it is given -1 for both frames, but mixes straight
    // into the caller's array, so the mesh and the blend slot are untouched.
    if (fraction > WholeFraction) {
        frameA = std::clamp(std::int32_t(std::trunc(position)), 0, frames - 1);
        frameB = frameA + 1 > frames - 1 ? frameA : frameA + 1;
    } else {
        frameB = frameA;
    }
    KeepFrames(frameA, frameB);
    const auto& a = Frames[std::size_t(frameA)].Triangles;
    const auto& b = Frames[std::size_t(frameB)].Triangles;
    const float f = fraction > WholeFraction ? fraction : 0.0f;
    for (std::size_t t = 0; t < a.size(); ++t)
        for (int k = 0; k < 3; ++k) {
            const TModelVertex &p = a[t].V[k], &q = b[t].V[k];
            triangles[t].P[k] = TD3DVector(Lerp(p.x, q.x, f), Lerp(p.y, q.y, f), Lerp(p.z, q.z, f));
        }
}

bool TQuakeModel::SetUseTangents(bool value) {
    // Takes effect when UpdateMesh next refills the mesh, not at a draw with an unchanged
    // position.
    UseTangents = value;
    return true;
}

// ---- Drawing ------------------------------------------------------------------------

void TQuakeModel::DrawMesh(TMD2Facing* facing, const D3DMATRIX* worldViewProjection) {
    IDirect3DDevice9* d = EngineDevice();
    // The facing draws only if it also has the matrix; otherwise the fixed-function path is used.
    // Callers have already made sure that Mesh exists.
    if (facing && worldViewProjection)
        facing->Draw(d, Mesh, VertexDeclaration, *worldViewProjection, MeshContent);
    else
        Mesh->DrawSubset(0);
}

std::int32_t TQuakeModel::Render(std::int32_t frameA, std::int32_t frameB, float position,
                                 const D3DMATERIAL9* material, float transparency,
                                 TMD2Facing* facing, const D3DMATRIX* worldViewProjection) {
    IDirect3DDevice9* d = EngineDevice();
    if (!d) return 0;
    // With 10 frames, 11.5 starts again at 0, while 10.5 is kept and shows the last frame.
    if (position > float(Header.NumFrames + 1)) position = 0;
    UpdateMesh(frameA, frameB, position);
    if (!Mesh) return 0;
    // Capture takes the current values of just the states recorded in the block, so it must come
    // before anything is changed. A state newly set in this method has to be recorded in
    // CreateStateBlocks too, or it will stay changed after the draw.
    if (SavedStateBlock) SavedStateBlock->Capture();
    if (DrawStateBlock) DrawStateBlock->Apply();
    // A copy, so that the alpha set below reaches neither the caller's material nor the model's
    // own.
    D3DMATERIAL9 m = material ? *material : Material;
    if (transparency > 0) {
        // A transparency of 0.25 gives an alpha of 0.75; at 0 blending stays off as the draw block
        // set it.
        m.Diffuse.a = 1 - transparency;
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        // The vertex colours are opaque white, so the alpha has to come from the material to have
        // any effect.
        d->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    }
    d->SetMaterial(&m);
    if (VertexDeclaration) d->SetVertexDeclaration(VertexDeclaration);
    DrawMesh(facing, worldViewProjection);
    if (SavedStateBlock) SavedStateBlock->Apply();
    // Counts the whole mesh, three vertices per triangle in the header, including slots left
    // empty.
    return std::int32_t(Mesh->GetNumVertices());
}

std::int32_t TQuakeModel::RenderNoStates(std::int32_t frameA, std::int32_t frameB, float position,
                                         TMD2Facing* facing, const D3DMATRIX* worldViewProjection) {
    IDirect3DDevice9* d = EngineDevice();
    if (!d) return 0;
    // States and material are the caller's business here. The position is not wrapped either: one
    // past the end shows the last frame.
    UpdateMesh(frameA, frameB, position);
    if (!Mesh) return 0;
    if (VertexDeclaration) d->SetVertexDeclaration(VertexDeclaration);
    DrawMesh(facing, worldViewProjection);
    return std::int32_t(Mesh->GetNumVertices());
}

// ---- State blocks and device loss ---------------------------------------------------

void TQuakeModel::CreateStateBlocks() {
    // Makes a repeated call harmless, as the old blocks would otherwise leak.
    ReleaseStateBlocks();
    IDirect3DDevice9* d = EngineDevice();
    if (!d) return;
    // Both blocks record the same list of states. One has its values overwritten by each Capture,
    // the other keeps those below.
    for (IDirect3DStateBlock9** block : {&SavedStateBlock, &DrawStateBlock}) {
        // A block that can't be recorded stays null, and Render goes on without it.
        if (FAILED(d->BeginStateBlock())) continue;
        // Between BeginStateBlock and EndStateBlock these calls are recorded and do not change the
        // device.
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        d->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
        d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        if (FAILED(d->EndStateBlock(block))) *block = nullptr;
    }
}

void TQuakeModel::ReleaseStateBlocks() {
    ReleaseAndClear(SavedStateBlock);
    ReleaseAndClear(DrawStateBlock);
}

// Direct3D 9 refuses to reset a device while state blocks exist, so they go first. The managed
// mesh and the vertex declaration can stay.
HRESULT TQuakeModel::InvalidateDeviceObjects() {
    ReleaseStateBlocks();
    return 0;
}

// To be called once the device has been reset, since the blocks are recorded on it anew.
HRESULT TQuakeModel::RestoreDeviceObjects() {
    CreateStateBlocks();
    return 0;
}
