/*
 * Draws Cal3D models through Direct3D 9. A model object owns a core model and one instance of it,
 * while render objects name such a model by its index in the engine's list. Render advances the
 * animation, sets the world transform and passes the model to RenderCal3DModel, which copies the
 * submeshes one at a time into a short-lived D3DX mesh and draws that.
 */
#include "faultreport/d3dcal3d.h"

#include "engine3d/core/engine.h"
#include "platform/base/log.h"
#include "platform/d3dx/d3dx9mesh.h"

#include <cal3d/cal3d.h>

#include <cstring>
#include <vector>

// Takes ownership of coreModel, which the destructor deletes. With a null one the constructor
// stops before making an instance.
TCal3DModel::TCal3DModel(const std::string& name, CalCoreModel* coreModel)
    : TRefObject(name), CoreModel(coreModel) {
    if (!CoreModel) return;
    Model = new CalModel(CoreModel);
    for (int i = 0; i < CoreModel->getCoreMeshCount(); ++i) Model->attachMesh(i);
    // Comes after the loop because a material set is applied to the meshes attached so far.
    Model->setMaterialSet(0);
}

TCal3DModel::~TCal3DModel() {
    // The instance refers to the core model, so it has to go first.
    delete Model;
    delete CoreModel;
}

// Takes a reference on the shared model, provided that the index already leads to one in the
// engine's list.
TD3DCal3D::TD3DCal3D(std::int32_t index, std::int32_t modelIndex)
    : TRenderobject(index, Cal3DObjectKind), ModelIndex(modelIndex) {
    if (TCal3DModel* m = GetModel()) m->AddRef();
}

TD3DCal3D::~TD3DCal3D() {
    if (TCal3DModel* m = GetModel()) m->Release();
    TD3DCal3D::Release();
}

bool TD3DCal3D::CreateShadowVolume() {
    return false;
}

// Looks the model up at each call instead of keeping a pointer. Null means no engine, an index
// outside the list or an entry that is not a TCal3DModel, so callers have to test the result.
TCal3DModel* TD3DCal3D::GetModel() const {
    if (!GameEngine || ModelIndex < 0 || std::size_t(ModelIndex) >= GameEngine->Cal3DModels.size())
        return nullptr;
    return dynamic_cast<TCal3DModel*>(GameEngine->Cal3DModels[std::size_t(ModelIndex)]);
}

// Render calls this itself, so a separate call in the same frame advances the animation twice.
void TD3DCal3D::Update() {
    TCal3DModel* m = GetModel();
    if (m && m->Model && GameEngine) m->Model->update(float(GameEngine->FrameTime));
}

// Returns 0 when the model, its instance, the engine or the device is absent. Otherwise it returns
// 1, even if no triangle was drawn, since the count from RenderCal3DModel is not used.
std::int32_t TD3DCal3D::Render() {
    TCal3DModel* m = GetModel();
    if (!m || !m->Model || !GameEngine || !GameEngine->Device) return 0;
    Update();
    GameEngine->Device->SetTransform(D3DTS_WORLD, &World);
    RenderCal3DModel(*m);
    return 1;
}

namespace {

// Field order and size must match Cal3DVertexFormat: position, normal and one texture pair, 8
// floats or 32 bytes.
struct TCal3DVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
static_assert(sizeof(TCal3DVertex) == 32);

constexpr DWORD Cal3DVertexFormat = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

D3DCOLORVALUE ColourOf(const unsigned char rgba[4]) {
    return {rgba[0] / 255.0f, rgba[1] / 255.0f, rgba[2] / 255.0f, rgba[3] / 255.0f};
}

// Reads the colours of the submesh currently selected in the renderer, so it must follow
// selectMeshSubmesh.
void ApplyMaterial(CalRenderer& renderer, IDirect3DDevice9& device) {
    unsigned char colour[4];
    D3DMATERIAL9 m{};
    renderer.getAmbientColor(colour);
    m.Ambient = ColourOf(colour);
    renderer.getDiffuseColor(colour);
    m.Diffuse = ColourOf(colour);
    renderer.getSpecularColor(colour);
    m.Specular = ColourOf(colour);
    m.Emissive = {0, 0, 0, 0};
    m.Power = renderer.getShininess();
    device.SetMaterial(&m);
}

}  // namespace

// Returns the number of triangles in the submeshes that were drawn. Once beginRendering has
// succeeded, endRendering must be reached, so the loops skip or stop with continue and break and
// do not return.
std::int32_t TD3DCal3D::RenderCal3DModel(TCal3DModel& model) {
    IDirect3DDevice9* device = GameEngine ? GameEngine->Device : nullptr;
    CalRenderer* renderer = model.Model ? model.Model->getRenderer() : nullptr;
    if (!device || !renderer || !renderer->beginRendering()) return 0;
    std::int32_t triangles = 0;
    std::vector<float> positions, normals, coords;
    std::vector<CalIndex> faces;
    bool done = false;
    const int meshCount = renderer->getMeshCount();
    for (int mesh = 0; mesh < meshCount && !done; ++mesh) {
        const int submeshCount = renderer->getSubmeshCount(mesh);
        for (int sub = 0; sub < submeshCount; ++sub) {
            if (!renderer->selectMeshSubmesh(mesh, sub)) continue;
            ApplyMaterial(*renderer, *device);
            const int vertexCount = renderer->getVertexCount();
            const int faceCount = renderer->getFaceCount();
            if (vertexCount <= 0) {
                done = true;  // a submesh without vertices ends this model
                break;
            }
            if (vertexCount > 65535) {
                OutputDebugString("Cal3D: submesh " + std::to_string(sub) + " of mesh " +
                                  std::to_string(mesh) + " has " + std::to_string(vertexCount) +
                                  " vertices, more than 16-bit indices reach; skipped");
                continue;
            }
            if (faceCount <= 0) continue;
            // Zeroed as well as sized, so that elements the renderer leaves unwritten still have a
            // defined value.
            positions.assign(std::size_t(vertexCount) * 3, 0.0f);
            normals.assign(std::size_t(vertexCount) * 3, 0.0f);
            coords.assign(std::size_t(vertexCount) * 2, 0.0f);
            faces.assign(std::size_t(faceCount) * 3, 0);
            renderer->getVertices(positions.data());
            renderer->getNormals(normals.data());
            // The count can be negative or smaller than the number of vertices. Clamped to
            // 0..vertexCount, it marks where texture pairs end and zeros take over.
            const int coordCount = std::max(
                0, std::min(renderer->getTextureCoordinates(0, coords.data()), vertexCount));
            const int facesRead = std::min(renderer->getFaces(faces.data()), faceCount);
            if (facesRead <= 0) continue;

            ID3DXMesh* d3dMesh = nullptr;
            if (FAILED(D3DXCreateMeshFVF(DWORD(facesRead), DWORD(vertexCount), D3DXMESH_MANAGED,
                                         Cal3DVertexFormat, device, &d3dMesh)) ||
                !d3dMesh)
                continue;
            void* ib = nullptr;
            void* vb = nullptr;
            bool filled = false;
            if (SUCCEEDED(d3dMesh->LockIndexBuffer(0, &ib))) {
                auto* out = static_cast<std::uint16_t*>(ib);
                bool inRange = true;
                for (int i = 0; i < facesRead * 3; ++i) {
                    const CalIndex index = faces[std::size_t(i)];
                    // Stays false after the first bad index. From there on zeros are written, and
                    // the submesh is dropped once the buffer is unlocked.
                    inRange = inRange && index >= 0 && int(index) < vertexCount;
                    out[i] = inRange ? std::uint16_t(index) : 0;
                }
                d3dMesh->UnlockIndexBuffer();
                if (!inRange)
                    OutputDebugString("Cal3D: submesh " + std::to_string(sub) + " of mesh " +
                                      std::to_string(mesh) +
                                      " names a vertex it does not have; skipped");
                if (inRange && SUCCEEDED(d3dMesh->LockVertexBuffer(0, &vb))) {
                    auto* v = static_cast<TCal3DVertex*>(vb);
                    for (int i = 0; i < vertexCount; ++i) {
                        const std::size_t k = std::size_t(i);
                        v[i] = {positions[3 * k],
                                positions[3 * k + 1],
                                positions[3 * k + 2],
                                normals[3 * k],
                                normals[3 * k + 1],
                                normals[3 * k + 2],
                                i < coordCount ? coords[2 * k] : 0.0f,
                                i < coordCount ? coords[2 * k + 1] : 0.0f};
                    }
                    d3dMesh->UnlockVertexBuffer();
                    filled = true;
                }
            }
            if (filled) {
                // No attribute ids were written to the mesh, so its faces belong to subset 0.
                d3dMesh->DrawSubset(0);
                triangles += facesRead;
            }
            d3dMesh->Release();
        }
    }
    renderer->endRendering();
    return triangles;
}
