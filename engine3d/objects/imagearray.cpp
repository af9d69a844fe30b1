// The image array: many copies of one quad standing on the ground, each
// turned and scaled at random, whose top corners sway. All copies live in
// one world-space vertex buffer; the index buffer is written from the draw
// list before each draw.
#include "engine3d/objects/images.h"

#include "engine3d/core/effectbinder.h"
#include "engine3d/core/effectfile.h"
#include "engine3d/core/effectparams.h"
#include "engine3d/core/engine.h"
#include "engine3d/core/geometry.h"
#include "engine3d/core/random.h"
#include "engine3d/objects/engineaccess.h"
#include "engine3d/objects/simpleobj.h"
#include "engine3d/objects/terrain.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float Pi = 3.1415927f;
// Corner order follows TD3DImage::BuildQuad: 0 lower left, 1 upper left, 2 lower right, 3 upper
// right. The sway code relies on 1 and 3 being the top corners.
constexpr std::int32_t VerticesPerCopy = 4;
constexpr std::int32_t IndicesPerCopy = 6;
// Copies one run of 16-bit indices can address: 65,536 vertices.
constexpr std::int32_t CopiesPer16BitRun = 65536 / VerticesPerCopy;

// D3DXVec3TransformCoord takes the point with w = 1, so the matrix's translation applies. That
// makes this fit for positions but not for directions or normals.
TD3DVector Transformed(const D3DXMATRIX& m, const D3DVECTOR& p) {
    D3DXVECTOR3 in(p.x, p.y, p.z), out;
    D3DXVec3TransformCoord(&out, &in, &m);
    return TD3DVector(out.x, out.y, out.z);
}

TD3DVector PositionOf(const TVertexPNCT& v) {
    return TD3DVector(v.x, v.y, v.z);
}

void PlaceAt(TVertexPNCT& v, const TD3DVector& p) {
    v.x = p.x;
    v.y = p.y;
    v.z = p.z;
}

// Only ever grows the box, so the caller must first set Min and Max to a real point of the shape.
void Extend(TBoundingBox& b, const TD3DVector& p) {
    b.MinX = std::min(b.MinX, p.x);
    b.MinY = std::min(b.MinY, p.y);
    b.MinZ = std::min(b.MinZ, p.z);
    b.MaxX = std::max(b.MaxX, p.x);
    b.MaxY = std::max(b.MaxY, p.y);
    b.MaxZ = std::max(b.MaxZ, p.z);
}

// Clamping comes before packing, because a channel above 255 would spill into its neighbour's
// bits. Adding 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
D3DCOLOR ClampedARGB(const D3DCOLORVALUE& c) {
    auto byte = [](float f) { return DWORD(std::clamp(f, 0.0f, 1.0f) * 255 + 0.5f); };
    return (byte(c.a) << 24) | (byte(c.r) << 16) | (byte(c.g) << 8) | byte(c.b);
}

// The corner velocity's sign from where the corner stands in quad space.
void Bounce(float& velocity, bool belowLimit, bool aboveLimit) {
    // Sets the sign instead of flipping it, so a corner still outside its limit on the next frame
    // keeps heading back and does not reverse again. A velocity of -0.3 below the limit becomes
    // 0.3 and stays 0.3. The speed itself never changes, and the lower limit wins if both flags
    // are set.
    if (belowLimit)
        velocity = std::fabs(velocity);
    else if (aboveLimit)
        velocity = -std::fabs(velocity);
}

// Compares bits, not values. UpdateInstances uses it only to skip refitting the debug box, so a
// needless difference costs one extra fit.
bool SameBox(const TBoundingBox& a, const TBoundingBox& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Helper objects are kept as slot numbers and looked up afresh on each use. Callers must test for
// null, which covers both a missing engine and a slot that is no longer valid.
TSimpleObj* SimpleAt(std::int32_t index) {
    if (!GameEngine || !GameEngine->IsValidSlot(&GameEngine->SimpleObjects, index)) return nullptr;
    return GameEngine->SimpleObjects[std::size_t(index)];
}

}  // namespace

TImageArray::TImageArray(std::int32_t index, const D3DVECTOR& areaMin, const D3DVECTOR& areaMax,
                         const D3DVECTOR& swayVelocity, std::int32_t countX, std::int32_t countZ,
                         const D3DXVECTOR2& size, std::uint8_t flags,
                         const std::string& textureName, D3DCOLOR colour, float fadeRange)
    : TRenderobject(index, 5),
      AreaMin(areaMin),
      AreaMax(areaMax),
      SwayVelocity(swayVelocity),
      CountX(countX),
      CountZ(countZ),
      Flags(flags),
      Size(size),
      FadeRange(fadeRange) {
    Position = AreaMin + (AreaMax - AreaMin) * 0.5f;
    Colour = ARGBToColorValue(colour);
    TransparentFlag = true;
    InstanceBoundsShown = false;
    SetMaterial(MakeMaterial(Colour, Colour, MakeColorValue(1, 1, 1, 1), MakeColorValue(0, 0, 0, 1),
                             50.0f));
    TextureIndex = GameEngine ? GameEngine->LoadTexture(textureName) : -1;
    // Measured in quad space, where the top corners rest at x = -0.5 and 0.5 and z = 0. With 0.15
    // the left one swings between -0.65 and -0.35, and both move between -0.15 and 0.15 in z.
    SwayRangeX = SwayRangeZ = 0.15f;
    // Has to come last: it reads the area, counts, flags, size, sway velocity, colour and material
    // set above.
    GenerateInstances();
}

// The bounds cubes must go before the records are cleared, since the records hold the only slot
// numbers by which the cubes can be removed from the engine.
TImageArray::~TImageArray() {
    Image.reset();
    ShowInstanceBounds(false);
    Instances.clear();
    DrawList.clear();
    ReleaseBuffers();
}

void TImageArray::ReleaseBuffers() {
    ReleaseAndClear(VertexBuffer);
    ReleaseAndClear(IndexBuffer);
}

// ---- Placement ------------------------------------------------------------------------

void TImageArray::GenerateInstances() {
    Image.reset();
    // Done while the old records still exist, for the same reason as in the destructor.
    ShowInstanceBounds(false);
    Instances.clear();
    // One shared quad of size 1 by 1 serves all copies: it computes their matrices, supplies their
    // corner vertices and sets the device states when drawing. The bottom anchor puts its origin
    // in the middle of the lower edge, so a copy placed at ground height stands on the ground.
    Image = std::make_unique<TD3DImage>(
        -1, 1, 1, TD3DVector(0, 0, 0), TD3DVector(0, 0, 0), 0, !(Flags & ArrayNoSpecular), true,
        ImageFixed, ColorValueToARGB(Colour), ImageAlphaBlend, ImageAnchorBottom, 4);
    Image->Pickable = false;
    Image->AutoUpdateMatrix = false;
    Image->SetMaterial(Material);
    // The first and last copies land on the area's edges: 5 copies from 0 to 20 get a step of 5
    // and stand at 0, 5, 10, 15 and 20. A single copy gets step 0, which avoids dividing by zero
    // and puts it at AreaMin.
    const float stepX = CountX >= 2 ? (AreaMax.x - AreaMin.x) / float(CountX - 1) : 0;
    const float stepZ = CountZ >= 2 ? (AreaMax.z - AreaMin.z) / float(CountZ - 1) : 0;
    for (std::int32_t ix = 0; ix < CountX; ++ix)
        for (std::int32_t iz = 0; iz < CountZ; ++iz) {
            TImageInstance rec;
            std::memset(&rec.World, 0, sizeof rec.World);
            std::memset(&rec.InverseWorld, 0, sizeof rec.InverseWorld);
            TD3DVector p;
            // In random mode the grid step is ignored and the two counts only decide how many
            // copies there are.
            if (Flags & ArrayRandom) {
                const float r1 = float(Random()), r2 = float(Random());
                p = TD3DVector(AreaMin.x + r1 * (AreaMax.x - AreaMin.x), AreaMin.y,
                               AreaMin.z + r2 * (AreaMax.z - AreaMin.z));
            } else {
                p = AreaMin + TD3DVector(float(ix) * stepX, 0, float(iz) * stepZ);
            }
            // Stays true unless a height query says otherwise. With ArrayOnTerrain and no terrain
            // under the point, or with no engine at all, the copy is placed at AreaMin.y.
            bool placed = true;
            if (GameEngine && (Flags & ArrayOnTerrain)) {
                const std::int32_t t = GameEngine->FindTerrainAt(p.x, p.z);
                if (t >= 0) placed = GameEngine->Terrains[std::size_t(t)]->GetHeight(p.x, p.z, p.y);
            } else if (GameEngine) {
                placed = GameEngine->GetGroundHeight(p.y, TEngine::AllKinds, p.x, p.z, 0, 0);
            }
            if (placed) {
                rec.Placed = true;
                rec.Position = p;
                rec.Rotation = TD3DVector(0, float(Random()) * 2 * Pi, 0);
                // One factor for both width and height keeps the proportions. Random() = 0.25
                // gives f = 0.9, so a Size of 2 by 3 becomes 1.8 by 2.7.
                const float f = float(Random()) * 0.4f + 0.8f;
                rec.Scale = TD3DVector(f * Size.x, f * Size.y, 1);
                // The shared quad takes on this copy's pose just long enough to work out its
                // matrices. The inverse is stored as well because the vertices are kept in world
                // space, while swaying is done in quad space.
                Image->SetPosition(rec.Position);
                Image->SetRotation(rec.Rotation);
                Image->SetScale(rec.Scale);
                Image->RefreshMatrix();
                rec.World = Image->World;
                rec.InverseWorld = Image->InverseWorld;
                // Only the top corners get a velocity; the lower two stay on the ground.
                rec.CornerVelocity[1] = rec.CornerVelocity[3] = SwayVelocity;
                rec.Colour = Colour;
                rec.Billboard = Flags & ArrayBillboard;
            }
            // Unplaced records are pushed too. Record i must always own vertices 4i to 4i + 3, in
            // the buffer as well as in DrawList.
            Instances.push_back(rec);
        }
    InstanceCount = std::int32_t(Instances.size());
    BuildBuffers();
}

// Overwrites both matrices of the record. Vertices already in the buffer were made with the
// previous ones, so a caller that still has to move them must save InverseWorld first.
void TImageArray::RecomputeInstanceMatrix(std::int32_t index) {
    TImageInstance& rec = Instances[std::size_t(index)];
    Image->BillboardMode = ImageUpright;
    Image->SetPosition(rec.Position);
    Image->SetRotation(rec.Rotation);
    Image->SetScale(rec.Scale);
    Image->RefreshMatrix();
    rec.World = Image->World;
    rec.InverseWorld = Image->InverseWorld;
}

void TImageArray::TransformByInstance(std::int32_t index, TD3DVector& point) const {
    point = Transformed(Instances[std::size_t(index)].World, point);
}

// ---- Buffers --------------------------------------------------------------------------

void TImageArray::BuildBuffers() {
    // Starts from nothing each time. Each failure below leaves both buffers released and
    // IndexCount at 0, and Render then skips drawing.
    ReleaseBuffers();
    IndexCount = 0;
    const std::int32_t n = std::int32_t(Instances.size());
    IDirect3DDevice9* d = EngineDevice();
    if (n == 0 || !d) return;
    const UINT vertexBytes = UINT(n) * VerticesPerCopy * sizeof(TVertexPNCT);
    // Reserves 4 bytes per index even when 2 are used. For 100 copies that is 2,400 bytes: room
    // for 100 entries with 32-bit indices, or 200 with 16-bit ones. DrawRuns works out its
    // capacity from this size.
    const UINT indexBytes = UINT(n) * IndicesPerCopy * 4;
    if (FAILED(d->CreateVertexBuffer(vertexBytes, 0, 0, D3DPOOL_MANAGED, &VertexBuffer, nullptr))) {
        VertexBuffer = nullptr;
        return;
    }
    // 32-bit indices are used only where the device can address vertices beyond 65,535. DrawRuns
    // and FillIndexBuffer follow this choice.
    IndexSize = GameEngine->Caps.MaxVertexIndex > 0xFFFF ? 4 : 2;
    if (FAILED(d->CreateIndexBuffer(indexBytes, 0, IndexSize == 4 ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
                                    D3DPOOL_MANAGED, &IndexBuffer, nullptr))) {
        IndexBuffer = nullptr;
        ReleaseBuffers();
        return;
    }
    TVertexPNCT* v = nullptr;
    void* indices = nullptr;
    const bool vl = SUCCEEDED(VertexBuffer->Lock(0, 0, reinterpret_cast<void**>(&v), 0));
    const bool il = SUCCEEDED(IndexBuffer->Lock(0, 0, &indices, 0));
    // Both locks are attempted before testing, so only the one that succeeded may be unlocked.
    if (!vl || !il) {
        if (vl) VertexBuffer->Unlock();
        if (il) IndexBuffer->Unlock();
        ReleaseBuffers();
        return;
    }
    for (std::int32_t i = 0; i < n; ++i) {
        TImageInstance& rec = Instances[std::size_t(i)];
        rec.Visible = rec.Placed;
        for (std::int16_t c = 0; c < VerticesPerCopy; ++c) {
            TVertexPNCT& out = v[i * VerticesPerCopy + c];
            Image->GetVertex(c, out);
            // A copy without ground collapses to a point that draws nothing.
            PlaceAt(out, rec.Placed ? Transformed(rec.World, PositionOf(out)) : TD3DVector());
        }
        // With 16-bit indices the runs of the built buffer start every
        // 16,384 copies, each at its own base vertex.
        const std::uint32_t b =
            std::uint32_t(IndexSize == 2 ? i % CopiesPer16BitRun : i) * VerticesPerCopy;
        // Two triangles wound the same way and sharing the edge between corners 1 and 2. With
        // 16-bit indices, copy 16,385 gets b = (16,385 % 16,384) * 4 = 4, counted from its run's
        // base vertex.
        const std::uint32_t six[IndicesPerCopy] = {b, b + 1, b + 2, b + 3, b + 2, b + 1};
        for (int k = 0; k < IndicesPerCopy; ++k) {
            if (IndexSize == 4)
                static_cast<std::uint32_t*>(indices)[i * IndicesPerCopy + k] = six[k];
            else
                static_cast<std::uint16_t*>(indices)[i * IndicesPerCopy + k] =
                    std::uint16_t(six[k]);
        }
        IndexCount += IndicesPerCopy;
    }
    VertexBuffer->Unlock();
    IndexBuffer->Unlock();
    // Records that the index buffer lists all copies in order, which lets DrawRuns draw it whole
    // when the draw list is empty. FillIndexBuffer withdraws this.
    BuiltLayout = true;
}

// Writes entries first to last - 1 of the draw list to the start of the index buffer. The caller
// must keep the range within the buffer's capacity, and baseInstance no higher than any entry in
// it. IndexCount stays 0 on failure, which DrawRuns reads as an error.
void TImageArray::FillIndexBuffer(std::size_t first, std::size_t last, std::int32_t baseInstance) {
    IndexCount = 0;
    if (first >= last || !IndexBuffer) return;
    void* indices = nullptr;
    if (FAILED(IndexBuffer->Lock(0, 0, &indices, 0))) return;
    // Cleared only after the lock succeeded, because until then the old contents still stand.
    // FilledBase is kept so that DrawRuns can draw this run again later.
    BuiltLayout = false;
    FilledBase = baseInstance * VerticesPerCopy;
    for (std::size_t k = first; k < last; ++k) {
        // Counting from the base keeps indices small: with baseInstance 20,000, entry 20,003 gets
        // b = 12, which fits 16 bits.
        const std::uint32_t b = std::uint32_t(DrawList[k] - baseInstance) * VerticesPerCopy;
        // The test for the first entry discards the minimum left over from an earlier run. The
        // result goes to DrawIndexedPrimitive as the lowest index used, relative to the base
        // vertex.
        if (k == first || std::int32_t(b) < MinIndex) MinIndex = std::int32_t(b);
        const std::uint32_t six[IndicesPerCopy] = {b, b + 1, b + 2, b + 3, b + 2, b + 1};
        for (int i = 0; i < IndicesPerCopy; ++i) {
            if (IndexSize == 4)
                static_cast<std::uint32_t*>(indices)[IndexCount + i] = six[i];
            else
                static_cast<std::uint16_t*>(indices)[IndexCount + i] = std::uint16_t(six[i]);
        }
        IndexCount += IndicesPerCopy;
    }
    IndexBuffer->Unlock();
}

// ---- Per-frame update -------------------------------------------------------------------

void TImageArray::UpdateInstances() {
    // Emptying the list and the count comes before the lock, so it happens even when the lock
    // fails. Entries for the next Render have to be added to DrawList after this call.
    VertexStatistic = 0;
    IndexCount = 0;
    DrawList.clear();
    TVertexPNCT* v = nullptr;
    if (!VertexBuffer || !GameEngine ||
        FAILED(VertexBuffer->Lock(0, 0, reinterpret_cast<void**>(&v), 0)))
        return;
    const TBoundingBox oldBox = WorldBox;
    const TBoundingSphere oldSphere = WorldSphere;
    TD3DVector eye{};
    if (GameEngine->CurrentCamera >= 0 &&
        std::size_t(GameEngine->CurrentCamera) < GameEngine->Cameras.size() &&
        GameEngine->Cameras[std::size_t(GameEngine->CurrentCamera)])
        eye = GameEngine->Cameras[std::size_t(GameEngine->CurrentCamera)]->Position;
    const float frameTime = float(GameEngine->FrameTime);
    const float U = Image->TextureScaleU, V = Image->TextureScaleV;
    bool boxStarted = false;
    for (std::size_t i = 0; i < Instances.size(); ++i) {
        TImageInstance& rec = Instances[i];
        TVertexPNCT* p = v + i * VerticesPerCopy;
        // Reset before any of the skips below, so a skipped copy counts as not in view. Squared
        // distances cannot be negative, which leaves -1 free as the marker.
        rec.Distance = -1;
        rec.Visible = false;
        rec.Colour.a = Colour.a;
        // A copy without ground keeps its empty record.
        if (!rec.Placed) continue;
        // The buffer still holds positions made with the previous matrix. This copy must be taken
        // before RecomputeInstanceMatrix replaces the inverse, or those positions could not be
        // taken back to quad space.
        const D3DXMATRIX oldInverse = rec.InverseWorld;
        if (rec.Billboard) RecomputeInstanceMatrix(std::int32_t(i));
        if (FadeRange > 0) {
            const float dist = VecLength(rec.Position - eye);
            if (dist >= FadeRange) continue;
            // Fades linearly with distance: range 100, distance 25 and alpha 0.8 give 0.75 * 0.8 =
            // 0.6. A fully opaque array does not fade; its copies just drop out at the range. A
            // FadeRange of 0 or less turns off both.
            if (Colour.a < 1) rec.Colour.a = (1 - dist / FadeRange) * Colour.a;
        }
        const D3DCOLOR colour = ClampedARGB(rec.Colour);
        // Each corner moves a random share of its full step, which makes the sway uneven. Velocity
        // 2, frame time 0.02 and Random() = 0.5 give 0.02. One random number per corner scales all
        // three axes, so the direction holds.
        for (int c = 0; c < VerticesPerCopy; ++c)
            rec.CornerStep[c] = rec.CornerVelocity[c] * (float(Random()) * frameTime);
        // Takes the vertex back to quad space with the old matrix and out again with the new one,
        // which turns it to the camera without losing its sway.
        auto rebillboard = [&](TVertexPNCT& vertex) {
            PlaceAt(vertex, Transformed(rec.World, Transformed(oldInverse, PositionOf(vertex))));
        };
        // Moves the corner in quad space, in x and z only, and returns the new quad-space position
        // for the limit tests further down. For a copy that is not a billboard, the old inverse
        // still matches World.
        auto sway = [&](TVertexPNCT& vertex, const TD3DVector& step) {
            TD3DVector q = Transformed(oldInverse, PositionOf(vertex));
            q.x += step.x;
            q.z += step.z;
            PlaceAt(vertex, Transformed(rec.World, q));
            return q;
        };
        if (rec.Billboard) rebillboard(p[0]);
        TBoundingBox box;
        box.Min = box.Max = PositionOf(p[0]);
        p[0].tv = V;
        p[0].Diffuse = colour;
        Extend(box, PositionOf(p[1]));
        const TD3DVector q1 = sway(p[1], rec.CornerStep[1]);
        p[1].Diffuse = colour;
        p[2].tu = U;
        p[2].tv = V;
        p[2].Diffuse = colour;
        Extend(box, PositionOf(p[2]));
        if (rec.Billboard) rebillboard(p[2]);
        Extend(box, PositionOf(p[3]));
        const TD3DVector q3 = sway(p[3], rec.CornerStep[3]);
        p[3].tu = U;
        p[3].Diffuse = colour;
        rec.Box = box;
        // A copy outside the view keeps swaying; it just stays marked invisible with distance -1.
        if (GameEngine->BoxInFrustum(box)) {
            const TD3DVector centre = TD3DVector(box.Min) + (TD3DVector(box.Max) - box.Min) * 0.5f;
            const TD3DVector d = centre - eye;
            // The square is enough for ordering copies by depth and saves a root: an offset of (3,
            // 0, 4) gives 25.
            rec.Distance = VecDot(d, d);
            rec.Visible = true;
        }
        TD3DVector& v1 = rec.CornerVelocity[1];
        TD3DVector& v3 = rec.CornerVelocity[3];
        // The left corner must also stay left of the right one. If they cross, this line sends it
        // left and the next sends the other right, so the quad does not stay folded over. The
        // signs act from the next frame, so a corner may overshoot by one step.
        Bounce(v1.x, q1.x<-0.5f - SwayRangeX, q1.x> - 0.5f + SwayRangeX || q1.x > q3.x);
        Bounce(v3.x, q3.x < 0.5f - SwayRangeX || q3.x<q1.x, q3.x> 0.5f + SwayRangeX);
        Bounce(v1.z, q1.z<-SwayRangeZ, q1.z> SwayRangeZ);
        Bounce(v3.z, q3.z<-SwayRangeZ, q3.z> SwayRangeZ);
        // The first copy replaces last frame's box and later ones widen it. Copies outside the
        // view still count. If every copy was skipped, the previous box remains.
        WorldBox = boxStarted ? BoxUnion(WorldBox, box) : box;
        boxStarted = true;
    }
    // Runs over all records, including those skipped above, so that the cubes of copies no longer
    // visible are hidden too.
    for (TImageInstance& rec : Instances)
        if (rec.BoundsCube >= 0)
            if (TSimpleObj* cube = SimpleAt(rec.BoundsCube)) {
                cube->Visible = rec.Visible;
                FitObjectToBoxRec(cube, rec.Box);
            }
    VertexBuffer->Unlock();
    WorldSphere = SphereFromBox(WorldBox);
    if (ShowBox && !SameBox(oldBox, WorldBox))
        if (TSimpleObj* box = SimpleAt(DebugBoxIndex)) FitObjectToBoxRec(box, WorldBox);
    if (ShowSphere && std::memcmp(&oldSphere, &WorldSphere, sizeof oldSphere) != 0)
        if (TSimpleObj* sphere = SimpleAt(DebugSphereIndex))
            SetObjectPosScale(sphere, WorldSphere.Center, 2 * WorldSphere.Radius);
}

// ---- Drawing ------------------------------------------------------------------------------

std::int32_t TImageArray::DrawRuns() {
    // Returns the number of indices drawn, 0 for nothing to draw, or -1 as soon as a lock or draw
    // fails. Render calls it once per effect pass, so it must leave DrawList unchanged.
    IDirect3DDevice9* d = EngineDevice();
    const std::int32_t n = InstanceCount;
    const bool sixteen = IndexSize == 2;
    std::int32_t drawn = 0;
    if (DrawList.empty() && !BuiltLayout) {
        // The last run filled, as it stands (nothing after an update).
        if (IndexCount == 0) return 0;
        // Counts from the lowest vertex used to the end of the buffer: 100 copies with base 0 and
        // MinIndex 40 give 400 - 40 = 360.
        const UINT vertices = UINT(n * VerticesPerCopy - FilledBase - MinIndex);
        if (FAILED(d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, FilledBase, UINT(MinIndex), vertices,
                                           0, UINT(IndexCount / 3))))
            return -1;
        return IndexCount;
    }
    if (DrawList.empty()) {
        // The buffer as built: whole, or nothing after an update.
        const std::int32_t copies = IndexCount / IndicesPerCopy;
        // With 16-bit indices, 40,000 copies go out as runs of 16,384, 16,384 and 7,232, matching
        // how BuildBuffers restarted its indices.
        const std::int32_t perRun = sixteen ? CopiesPer16BitRun : std::max(copies, 1);
        for (std::int32_t start = 0; start < copies; start += perRun) {
            const std::int32_t count = std::min(perRun, copies - start);
            const INT base = sixteen ? start * VerticesPerCopy : 0;
            const UINT vertices = UINT(sixteen ? count * VerticesPerCopy : n * VerticesPerCopy);
            if (FAILED(d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, base, 0, vertices,
                                               UINT(start * IndicesPerCopy), UINT(count * 2))))
                return -1;
            drawn += count * IndicesPerCopy;
        }
        return drawn;
    }
    // Runs of the draw list that fit the buffer (a list may name copies more
    // than once) and, with 16-bit indices, 65,536 vertices from their base.
    D3DINDEXBUFFER_DESC desc{};
    IndexBuffer->GetDesc(&desc);
    // If GetDesc fails, the zeroed size gives 0, and the minimum of 1 keeps the loop moving
    // forward.
    const std::size_t capacity = std::max<std::size_t>(desc.Size / (IndicesPerCopy * IndexSize), 1);
    for (std::size_t first = 0; first < DrawList.size();) {
        std::int32_t lo = DrawList[first], hi = lo;
        std::size_t last = first + 1;
        while (last < DrawList.size() && last - first < capacity) {
            const std::int32_t j = DrawList[last];
            const std::int32_t nlo = std::min(lo, j), nhi = std::max(hi, j);
            // Tested before lo and hi are widened, so the entry that does not fit starts the next
            // run. Copies 0 to 16,383 fit together; adding 16,384 would need an index of 65,536.
            // Runs follow the list's order, which matters for blended quads.
            if (sixteen && nhi - nlo >= CopiesPer16BitRun) break;
            lo = nlo;
            hi = nhi;
            ++last;
        }
        // Basing a 16-bit run on its lowest copy makes its smallest index 0. With 32-bit indices
        // the base stays 0 and the indices are absolute.
        const std::int32_t baseInstance = sixteen ? lo : 0;
        FillIndexBuffer(first, last, baseInstance);
        if (IndexCount == 0) return -1;
        const INT base = baseInstance * VerticesPerCopy;
        const UINT vertices =
            UINT(sixteen ? (hi - lo + 1) * VerticesPerCopy : n * VerticesPerCopy - MinIndex);
        if (FAILED(d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, base, UINT(MinIndex), vertices, 0,
                                           UINT(IndexCount / 3))))
            return -1;
        drawn += IndexCount;
        first = last;
    }
    return drawn;
}

std::int32_t TImageArray::Render() {
    IDirect3DDevice9* d = EngineDevice();
    std::int32_t drawn = 0;
    // A list naming copies that do not exist draws nothing.
    const bool listValid = std::all_of(DrawList.begin(), DrawList.end(),
                                       [&](std::int32_t j) { return j >= 0 && j < InstanceCount; });
    if (d && VertexBuffer && IndexBuffer && Image && listValid) {
        // Refused unless the device mixes vertex processing; harmless then.
        d->SetSoftwareVertexProcessing(TRUE);
        Image->BeginDraw();
        d->SetStreamSource(0, VertexBuffer, 0, sizeof(TVertexPNCT));
        d->SetIndices(IndexBuffer);
        TEffectFile* file = UseEffect() ? EffectFileAt(*GameEngine, Effects.front()) : nullptr;
        if (file && file->Effect) {
            PrepareEffectParams();
            // The vertices are already in world space, so the effect must not transform them
            // again. This has to stand between preparing the parameters and binding them.
            D3DXMatrixIdentity(&EffectParams.World);
            BindEffectParams(*GameEngine, &EffectParams, nullptr, false);
            ID3DXEffect* fx = file->Effect;
            D3DXHANDLE technique = fx->GetTechniqueByName(EffectParams.Technique.c_str());
            UINT passes = 0;
            if (technique && SUCCEEDED(fx->SetTechnique(technique)) &&
                SUCCEEDED(fx->Begin(&passes, 0))) {
                for (UINT pass = 0; pass < passes; ++pass) {
                    // A pass that did not begin is skipped without EndPass, which must pair with a
                    // successful BeginPass.
                    if (FAILED(fx->BeginPass(pass))) continue;
                    const std::int32_t n = DrawRuns();
                    if (n > 0) drawn += n;
                    fx->EndPass();
                }
                fx->End();
            }
        }
        // Fallback without an effect: reached when there is none, when its technique cannot be
        // used, or when its passes drew nothing.
        if (drawn == 0) {
            // A texture that failed to load draws untextured.
            d->SetTexture(0, EngineTexture(TextureIndex));
            if (Image->Specular) d->SetMaterial(&Material);
            drawn = std::max(DrawRuns(), 0);
        }
        Image->EndDraw();
        d->SetSoftwareVertexProcessing(FALSE);
    }
    // The list lasts for one Render, whether or not anything was drawn. A second Render without an
    // update in between repeats the last run filled.
    DrawList.clear();
    // Adds up over all Render calls since the last update, while RenderResult holds this call
    // alone. Both count indices, so two copies in one pass add 12.
    VertexStatistic += drawn;
    RenderResult = drawn;
    return drawn;
}

// ---- Settings -----------------------------------------------------------------------------

void TImageArray::SetTexture(std::int32_t index) {
    TRenderobject::SetTexture(index);
    if (Image) Image->SetTexture(index);
}

void TImageArray::SetWireframe(bool on) {
    TRenderobject::SetWireframe(on);
    if (Image) Image->SetWireframe(on);
}

void TImageArray::UpdateEffectState() {
    TRenderobject::UpdateEffectState();
    if (Image) Image->UpdateEffectState();
}

void TImageArray::SetSpecularBoth(bool on) {
    TRenderobject::SetSpecular(on);
    // The quad needs the value too, since Render asks Image->Specular whether to set the material.
    if (Image) Image->SetSpecular(on);
}

HRESULT TImageArray::Restore() {
    // The array's own buffers are in the managed pool, which Direct3D brings back itself after a
    // reset, so only the quad has anything to do here.
    return Image ? Image->Restore() : S_OK;
}

HRESULT TImageArray::Release() {
    return Image ? Image->Release() : S_OK;
}

void TImageArray::GetInstance(std::int32_t index, TImageInstance& out) const {
    // An index out of range leaves out as the caller passed it.
    if (index >= 0 && std::size_t(index) < Instances.size()) out = Instances[std::size_t(index)];
}

void TImageArray::SetTextureScale(float u, float v) {
    // Reaches the vertices at the next UpdateInstances, which writes the texture coordinates.
    if (Image) Image->SetTextureScale(u, v);
}

void TImageArray::SetSwayRange(float x, float z) {
    // The x range is a fraction of each copy's width, because the corner is moved before scaling:
    // 0.15 on a copy 2 wide is 0.3 in the world. Copies have a z scale of 1, so z is in world
    // units.
    SwayRangeX = x;
    SwayRangeZ = z;
}

void TImageArray::SetSwayVelocity(const D3DVECTOR& v) {
    SwayVelocity = v;
    // Also replaces the signs that Bounce had set, so both top corners of every copy start off in
    // the same direction again.
    for (TImageInstance& rec : Instances) rec.CornerVelocity[1] = rec.CornerVelocity[3] = v;
}

void TImageArray::SetColor(const D3DCOLORVALUE& c) {
    Colour = c;
    SetMaterial(
        MakeMaterial(c, c, MakeColorValue(0.4f, 0.4f, 0.4f, 1), MakeColorValue(0, 0, 0, 1), 50.0f));
}

void TImageArray::SetInstanceSize(const D3DXVECTOR2& size) {
    Size = size;
    for (TImageInstance& rec : Instances) {
        // Drawn before the test, so the number of Random() calls depends only on the number of
        // records.
        const float f = float(Random()) * 0.4f + 0.8f;
        if (!rec.Placed) continue;
        rec.Scale = TD3DVector(f * Size.x, f * Size.y, 1);
        Image->SetPosition(rec.Position);
        Image->SetRotation(rec.Rotation);
        Image->SetScale(rec.Scale);
        Image->RefreshMatrix();
        rec.World = Image->World;
        rec.InverseWorld = Image->InverseWorld;
    }
    // The scale is baked into the world-space vertices, so they must be made anew. The sway starts
    // again from the rest position.
    BuildBuffers();
}

void TImageArray::ShowInstanceBounds(bool show) {
    for (TImageInstance& rec : Instances) {
        // An existing cube is removed even when cubes are being shown, so repeated calls do not
        // pile them up. A slot of -1 means the copy has none.
        if (rec.BoundsCube >= 0 && GameEngine) GameEngine->RemoveObject(11, rec.BoundsCube);
        rec.BoundsCube = -1;
        if (!show || !GameEngine) continue;
        rec.BoundsCube =
            GameEngine->AddCube(TD3DVector(0, 0, 0), TD3DVector(0, 0, 0), TD3DVector(0, 0, 0),
                                D3DCOLOR_ARGB(255, 255, 160, 0), false);
        if (TSimpleObj* cube = SimpleAt(rec.BoundsCube)) {
            cube->CastsShadow = false;
            cube->Pickable = false;
            FitObjectToBoxRec(cube, rec.Box);
            cube->SetSpecular(false);
        }
    }
    InstanceBoundsShown = show;
}

void TImageArray::GetParams(TD3DVector& areaMin, TD3DVector& areaMax, TD3DVector& swayVelocity,
                            D3DXVECTOR2& size, std::int32_t& countX, std::int32_t& countZ, float& u,
                            float& v, std::uint8_t& flags, D3DCOLORVALUE& colour, float& swayRangeX,
                            float& swayRangeZ) const {
    areaMin = AreaMin;
    areaMax = AreaMax;
    swayVelocity = SwayVelocity;
    size = Size;
    countX = CountX;
    countZ = CountZ;
    u = Image ? Image->TextureScaleU : 1;
    v = Image ? Image->TextureScaleV : 1;
    flags = Flags;
    colour = Colour;
    swayRangeX = SwayRangeX;
    swayRangeZ = SwayRangeZ;
}
