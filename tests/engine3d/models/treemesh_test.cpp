// The swaying tree on the null device: growth, branch meshes and bones, the
// sway keys, and its own random generator.
#include "engine3d/core/random.h"
#include "engine3d/objects/treemesh.h"

#include "modelfixture.h"

#include <cmath>

namespace {

// Grows trees from chosen parameters and reads them back at two levels: the nodes the growth made,
// and the vertex and index buffers built from them.
class TreeTest : public ModelTest {
protected:
    // A single line without forks, bends or leaves, MaxLevel levels deep.
    static TTreeParams Line(std::int32_t maxLevel) {
        // With no forks, bends or leaves the node count follows from the depth alone, so ring,
        // face and bone counts can be worked out by hand.
        TTreeParams p;
        p.MaxLevel = maxLevel;
        p.TwoBranchChance = p.ThreeBranchChance = p.FourBranchChance = 0;
        p.BendChance = 0;
        p.LeavesEnabled = false;
        return p;
    }
    static std::vector<TSkinnedMeshContainer*> Containers(const TD3DSkinnedMesh& t) {
        std::vector<TSkinnedMeshContainer*> out;
        // Walks the frames with a stack of its own. Missing children and siblings are pushed as
        // null and dropped when popped, and so is a null root. The child is pushed last and so
        // visited before the sibling, which gives the same order for equal trees, as the byte
        // comparison needs.
        std::vector<D3DXFRAME*> pending{t.FrameRoot};
        while (!pending.empty()) {
            D3DXFRAME* f = pending.back();
            pending.pop_back();
            if (!f) continue;
            if (f->pMeshContainer)
                out.push_back(static_cast<TSkinnedMeshContainer*>(f->pMeshContainer));
            pending.push_back(f->pFrameSibling);
            pending.push_back(f->pFrameFirstChild);
        }
        return out;
    }
    // The bytes of every branch mesh's vertices and indices, in frame order.
    static std::string Buffers(const TD3DSkinnedMesh& t) {
        std::string out;
        for (TSkinnedMeshContainer* c : Containers(t)) {
            ID3DXMesh* m = c->SourceMesh;
            void* p = nullptr;
            if (SUCCEEDED(m->LockVertexBuffer(D3DLOCK_READONLY, &p))) {
                out.append(static_cast<const char*>(p),
                           m->GetNumVertices() * m->GetNumBytesPerVertex());
                m->UnlockVertexBuffer();
            }
            if (SUCCEEDED(m->LockIndexBuffer(D3DLOCK_READONLY, &p))) {
                // Six bytes are the three 16-bit indices of a face. Meshes with 32-bit indices
                // would need twelve.
                out.append(static_cast<const char*>(p), m->GetNumFaces() * 6);
                m->UnlockIndexBuffer();
            }
        }
        return out;
    }
    // Must match the layout of the branch meshes byte for byte, 12 + 12 + 8 = 32, because Vertices
    // copies the whole buffer into an array of these.
    struct TVertex {
        D3DXVECTOR3 Position, Normal;
        float U, V;
    };
    static std::vector<TVertex> Vertices(ID3DXMesh* m) {
        std::vector<TVertex> out(m->GetNumVertices());
        void* p = nullptr;
        if (SUCCEEDED(m->LockVertexBuffer(D3DLOCK_READONLY, &p))) {
            std::memcpy(out.data(), p, out.size() * sizeof(TVertex));
            m->UnlockVertexBuffer();
        }
        return out;
    }
    // The grow level of a node: a trunk 0, any other node one past its own.
    static std::int32_t GrownAt(const TBranchNode& n) { return n.Parent ? n.Level + 1 : 0; }
};

}  // namespace

TEST_F(TreeTest, OneSeedGrowsOneTreeAndLeavesTheSharedGeneratorAlone) {
    Start();
    SharedRandom().SetSeed(77);
    // Notes the next two numbers of the shared generator, which is then set back to the same seed.
    // If growing the trees took even one number from it, the two draws after them would differ.
    const double a = Random(), b = Random();
    SharedRandom().SetSeed(77);
    TD3DTreeMesh first, second;
    EXPECT_EQ(Random(), a);
    EXPECT_EQ(Random(), b);
    EXPECT_EQ(first.Seed, 12);
    ASSERT_NE(first.FrameRoot, nullptr);
    EXPECT_GT(first.NodeCount, 10);
    EXPECT_EQ(first.NodeCount, second.NodeCount);
    // Equal node counts could hide a different shape, so the vertices and indices are compared as
    // raw bytes.
    const std::string bytes = Buffers(first);
    EXPECT_FALSE(bytes.empty());
    EXPECT_EQ(bytes, Buffers(second));
    EXPECT_EQ(first.HasLeaves, 1);
    // A tree with leaves gives its meshes two materials. The leafless tree in the next test has
    // one.
    for (TSkinnedMeshContainer* c : Containers(first)) EXPECT_EQ(c->NumMaterials, 2u);
}

TEST_F(TreeTest, NodesEndForkAndLeafByTheirLevelsAndSizes) {
    Start();
    TD3DTreeMesh tree;
    const TTreeParams& p = tree.Params;
    const TD3DVector trunk = tree.FirstTrunk->Size;
    // What a branch loses per level: its starting size divided by MaxLevel, with the length also
    // scaled by LengthStep.
    const TD3DVector step(trunk.x / float(p.MaxLevel), trunk.y / float(p.MaxLevel),
                          trunk.z / float(p.MaxLevel) * p.LengthStep);
    int forks = 0, leaves = 0;
    for (const auto& node : tree.Nodes) {
        const TBranchNode& n = *node;
        SCOPED_TRACE(n.Index);
        const TBranchNode* parent = n.Parent;
        if (n.Kind == TBranchNode::Leaf) {
            ++leaves;
            // Leaves are judged by the level their parent was grown at: the parent's own level for
            // a trunk, one more for any other node.
            EXPECT_GE(parent->Level + (parent->Parent ? 1 : 0), p.MinLeafLevel);
            continue;
        }
        // A trunk has no parent to be judged by, so it is passed over.
        if (!parent) continue;
        const std::int32_t level = GrownAt(*parent);
        // One dimension below its step is enough to count as small, since taking another step from
        // it would go below zero.
        const bool small =
            parent->Size.x < step.x || parent->Size.y < step.y || parent->Size.z < step.z;
        if (n.Kind == TBranchNode::Tip || n.Kind == TBranchNode::Segment) {
            // The continuation: a tip at the deepest level or below a step.
            if (level == p.MaxLevel || small) { EXPECT_EQ(n.Kind, TBranchNode::Tip); }
            if (n.Kind == TBranchNode::Segment) { EXPECT_LT(n.Level, p.MaxLevel); }
        }
        if (n.Kind == TBranchNode::BranchStart) {
            ++forks;
            // A fork depends on the node it grows from, so the level and the size checked here are
            // the parent's and not those of the new branch.
            EXPECT_GE(level, p.MinBranchLevel);
            EXPECT_LE(level, p.MaxBranchLevel);
            EXPECT_LT(level, p.MaxLevel);
            EXPECT_GE(parent->Size.x, p.MinBranchSize);
            EXPECT_LE(parent->Size.x, p.MaxBranchSize);
            EXPECT_GE(parent->Size.y, p.MinBranchSize);
        }
    }
    EXPECT_GT(forks, 0);
    EXPECT_GT(leaves, 0);

    TTreeParams bare;
    bare.LeavesEnabled = false;
    TD3DTreeMesh leafless(bare);
    for (const auto& n : leafless.Nodes) EXPECT_NE(n->Kind, TBranchNode::Leaf);
    EXPECT_EQ(leafless.HasLeaves, 0);
    for (TSkinnedMeshContainer* c : Containers(leafless)) EXPECT_EQ(c->NumMaterials, 1u);
}

TEST_F(TreeTest, RingsSegmentsTipsAndBonesOfALine) {
    Start();
    // A frame comes at every SegmentsPerBone-th depth, starting at 0. Eight levels with 3 segments
    // per bone give 0, 3 and 6, and with 2 they give 0, 2, 4, 6 and 8.
    struct Case {
        std::int32_t MaxLevel, SegmentsPerBone;
        std::vector<std::int32_t> BoneDepths;
    } cases[] = {{4, 3, {0, 3}}, {8, 3, {0, 3, 6}}, {8, 2, {0, 2, 4, 6, 8}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.MaxLevel * 10 + c.SegmentsPerBone);
        TTreeParams p = Line(c.MaxLevel);
        p.SegmentsPerBone = c.SegmentsPerBone;
        p.TexScaleU = 2;
        TD3DTreeMesh tree(p);
        // A ring per level and a tip: MaxLevel + 1 rings.
        const auto rings = std::size_t(c.MaxLevel + 1);
        // One node for each ring and one for the tip: MaxLevel 4 makes 5 rings and 6 nodes.
        ASSERT_EQ(tree.Nodes.size(), rings + 1);
        EXPECT_EQ(tree.Nodes.back()->Kind, TBranchNode::Tip);
        std::vector<std::int32_t> depths;
        for (const auto& n : tree.Nodes)
            if (n->HasFrame) depths.push_back(n->Depth);
        EXPECT_EQ(depths, c.BoneDepths);
        const std::vector<TSkinnedMeshContainer*> containers = Containers(tree);
        ASSERT_EQ(containers.size(), 1u);
        ID3DXMesh* mesh = containers[0]->SourceMesh;
        // Eight vertices to a ring and one for the tip, so 5 rings give 41.
        EXPECT_EQ(mesh->GetNumVertices(), rings * 8 + 1);
        // Eight vertices make seven sides, as the last one closes the ring. Two rings are joined
        // by 7 x 2 = 14 triangles and the tip is closed by 7, so 5 rings give 4 x 14 + 7 = 63.
        EXPECT_EQ(mesh->GetNumFaces(), (rings - 1) * 14 + 7);
        EXPECT_EQ(containers[0]->pSkinInfo->GetNumBones(), c.BoneDepths.size());
        const std::vector<TVertex> v = Vertices(mesh);
        for (std::size_t r = 0; r < rings; ++r) {
            // The first and last vertex of a ring share one place but not one U: it runs from 0 to
            // TexScaleU, here 2. With a single vertex there, the last side would run the texture
            // backwards.
            const TVertex& a = v[r * 8];
            const TVertex& b = v[r * 8 + 7];
            EXPECT_NEAR(a.Position.x, b.Position.x, 1e-5);
            EXPECT_NEAR(a.Position.z, b.Position.z, 1e-5);
            EXPECT_EQ(a.U, 0.0f);
            EXPECT_EQ(b.U, 2.0f);
        }
    }
}

TEST_F(TreeTest, TheTrunkStandsStillWhileDeeperFramesSwayAboutTheAxis) {
    Start();
    TD3DTreeMesh tree;
    ASSERT_NE(tree.AnimController, nullptr);
    EXPECT_EQ(tree.NumAnimationSets, 1);
    EXPECT_EQ(tree.MaxNumTracks, 2);
    ID3DXAnimationSet* set = nullptr;
    ASSERT_EQ(tree.AnimController->GetTrackAnimationSet(0, &set), D3D_OK);
    auto* sway = dynamic_cast<ID3DXKeyframedAnimationSet*>(set);
    ASSERT_NE(sway, nullptr);
    EXPECT_STREQ(sway->GetName(), "SwaySet");
    EXPECT_EQ(sway->GetPlaybackType(), D3DXPLAY_LOOP);
    EXPECT_DOUBLE_EQ(sway->GetPeriod(), 10.0);
    ASSERT_EQ(sway->GetNumRotationKeys(0), 20u);
    // Sized to the key count asserted above, since GetRotationKeys fills in all the keys.
    std::vector<D3DXKEY_QUATERNION> keys(20);
    sway->GetRotationKeys(0, keys.data());
    EXPECT_EQ(keys.front().Time, 0.0f);
    // 600 ticks against a period of 10 seconds means 60 ticks to the second.
    EXPECT_EQ(keys.back().Time, 600.0f);
    EXPECT_EQ(sway->GetNumTranslationKeys(0), 2u);
    set->Release();

    // Rest transformations, then the clock exactly on key 5.
    std::vector<std::pair<const TBranchNode*, D3DXMATRIX>> rest;
    // The matrices are copied by value, because advancing the clock writes the new pose into these
    // same frames.
    for (const auto& n : tree.Nodes)
        if (n->HasFrame) rest.emplace_back(n.get(), n->Frame->TransformationMatrix);
    ASSERT_GT(rest.size(), 2u);
    const int k = 5;
    // The 20 keys are 600 / 19 ticks apart, so key 5 is at about 157.9 ticks or 2.63 seconds.
    // Exactly on a key, no blending between two keys enters the result.
    tree.AnimController->AdvanceTime(double(k) * 600 / 19 / 60, nullptr);
    int turned = 0;
    for (const auto& [node, r] : rest) {
        SCOPED_TRACE(node->Index);
        const D3DXMATRIX& now = node->Frame->TransformationMatrix;
        const float strength = float(node->Level) / 21;
        // The phase is minus the strength, so deeper frames reach the same point of the sway
        // later.
        const float phase = -strength;
        const float c = (std::cos(2 * 3.14159265f * (float(k) / 19 + phase)) + 1) / 2;
        // The cosine is brought to 0 to 1 and then shifted by a quarter, so the sway leans further
        // one way than the other: from -1.25 to 3.75 degrees times the strength. At Level 7 the
        // strength is 1/3, c is about 0.952 and the angle about 1.17 degrees.
        const float angle = (c - 0.25f) * strength * 5 * 3.14159265f / 180;
        // rest^-1 x now is the turn about the sway axis in the frame's space.
        D3DXMATRIX inverse, turn, expected;
        D3DXMatrixInverse(&inverse, nullptr, &r);
        D3DXMatrixMultiply(&turn, &inverse, &now);
        D3DXVECTOR3 axis;
        const D3DXVECTOR3 x(0, 0, -1);
        // The sway axis is given outside the frame, so the inverse of the rest matrix brings it
        // into the frame's space. That may change its length, hence the normalizing.
        D3DXVec3TransformNormal(&axis, &x, &inverse);
        D3DXVec3Normalize(&axis, &axis);
        D3DXMatrixRotationAxis(&expected, &axis, angle);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(turn.m[i][j], expected.m[i][j], 1e-4);
        // The sway turns a frame about its own origin. The translation row must stay, or the
        // branch would come away from its joint.
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(now.m[3][j], r.m[3][j], 1e-4);
        // Level 0 has strength 0 and so no angle: the whole matrix must equal the rest one.
        if (node->Level == 0) {
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j) EXPECT_NEAR(now.m[i][j], r.m[i][j], 1e-5);
        }
        // Counts frames that really moved. Otherwise a tree whose frames all stood still by rule
        // would pass the loop above.
        if (std::fabs(angle) > 1e-3) ++turned;
    }
    EXPECT_GT(turned, 0);
    // Drawn as a skinned mesh: the parts join into one world mesh.
    engine->FrameTime = 0.02;
    EXPECT_GT(tree.Update(-1, nullptr), 0);
    EXPECT_NE(tree.CombinedMesh, nullptr);
}

TEST_F(TreeTest, ATreeThatNeedsMoreNodesStopsAtTheLastSlot) {
    Start();
    TTreeParams p;
    // Three ways at every level while any size is left: thousands of nodes.
    p.TwoBranchChance = p.ThreeBranchChance = 100;
    // No lower size and no chance of an early end: forks are held back by the levels alone, so the
    // growth runs into the node limit.
    p.MinBranchSize = 0;
    p.EndChance = 0;
    p.LeafChance = 100;
    TD3DTreeMesh tree(p);
    // The growth stops at 1001 nodes, with 1000 as the last index. NodeCount and the list must
    // agree on it.
    EXPECT_EQ(tree.NodeCount, 1001);
    EXPECT_EQ(tree.Nodes.size(), 1001u);
    // Stopping at the limit must still leave a usable tree, with frames, a controller and meshes
    // that draw, though many branches were cut short.
    ASSERT_NE(tree.FrameRoot, nullptr);
    EXPECT_NE(tree.AnimController, nullptr);
    engine->FrameTime = 0.02;
    EXPECT_GT(tree.Update(-1, nullptr), 0);
}
