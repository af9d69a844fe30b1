// The swaying tree: growth, frames and branch meshes with their skins, and
// the sway animation.
#include "engine3d/objects/treemesh.h"

#include "engine3d/core/engine.h"
#include "platform/base/timing.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

constexpr float Pi = 3.14159265358979f;
constexpr float SwayTicksPerSecond = 60;
// At 60 ticks a second one sway takes ten seconds, then loops.
constexpr float SwayCycle = 600;  // ticks
constexpr int SwayKeys = 20;

float Rad(float degrees) {
    return degrees * Pi / 180.0f;
}

D3DXVECTOR3 Cross(const D3DVECTOR& a, const D3DVECTOR& b) {
    D3DXVECTOR3 out;
    D3DXVec3Cross(&out, &a, &b);
    return out;
}

D3DXVECTOR3 Normalised(const D3DVECTOR& v) {
    D3DXVECTOR3 out;
    D3DXVec3Normalize(&out, &v);
    return out;
}

// Directions take the matrix's rotation without its translation; points go through Moved, which
// adds it.
D3DXVECTOR3 Turned(const D3DVECTOR& v, const D3DXMATRIX& m) {
    D3DXVECTOR3 out;
    D3DXVec3TransformNormal(&out, &v, &m);
    return out;
}

D3DXVECTOR3 Moved(const D3DVECTOR& v, const D3DXMATRIX& m) {
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &v, &m);
    return out;
}

D3DXMATRIX Inverse(const D3DXMATRIX& m) {
    D3DXMATRIX out;
    // A matrix that cannot be inverted counts as identity, so callers need not test for failure.
    if (!D3DXMatrixInverse(&out, nullptr, &m)) D3DXMatrixIdentity(&out);
    return out;
}

// A branch-mesh vertex.
struct TBranchVertex {
    // The fields have to lie in the order that BranchMeshFVF declares, since the array is handed
    // to the mesh as it stands.
    D3DXVECTOR3 Position, Normal;
    float U, V;
};
static_assert(sizeof(TBranchVertex) == 32);

D3DMATERIAL9 DefaultBark() {
    D3DMATERIAL9 m{};
    m.Diffuse = D3DCOLORVALUE{0.8f, 0.8f, 0.8f, 1};
    m.Ambient = m.Specular = m.Emissive = D3DCOLORVALUE{0, 0, 0, 1};
    m.Power = 0;
    return m;
}

// A branch start opens a mesh of its own and a leaf has no children, so neither carries the line
// on.
bool IsOffLine(const TBranchNode* n) {
    return n->Kind == TBranchNode::BranchStart || n->Kind == TBranchNode::Leaf;
}

// The next node of a branch's continuation line after N: its first child,
// passing over branch starts and leaves through their siblings.
TBranchNode* NextOnLine(const TBranchNode* n) {
    // Grow gives a node at most one segment or tip as child, so there is a single way on. It need
    // not be the first child, because a leaf is put in front of a tip.
    TBranchNode* c = n->FirstChild;
    while (c && IsOffLine(c)) c = c->NextSibling;
    return c;
}

}  // namespace

TD3DTreeMesh::TD3DTreeMesh() : TD3DTreeMesh(TTreeParams{}) {}

TD3DTreeMesh::TD3DTreeMesh(const TTreeParams& params, std::int32_t seed)
    : Params(params), BarkMaterial(DefaultBark()), LeafMaterial(BarkMaterial) {
    // Growth comes first because the sway keys are made from the frames and their names.
    Generate(TD3DVector(1, 1, 1), TD3DVector(0, 1, 0), seed);
    CreateSwayAnimation(TD3DVector(1, 0, 0), false, 5);
}

TD3DTreeMesh::~TD3DTreeMesh() {
    ClearNodes();
}

// Nodes owns the nodes and the links between them are plain pointers, so they go together and
// FirstTrunk must not outlive them.
void TD3DTreeMesh::ClearNodes() {
    FirstTrunk = nullptr;
    Nodes.clear();
    NodeCount = 0;
}

// Each call takes one number from the generator. Adding, dropping or reordering calls changes the
// tree that a given seed grows.
bool TD3DTreeMesh::Chance(float percent) {
    return Generator.Next() * 100.0 < double(percent);
}

// Tilts the direction about Side, then turns it about the old direction. With tilts of 20 to 40
// and r1 = 0.5 it leans 30 degrees either way; with a twist of 360 and r2 = 0.25 it turns by -90.
void TD3DTreeMesh::RandomRotate(TBranchNode& node, float twist, float maxTilt, float minTilt) {
    const float r1 = float(Generator.Next());
    const float r2 = float(Generator.Next());
    float tilt = (maxTilt - minTilt) * r1 + minTilt;
    if (Chance(50)) tilt = -tilt;
    const float turn = twist * r2 - twist / 2;
    // Copied because the tilt below overwrites Direction, while the turn needs the axis from
    // before.
    const D3DXVECTOR3 old = node.Direction;
    D3DXMATRIX m;
    D3DXMatrixRotationAxis(&m, &node.Side, Rad(tilt));
    node.Direction = Turned(node.Direction, m);
    D3DXMatrixRotationAxis(&m, &old, Rad(turn));
    node.Direction = Turned(node.Direction, m);
    node.Side = Turned(node.Side, m);
    // The double cross product keeps the part of Side that is at right angles to Direction, so
    // rounding errors do not build up from node to node.
    node.Side = Normalised(Cross(Cross(node.Direction, node.Side), node.Direction));
}

TBranchNode* TD3DTreeMesh::NewNode() {
    // At the limit callers get null and stop growing there, keeping what they have. The nodes are
    // held singly, so pointers to them stay good when the vector grows.
    if (Nodes.size() >= MaxTreeNodes) return nullptr;
    Nodes.push_back(std::make_unique<TBranchNode>());
    TBranchNode* n = Nodes.back().get();
    n->Index = NodeCount++;
    return n;
}

// ---- Growth ---------------------------------------------------------------------------

HRESULT TD3DTreeMesh::Generate(const TD3DVector& trunkSize, const TD3DVector& trunkDirection,
                               std::int32_t seed) {
    CAllocateHierarchy alloc;
    ClearNodes();
    // Zero asks for a seed from the clock. The value used is stored, so the same tree can be grown
    // again.
    if (seed == 0) seed = std::int32_t(timeGetTime());
    Seed = seed;
    Generator.SetSeed(std::uint32_t(seed));
    TBranchNode* previous = nullptr;
    for (std::int32_t t = 0; t < Params.TrunkCount; ++t) {
        TBranchNode* trunk = NewNode();
        if (!trunk) break;
        if (!previous)
            FirstTrunk = trunk;
        else
            previous->NextSibling = trunk;
        previous = trunk;
        trunk->Kind = TBranchNode::BranchStart;
        trunk->Direction = trunkDirection;
        trunk->Size = trunkSize;
        const D3DVECTOR& d = trunkDirection;
        // The axis with the smallest component is furthest from parallel to the trunk, so the
        // cross product cannot vanish for a direction that is not zero. Direction (0, 1, 0) takes
        // the x axis and gives Side (0, 0, -1).
        const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
        const TD3DVector axis = ax <= ay && ax <= az ? TD3DVector(1, 0, 0)
                                : ay <= az           ? TD3DVector(0, 1, 0)
                                                     : TD3DVector(0, 0, 1);
        trunk->Side = Cross(trunk->Direction, axis);
        // A single trunk keeps the direction asked for; several are scattered so that they do not
        // coincide.
        if (Params.TrunkCount > 1) RandomRotate(*trunk, 360, 180, 0);
        Grow(*trunk, 0);
    }
    if (!FirstTrunk) return E_OUTOFMEMORY;
    // The trunks are linked as siblings, so one call from the first covers them.
    const HRESULT hr = Build(FirstTrunk, nullptr, IdentityMatrix, nullptr, alloc);
    if (FAILED(hr)) return hr;
    if (FrameRoot) return SetupBoneMatrixPointers(FrameRoot);
    return S_OK;
}

// Gives N its children at the far end: one that continues the line, up to three side branches, and
// perhaps a leaf. Each call goes a level deeper, and at MaxLevel the continuing child is a tip,
// where growth stops.
void TD3DTreeMesh::Grow(TBranchNode& n, std::int32_t level) {
    if (n.Kind == TBranchNode::Tip || n.Kind == TBranchNode::Leaf) return;
    const TTreeParams& p = Params;
    std::int32_t c = 1;
    bool ends = level == p.MaxLevel;
    auto within = [&](float r) { return r >= p.MinBranchSize && r <= p.MaxBranchSize; };
    if (level < p.MaxLevel && level >= p.MinBranchLevel && level <= p.MaxBranchLevel &&
        within(n.Size.x) && within(n.Size.y)) {
        // The later draws override the earlier ones, so a success for four wins over two and
        // three. The count includes the continuing child: c = 3 means two side branches.
        if (Chance(p.TwoBranchChance)) c = 2;
        if (Chance(p.ThreeBranchChance)) c = 3;
        if (Chance(p.FourBranchChance)) c = 4;
        // Ending here turns the continuing child into a tip and, further down, also cancels the
        // side branches just drawn.
        if (c > 1 && Chance(p.EndChance)) ends = true;
    }
    const TD3DVector& trunk = FirstTrunk->Size;
    const float levels = float(p.MaxLevel);
    // What a node loses per level. A trunk of size 1 with MaxLevel 10 thins by 0.1 a level and
    // would reach nothing after ten; LengthStep scales the loss of length alone.
    const TD3DVector step(trunk.x / levels, trunk.y / levels, trunk.z / levels * p.LengthStep);
    if (n.Size.x < step.x || n.Size.y < step.y || n.Size.z < step.z) ends = true;
    const TD3DVector tip = n.Position + n.Direction * n.Size.z;

    TBranchNode* last = nullptr;
    if (TBranchNode* k = NewNode()) {
        k->Parent = &n;
        k->Size = n.Size - step;
        // A node thinner than one step still gets its tip, whose size would otherwise be negative.
        k->Size.x = std::max(k->Size.x, 0.0f);
        k->Size.y = std::max(k->Size.y, 0.0f);
        k->Size.z = std::max(k->Size.z, 0.0f);
        k->Position = tip;
        k->Direction = n.Direction;
        k->Side = n.Side;
        k->Kind = ends ? TBranchNode::Tip : TBranchNode::Segment;
        k->Depth = n.Depth + 1;
        k->Level = level;
        n.FirstChild = k;
        last = k;
        if (Chance(p.BendChance)) {
            RandomRotate(*k, p.BendTwist, p.BendMaxTilt, p.BendMinTilt);
            // Adding the parent's direction straightens the line, adding UpVector bends it that
            // way; the sum is then brought back to unit length.
            k->Direction += n.Direction * p.ParentPull;
            k->Direction += p.UpVector * p.UpPull;
            k->Direction = Normalised(k->Direction);
            // The pulls turn the direction alone: square the side to it again,
            // or the bone matrices skew and the sway keys cannot hold them.
            k->Side = Normalised(Cross(Cross(k->Direction, k->Side), k->Direction));
        }
        // The line is grown to its end before the side branches start, so it has first claim on
        // the nodes left under the limit.
        Grow(*k, level + 1);
    }
    --c;
    // A side branch starts four steps smaller than N, so N must have at least that much: with
    // steps of 0.1 a size of 0.3 bears none. Setting ends here also grants the leaf below without
    // a draw.
    if (n.Size.x < 4 * step.x || n.Size.y < 4 * step.y || n.Size.z < 4 * step.z) ends = true;
    if (ends) c = 0;
    for (std::int32_t i = 0; i < c; ++i) {
        TBranchNode* b = NewNode();
        if (!b) break;
        b->Parent = &n;
        // Depth is not carried over from N, so bone spacing is counted from the branch start.
        b->Size = n.Size - step * 4;
        b->Position = tip;
        b->Direction = n.Direction;
        b->Side = n.Side;
        b->Kind = TBranchNode::BranchStart;
        b->Level = level;
        RandomRotate(*b, p.BranchTwist, p.BranchMaxTilt, p.BranchMinTilt);
        if (last)
            last->NextSibling = b;
        else
            n.FirstChild = b;
        last = b;
        Grow(*b, level + 1);
    }
    // The leaf sits at the start of N, not at its far end like the other children.
    if (p.LeavesEnabled && level >= p.MinLeafLevel && (ends || Chance(p.LeafChance))) {
        TBranchNode* leaf = NewNode();
        if (!leaf) return;
        leaf->Parent = &n;
        leaf->Size = n.Size;
        leaf->Position = n.Position;
        leaf->Direction = n.Direction;
        leaf->Side = n.Side;
        leaf->Level = level + 1;
        leaf->Kind = TBranchNode::Leaf;
        RandomRotate(*leaf, p.BranchTwist, p.BranchMaxTilt, p.BranchMinTilt);
        // Before the first tip among the children.
        TBranchNode** at = &n.FirstChild;
        while (*at && (*at)->Kind != TBranchNode::Tip) at = &(*at)->NextSibling;
        // Without a tip the walk stops at the end of the list and the leaf becomes the last child.
        leaf->NextSibling = *at;
        *at = leaf;
    }
}

// ---- Frames and branch meshes ------------------------------------------------------------

HRESULT TD3DTreeMesh::Build(TBranchNode* n, D3DXFRAME* parentFrame, const D3DXMATRIX& parentBone,
                            TBranchWork* work, CAllocateHierarchy& alloc) {
    // The node, its next sibling, then its first child (recursion bounded by
    // the 1001 nodes); a branch start finishes its mesh after its children.
    if (!n) return S_OK;
    const bool start = n->Kind == TBranchNode::BranchStart;
    // With SegmentsPerBone at 3, the segments at depth 3, 6, 9 and so on get frames, besides each
    // branch start. The nodes between share the nearest frame above them and move rigidly with it.
    const bool own =
        start || (n->Kind != TBranchNode::Tip && n->Kind != TBranchNode::Leaf &&
                  Params.SegmentsPerBone > 0 && n->Depth % Params.SegmentsPerBone == 0);
    D3DXFRAME* frame = parentFrame;
    const D3DXMATRIX* bone = &parentBone;
    TBranchWork ownWork;
    // Vertices go into the mesh of the branch the node belongs to; a branch start switches this to
    // a new one for itself and its children.
    TBranchWork* current = work;
    if (own) {
        const std::string name = "Branch_" + std::to_string(n->Index);
        HRESULT hr = alloc.CreateFrame(name.c_str(), &frame);
        if (FAILED(hr)) return hr;
        if (parentFrame) {
            // New frames go to the head of the list. Without a parent they join the siblings at
            // the root, which is how several trunks fit under one FrameRoot.
            frame->pFrameSibling = parentFrame->pFrameFirstChild;
            parentFrame->pFrameFirstChild = frame;
        } else {
            frame->pFrameSibling = FrameRoot;
            FrameRoot = static_cast<TSkinnedFrame*>(frame);
        }
        n->HasFrame = true;
        n->Frame = frame;
        const D3DXVECTOR3 up = Cross(n->Direction, n->Side);
        // The rows take local x, y and z to side, up and direction, then move to the node's
        // position. With Direction and Side of unit length and at right angles, this is a pure
        // rotation and shift.
        n->Bone = D3DXMATRIX{n->Side.x,      n->Side.y,      n->Side.z,      0,
                             up.x,           up.y,           up.z,           0,
                             n->Direction.x, n->Direction.y, n->Direction.z, 0,
                             n->Position.x,  n->Position.y,  n->Position.z,  1};
        // Frames are stored relative to their parent, so multiplying down the hierarchy gives Bone
        // again.
        const D3DXMATRIX parentInverse = Inverse(parentBone);
        D3DXMatrixMultiply(&frame->TransformationMatrix, &n->Bone, &parentInverse);
        bone = &n->Bone;
        if (start) {
            if (std::uint32_t(TriMeshCount) >= MaxTreeNodes) return E_FAIL;
            auto& slot = TriMeshes[std::size_t(TriMeshCount++)];
            slot = std::make_unique<TTriMesh>();
            slot->Init(BranchMeshFVF, 2);
            ownWork.Mesh = slot.get();
            current = &ownWork;
        }
    } else {
        n->Frame = parentFrame;
    }
    // The node's own vertices come before its children's, as they join their faces to its
    // RingStart.
    HRESULT hr = !current                       ? E_FAIL
                 : n->Kind == TBranchNode::Leaf ? AddLeaf(*n, *current)
                                                : AddSegment(*n, *current);
    // Siblings get what this node was given, children get its own frame, bone and mesh. Mixing
    // these up would hang parts on the wrong bone.
    if (SUCCEEDED(hr)) hr = Build(n->NextSibling, parentFrame, parentBone, work, alloc);
    if (SUCCEEDED(hr)) hr = Build(n->FirstChild, frame, *bone, current, alloc);
    if (SUCCEEDED(hr) && start) hr = FinishBranch(*n, *current, alloc);
    if (start)
        // The branch mesh in work goes, finished or not.
        for (auto& slot : TriMeshes)
            if (slot.get() == ownWork.Mesh) slot.reset();
    return hr;
}

void TD3DTreeMesh::ToBranchSpace(const TBranchNode& n, D3DXVECTOR3& position,
                                 D3DXVECTOR3& direction, D3DXVECTOR3& side, D3DXVECTOR3& up) const {
    // The walk may stop at N itself. A branch start so lands at the origin with direction (0, 0,
    // 1), side (1, 0, 0) and up (0, 1, 0). Build must have set the start's Bone by then.
    const TBranchNode* start = &n;
    while (start->Kind != TBranchNode::BranchStart && start->Parent) start = start->Parent;
    const D3DXMATRIX inverse = Inverse(start->Bone);
    position = Moved(n.Position, inverse);
    direction = Turned(n.Direction, inverse);
    side = Turned(n.Side, inverse);
    D3DXMATRIX quarter;
    D3DXMatrixRotationAxis(&quarter, &direction, Pi / 2);
    up = Turned(side, quarter);
}

HRESULT TD3DTreeMesh::AddSegment(const TBranchNode& node, TBranchWork& work) {
    // The cast is there to record RingStart in the node.
    auto& n = const_cast<TBranchNode&>(node);
    const TTreeParams& p = Params;
    // At least two, as the angle and U divide by one less. The last vertex of a ring repeats the
    // place of the first with the other end of U, so nine vertices make eight flat sides.
    const std::int32_t sides = std::max(p.RingSides, 2);
    D3DXVECTOR3 pos, dir, side, up;
    ToBranchSpace(n, pos, dir, side, up);
    const float levels = float(std::max(p.MaxLevel, 1));
    // V climbs with the level: level 4 of 10 with a scale of 2 gives 1. A root ring gets zero
    // below.
    const float v = (float(n.Level) + 1) / levels * p.TexScaleV;
    const std::int32_t parentRing = n.Parent ? n.Parent->RingStart : 0;
    TTriMesh& mesh = *work.Mesh;
    std::vector<TBranchVertex> vertices;
    std::vector<std::uint16_t> faces;
    if (n.Kind == TBranchNode::Tip) {
        // A single vertex closes the line to a point, facing along it.
        vertices.push_back({pos, dir, 0.5f, v});
    } else {
        for (std::int32_t j = 0; j < sides; ++j) {
            const float a = Rad(-float(j) * 360.0f / float(sides - 1));
            // Size.x is the radius along side and Size.y along up, so a ring may be an ellipse.
            const D3DXVECTOR3 offset =
                up * (std::sin(a) * n.Size.y) + side * (std::cos(a) * n.Size.x);
            vertices.push_back({pos + offset, Normalised(offset),
                                float(j) / float(sides - 1) * p.TexScaleU, n.Parent ? v : 0.0f});
        }
    }
    const std::int32_t first = mesh.AddVertices(std::uint32_t(vertices.size()), vertices.data());
    // Faces use 16-bit indices, so the highest vertex may be 65535.
    if (first < 0 || std::uint32_t(first) + vertices.size() > 0x10000) return E_OUTOFMEMORY;
    n.RingStart = first;
    // Notes which frame moves these vertices; FinishBranch makes the bone influences from the
    // spans.
    work.Spans.push_back({n.Frame, std::uint32_t(first), std::uint32_t(vertices.size())});
    const auto index = [](std::int32_t i) { return std::uint16_t(i); };
    if (n.Kind == TBranchNode::Tip) {
        for (std::int32_t i = 0; i + 1 < sides; ++i)
            faces.insert(faces.end(),
                         {index(parentRing + i), index(first), index(parentRing + i + 1)});
    } else if (n.Kind != TBranchNode::BranchStart) {
        // Two triangles for each side between the parent's ring and this one. A branch start adds
        // none, since its mesh has no earlier ring to join.
        for (std::int32_t i = 0; i + 1 < sides; ++i) {
            faces.insert(faces.end(),
                         {index(parentRing + i), index(first + i), index(parentRing + i + 1)});
            faces.insert(faces.end(),
                         {index(first + i), index(first + i + 1), index(parentRing + i + 1)});
        }
    }
    if (!faces.empty() && mesh.AddFaces(std::uint32_t(faces.size() / 3), faces.data(), 0) < 0)
        return E_OUTOFMEMORY;
    return S_OK;
}

// Two crossed quads along the leaf's direction, one in the side plane and
// one in the up plane, each with a front and a back of its own.
HRESULT TD3DTreeMesh::AddLeaf(const TBranchNode& node, TBranchWork& work) {
    const TTreeParams& p = Params;
    D3DXVECTOR3 pos, dir, side, up;
    ToBranchSpace(node, pos, dir, side, up);
    const TD3DVector& trunk = FirstTrunk->Size;
    // Leaves shrink with the wood that bears them: at half the trunk's x size, a width range of 1
    // to 3 gives 2. Length goes by the mean of both ratios, and a trunk size of zero counts as
    // ratio zero.
    const float tx = trunk.x != 0 ? node.Size.x / trunk.x : 0;
    const float ty = trunk.y != 0 ? node.Size.y / trunk.y : 0;
    const float width = p.LeafSizeMin.x + (p.LeafSizeMax.x - p.LeafSizeMin.x) * tx;
    const float height = p.LeafSizeMin.y + (p.LeafSizeMax.y - p.LeafSizeMin.y) * ty;
    const float length = p.LeafSizeMin.z + (p.LeafSizeMax.z - p.LeafSizeMin.z) * (tx + ty) / 2;
    std::vector<TBranchVertex> vertices;
    const D3DXVECTOR3 along = dir * length;
    for (const auto& [across, facing] :
         {std::pair{side * (width / 2), up}, std::pair{up * (height / 2), side}}) {
        // Separate vertices for front and back let each face carry its own normal.
        for (float sign : {1.0f, -1.0f}) {
            const D3DXVECTOR3 normal = facing * sign;
            vertices.push_back({pos - across, normal, 0, 0});
            vertices.push_back({pos + across, normal, 1, 0});
            vertices.push_back({pos + across + along, normal, 1, 1});
            vertices.push_back({pos - across + along, normal, 0, 1});
        }
    }
    TTriMesh& mesh = *work.Mesh;
    const std::int32_t first = mesh.AddVertices(std::uint32_t(vertices.size()), vertices.data());
    if (first < 0 || std::uint32_t(first) + vertices.size() > 0x10000) return E_OUTOFMEMORY;
    work.Spans.push_back({node.Frame, std::uint32_t(first), std::uint32_t(vertices.size())});
    std::vector<std::uint16_t> faces;
    for (int q = 0; q < 4; ++q) {
        // Each quad has four vertices in a row, so quad 2 begins at first + 8.
        const auto b = std::uint16_t(first + 4 * q);
        // The backs (odd quads) wound the other way round.
        if (q % 2 == 0)
            faces.insert(faces.end(), {b, std::uint16_t(b + 1), std::uint16_t(b + 2), b,
                                       std::uint16_t(b + 2), std::uint16_t(b + 3)});
        else
            faces.insert(faces.end(), {b, std::uint16_t(b + 2), std::uint16_t(b + 1), b,
                                       std::uint16_t(b + 3), std::uint16_t(b + 2)});
    }
    return mesh.AddFaces(8, faces.data(), 1) < 0 ? E_OUTOFMEMORY : S_OK;
}

HRESULT TD3DTreeMesh::FinishBranch(TBranchNode& start, TBranchWork& work,
                                   CAllocateHierarchy& alloc) {
    TTriMesh& tri = *work.Mesh;
    if (tri.VertexCount == 0) return S_OK;
    // The bones: the start's frame and each own frame along its line.
    std::vector<const TBranchNode*> bones;
    // Collects bones along the line alone; side branches have meshes and skins of their own.
    for (const TBranchNode* n = &start; n; n = NextOnLine(n))
        if (n->HasFrame) bones.push_back(n);
    ID3DXSkinInfo* skin = nullptr;
    HRESULT hr = D3DXCreateSkinInfoFVF(tri.VertexCount, BranchMeshFVF, DWORD(bones.size()), &skin);
    if (FAILED(hr)) return hr;
    for (std::size_t b = 0; b < bones.size(); ++b) {
        const TBranchNode& n = *bones[b];
        D3DXMATRIX offset;
        if (b == 0)
            D3DXMatrixIdentity(&offset);
        else {
            // Vertices are kept in the start's space. The offset takes them out through the
            // start's bone and into this bone's space; for the start itself the two cancel, hence
            // the identity.
            const D3DXMATRIX inverse = Inverse(n.Bone);
            D3DXMatrixMultiply(&offset, &start.Bone, &inverse);
        }
        std::vector<DWORD> vertices;
        for (const TVertexSpan& s : work.Spans)
            if (s.Frame == n.Frame)
                for (std::uint32_t v = 0; v < s.Count; ++v) vertices.push_back(s.First + v);
        // Each vertex follows one bone with full weight, so there is no blending between bones.
        const std::vector<float> weights(vertices.size(), 1.0f);
        skin->SetBoneName(DWORD(b), n.Frame->Name);
        skin->SetBoneOffsetMatrix(DWORD(b), &offset);
        skin->SetBoneInfluence(DWORD(b), DWORD(vertices.size()), vertices.data(), weights.data());
    }
    if (!tri.CreateMesh(D3DXMESH_MANAGED, true) || FAILED(tri.GenerateAdjacency(0.001f))) {
        skin->Release();
        return E_FAIL;
    }
    // The engine's mesh clean-up is left out: it welds and reorders
    // vertices, which the skin's vertex lists would no longer match.
    D3DXMATERIAL materials[2] = {{BarkMaterial, nullptr}, {LeafMaterial, nullptr}};
    // Bark is first and leaves second, in the order of the 0 and 1 that AddSegment and AddLeaf
    // pass to AddFaces.
    if (!BarkTextureName.empty()) materials[0].pTextureFilename = BarkTextureName.data();
    if (!LeafTextureName.empty()) materials[1].pTextureFilename = LeafTextureName.data();
    D3DXMESHDATA data{};
    data.Type = D3DXMESHTYPE_MESH;
    data.pMesh = tri.Mesh;
    const std::string name = "Mesh_" + std::to_string(start.Index);
    D3DXMESHCONTAINER* container = nullptr;
    hr = alloc.CreateMeshContainer(
        name.c_str(), &data, materials, nullptr, Params.LeavesEnabled ? 2 : 1,
        static_cast<const DWORD*>(tri.Adjacency->GetBufferPointer()), skin, &container);
    // This function's own reference is dropped whether or not the container was made.
    skin->Release();
    if (FAILED(hr)) return hr;
    // The mesh hangs on the frame in whose space its vertices were built.
    start.Frame->pMeshContainer = container;
    if (Params.LeavesEnabled) HasLeaves = 1;
    return S_OK;
}

// ---- Sway -------------------------------------------------------------------------------------

HRESULT TD3DTreeMesh::CreateSwayAnimation(const TD3DVector& wind, bool, float amplitude) {
    const UINT named = D3DXFrameNumNamedMatrices(FrameRoot);
    // Room for one matrix per named frame, one animation set, two tracks and 30 events. The count
    // is raised to one so that a tree without named frames does not ask for zero.
    HRESULT hr = D3DXCreateAnimationController(std::max(1u, named), 1, 2, 30, &AnimController);
    if (FAILED(hr)) return hr;
    // Ties the controller to the frames' matrices by name, so AddSwayKeys has to register its keys
    // under those same names.
    hr = D3DXFrameRegisterNamedMatrices(FrameRoot, AnimController);
    if (FAILED(hr)) return hr;
    ID3DXKeyframedAnimationSet* set = nullptr;
    hr = D3DXCreateKeyframedAnimationSet("SwaySet", SwayTicksPerSecond, D3DXPLAY_LOOP, named, 0,
                                         nullptr, &set);
    if (FAILED(hr)) return hr;
    // A level axis across the wind: wind (1, 0, 0) gives (0, 0, -1). A vertical wind would give a
    // zero axis.
    const D3DXVECTOR3 axis = Cross(TD3DVector(0, 1, 0), wind);
    AddSwayKeys(FirstTrunk, set, axis, amplitude, hr);
    if (SUCCEEDED(hr)) hr = AnimController->RegisterAnimationSet(set);
    if (SUCCEEDED(hr)) {
        NumAnimationSets = std::int32_t(AnimController->GetNumAnimationSets());
        MaxNumTracks = std::int32_t(AnimController->GetMaxNumTracks());
        SetTrackAnimationSet(0, set);
        // Full weight and normal speed from time zero, enabled at once.
        const D3DXTRACK_DESC desc{D3DXPRIORITY_LOW, 1, 1, 0, TRUE};
        SetTrackDesc(0, &desc);
    }
    // The controller holds its own reference once the set is registered; after a failure this
    // frees it.
    set->Release();
    return hr;
}

void TD3DTreeMesh::AddSwayKeys(TBranchNode* node, ID3DXKeyframedAnimationSet* set,
                               const D3DXVECTOR3& axis, float amplitude, HRESULT& hr) {
    // Next siblings in a loop, first children by recursion.
    for (TBranchNode* n = node; n && SUCCEEDED(hr); n = n->NextSibling) {
        if (n->HasFrame && n->Frame) {
            const D3DXMATRIX& rest = n->Frame->TransformationMatrix;
            const D3DXVECTOR3 local = Normalised(Turned(axis, Inverse(rest)));
            const float levels = float(std::max(Params.MaxLevel, 1));
            // Higher levels swing further and later. At level 5 of 10 with amplitude 5 the
            // strength is 0.5 and the lag half a cycle: the angle starts at -0.625 degrees and
            // peaks at 1.875 in mid-cycle. Level 0 stays still.
            const float phase = -float(n->Level) / levels;
            const float strength = float(n->Level) / levels;
            D3DXQUATERNION restRotation;
            D3DXQuaternionRotationMatrix(&restRotation, &rest);
            D3DXKEY_QUATERNION rotations[SwayKeys];
            for (int k = 0; k < SwayKeys; ++k) {
                const float t = float(k) / float(SwayKeys - 1);
                // C runs from 0 to 1; taking off a quarter makes the swing three times as far one
                // way as the other.
                const float c = (std::cos(2 * Pi * (t + phase)) + 1) / 2;
                const float angle = (c - 0.25f) * strength * amplitude;
                D3DXQUATERNION sway;
                D3DXQuaternionRotationAxis(&sway, &local, Rad(angle));
                // The last key falls on tick 600 with the same angle as the first, so the loop
                // closes without a jump.
                rotations[k].Time = float(k) * SwayCycle / float(SwayKeys - 1);
                D3DXQuaternionMultiply(&rotations[k].Value, &restRotation, &sway);
            }
            // The keys replace the frame's whole matrix, so its rest position has to be given too;
            // two equal keys hold it in place.
            const D3DXVECTOR3 at(rest._41, rest._42, rest._43);
            const D3DXKEY_VECTOR3 moves[2] = {{0, at}, {SwayCycle, at}};
            hr = set->RegisterAnimationSRTKeys(n->Frame->Name, 0, SwayKeys, 2, nullptr, rotations,
                                               moves, nullptr);
            if (FAILED(hr)) return;
        }
        // Nodes without a frame are entered as well, since framed ones may lie below them. The
        // shared hr stops the outer loops after a failure.
        if (n->FirstChild) AddSwayKeys(n->FirstChild, set, axis, amplitude, hr);
    }
}
