// The picture-per-character text: each character is its own colour-keyed
// picture, drawn as a quad in a row of fixed cells in the scene, or as a
// row of sprites on the screen.
#include "engine3d/objects/texts.h"

#include "engine3d/core/dxsprite.h"
#include "engine3d/core/geometry.h"
#include "engine3d/objects/engineaccess.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

constexpr float Pi = 3.1415927f;
// The flags must describe TVertexPNT and TVertexPCST field by field, since DrawPrimitiveUP reads
// the raw structs by them.
constexpr DWORD LitFVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
constexpr DWORD UnlitFVF = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;
static_assert(LitFVF == 0x112 && UnlitFVF == 0x1C2);

std::string Upper(std::string s) {
    // toupper is undefined for negative values, which a plain char above 127 can be; hence the
    // cast.
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

void SetTextStates(IDirect3DDevice9* d) {
    d->SetTexture(0, nullptr);
    d->SetTexture(1, nullptr);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    // Adds the source multiplied by itself to what is there: black adds nothing and so disappears,
    // and a channel of 0.5 adds 0.25.
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCCOLOR);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // Pixels with an alpha below 8 are rejected outright.
    d->SetRenderState(D3DRS_ALPHAREF, 8);
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
}

// Between Begin and End the device records the calls instead of carrying them out. Both blocks are
// recorded from the same list, so a Capture on one holds exactly the states that applying the
// other changes.
HRESULT RecordTextBlock(IDirect3DDevice9* d, IDirect3DStateBlock9** block) {
    HRESULT hr = d->BeginStateBlock();
    if (FAILED(hr)) return hr;
    SetTextStates(d);
    return d->EndStateBlock(block);
}

// The loaded picture's top-level size.
void PictureSize(std::int32_t texture, std::int32_t& width, std::int32_t& height) {
    width = height = 0;
    IDirect3DTexture9* t = EngineTexture(texture);
    D3DSURFACE_DESC desc{};
    if (t && SUCCEEDED(t->GetLevelDesc(0, &desc))) {
        width = std::int32_t(desc.Width);
        height = std::int32_t(desc.Height);
    } else if (t) {
        // When the surface cannot be described, the size recorded with the engine's texture is
        // used.
        width = std::int32_t(GameEngine->Textures[std::size_t(texture)]->Info.Width);
        height = std::int32_t(GameEngine->Textures[std::size_t(texture)]->Info.Height);
    }
}

}  // namespace

TD2DText::TD2DText(const std::string& description, const D3DVECTOR& position, float sizeX,
                   float sizeY, bool screenMode, bool billboard, std::uint8_t alignment,
                   std::uint8_t alpha)
    : Position(position),
      SizeX(sizeX),
      SizeY(sizeY),
      Alpha(alpha),
      ScreenMode(screenMode),
      Billboard(billboard),
      Alignment(alignment) {
    D3DXMatrixIdentity(&Orientation);
    UpdateOrientation();
    TStringArray lists;
    // Both lists are needed: "A,B|a,b" pairs A with a and B with b. Without a "|" both stay empty
    // and no character finds a picture.
    if (SplitString(description, "|", lists) >= 2) {
        SplitString(lists[0], ",", CharList);
        SplitString(lists[1], ",", ImageNames);
    }
    Material = MaterialFromRGBA(1, 1, 1, 1);
    CreateStateBlocks();
}

TD2DText::~TD2DText() {
    InvalidateDeviceObjects();
}

std::int32_t TD2DText::FindChar(char c) const {
    // The whole entry is compared with a single character, so a longer entry in the list never
    // matches.
    const std::string wanted = Upper(std::string(1, c));
    std::int32_t found = 0;
    for (std::size_t i = 0; i < CharList.size(); ++i)
        if (Upper(CharList[i]) == wanted) found = std::int32_t(i);
    return found;
}

// Builds one entry for each character that is not a space, summing the widths, then lets
// SetPosition lay them out. The sum has to be complete by then, because the screen alignments
// shift by it.
void TD2DText::SetText(const std::string& text) {
    Text = text;
    TotalWidth = 0;
    Characters.clear();
    for (char c : text) {
        if (c == ' ') {
            // A leading space has no picture before it: it takes its cell's width.
            TotalWidth += Characters.empty() ? SizeX : float(Characters.back().ImageWidth) * SizeX;
            continue;
        }
        TD2DChar ch;
        // An unknown character gets entry 0 and thus the first picture; the size test below covers
        // an image list that is shorter than the character list.
        const std::size_t entry = std::size_t(FindChar(c));
        if (GameEngine && entry < ImageNames.size())
            ch.Texture = GameEngine->LoadTexture(ImageNames[entry] + ".jpg", true, 0);
        if (ch.Texture >= 0) PictureSize(ch.Texture, ch.ImageWidth, ch.ImageHeight);
        // A picture that did not load keeps a square cell of the text's size
        // and draws nothing.
        if (ch.Texture < 0) ch.ImageWidth = ch.ImageHeight = 1;
        // SizeX acts as a scale on the picture's width here: 32 texels at 0.5 add 16.
        TotalWidth += float(ch.ImageWidth) * SizeX;
        Characters.push_back(ch);
    }
    SetPosition(Position);
}

// Recomputes every character's place. On the screen the sprites take absolute positions; in the
// scene the quads stay relative to the anchor, and Position enters through the Orientation matrix.
void TD2DText::SetPosition(const D3DVECTOR& p) {
    Position = p;
    const float cw = SizeX, ch = SizeY;
    float ox = 0, oy = 0;
    if (ScreenMode) {
        // With a total width of 100 and an anchor at x 400, centred text starts at 350 and text
        // that ends at the anchor at 300; otherwise it starts at 400.
        if (Alignment == TextCentred) {
            ox = -TotalWidth / 2;
            oy = -ch;
        } else if (Alignment == TextEndsAt) {
            ox = -TotalWidth;
        }
    } else if (Alignment == TextCentred) {
        oy = -ch;
    } else if (Alignment == TextStartsAt) {
        ox = cw;
    } else if (Alignment == TextEndsAt) {
        ox = -cw;
    }
    float advance = 0;
    for (std::size_t i = 0; i < Characters.size(); ++i) {
        TD2DChar& c = Characters[i];
        c.SpriteRotation = 0;
        c.SizeX = cw;
        c.SizeY = ch;
        if (ScreenMode) {
            c.SpriteX = p.x + ox + advance;
            c.SpriteY = p.y + oy;
            c.CentreX = cw / 2;
            c.CentreY = ch / 2;
            advance += float(c.ImageWidth) * cw;
            continue;
        }
        // The place depends on the index alone, not on the picture's width: with cw 1 and no
        // offset, character 1 spans 1..3.
        const float x0 = (2 * float(i) - 1) * cw + ox, x1 = (2 * float(i) + 1) * cw + ox;
        const float y0 = oy, y1 = 2 * ch + oy;
        // Strip order is bottom left, top left, bottom right, top right; UpdateBounds picks its
        // corners by these indices. V is 1 at the bottom because texture rows run downwards.
        const float xs[4] = {x0, x0, x1, x1}, ys[4] = {y0, y1, y0, y1};
        const float tu[4] = {0, 0, 1, 1}, tv[4] = {1, 0, 1, 0};
        for (int k = 0; k < 4; ++k) {
            // The quad's own normal, towards a viewer in front of it.
            c.Lit[k] = TVertexPNT{xs[k], ys[k], 0, 0, 0, -1, tu[k], tv[k]};
            c.Unlit[k] = TVertexPCST{xs[k], ys[k], 0, 0xFFFFFFFF, 0x10101010, tu[k], tv[k]};
        }
    }
    // Comes after the quads, since the bounds it refreshes are read from their vertices.
    UpdateOrientation();
}

// The angles are kept in any mode, but only a scene text that is not a billboard turns by them.
void TD2DText::SetRotation(const D3DVECTOR& rotation) {
    Rotation = rotation;
    UpdateOrientation();
}

void TD2DText::SetLighting(bool lit) {
    Lit = lit;
    SetPosition(Position);
}

void TD2DText::UpdateOrientation() {
    D3DXMatrixIdentity(&Orientation);
    if (ScreenMode) return;
    if (Billboard) {
        float angle = 0;
        if (GameEngine && GameEngine->CurrentCamera >= 0 &&
            std::size_t(GameEngine->CurrentCamera) < GameEngine->Cameras.size() &&
            GameEngine->Cameras[std::size_t(GameEngine->CurrentCamera)]) {
            // The arctangent covers only half a turn, so the sign of d.x picks the other half. A
            // camera towards +x gives d = (1, 0, 0) and an angle of -Pi/2, which turns the quad's
            // normal from -z to +x. The height difference does not enter the angle, so the text
            // stays upright.
            const TD3DVector d = VecNormalize(
                GameEngine->Cameras[std::size_t(GameEngine->CurrentCamera)]->Position - Position);
            // Straight over or under the anchor there is no direction to turn to.
            if (d.x != 0 || d.z != 0)
                angle = d.x > 0 ? -std::atan(d.z / d.x) - Pi / 2 : -std::atan(d.z / d.x) + Pi / 2;
        }
        D3DXMatrixRotationY(&Orientation, angle);
    } else {
        D3DXMatrixRotationYawPitchRoll(&Orientation, Rotation.y, Rotation.x, Rotation.z);
    }
    // The rotation calls overwrite the whole matrix, so the translation has to be written after
    // them.
    Orientation._41 = Position.x;
    Orientation._42 = Position.y;
    Orientation._43 = Position.z;
    UpdateBounds();
}

void TD2DText::UpdateBounds() {
    // Without characters there are no quads to measure, and the box keeps its last value.
    if (Characters.empty() || ScreenMode) return;
    // The quads' own extent, the alignment's offsets included.
    const TVertexPNT* first = Characters.front().Lit;
    const TVertexPNT* last = Characters.back().Lit;
    // All quads share one height and run in order of x, so the first and the last bound the row.
    const float xl = first[0].x, xr = last[2].x, yb = first[0].y, yt = first[1].y;
    const D3DXVECTOR3 corners[4] = {{xl, yb, 0}, {xl, yt, 0}, {xr, yb, 0}, {xr, yt, 0}};
    for (int k = 0; k < 4; ++k) {
        D3DXVECTOR3 w;
        D3DXVec3TransformCoord(&w, &corners[k], &Orientation);
        // The first corner seeds the box; without it the minimum and maximum would mix in the
        // previous position.
        if (k == 0) {
            WorldBox.Min = TD3DVector(w.x, w.y, w.z);
            WorldBox.Max = WorldBox.Min;
            continue;
        }
        WorldBox.MinX = std::min(WorldBox.MinX, w.x);
        WorldBox.MinY = std::min(WorldBox.MinY, w.y);
        WorldBox.MinZ = std::min(WorldBox.MinZ, w.z);
        WorldBox.MaxX = std::max(WorldBox.MaxX, w.x);
        WorldBox.MaxY = std::max(WorldBox.MaxY, w.y);
        WorldBox.MaxZ = std::max(WorldBox.MaxZ, w.z);
    }
}

void TD2DText::Move() {
    UpdateOrientation();
    if (ScreenMode) return;
    UpdateBounds();
    // Only texts with this flag have Visible overwritten; for the others it stays as it was set.
    if (RemoveWhenOutOfView && GameEngine) Visible = GameEngine->BoxInFrustum(WorldBox);
}

void TD2DText::Render() {
    if (!Visible) {
        // Together with Move this retires a text that has left the view: Move clears Visible, and
        // the next Render flags it for removal.
        if (RemoveWhenOutOfView) Remove = true;
        return;
    }
    IDirect3DDevice9* d = EngineDevice();
    if (!d) return;
    d->SetTransform(D3DTS_WORLD, &Orientation);
    // The capture must come before DrawBlock is applied, or the states put back at the end would
    // be the text's own.
    if (SavedBlock) SavedBlock->Capture();
    if (DrawBlock) DrawBlock->Apply();
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    if (ScreenMode && !GameEngine->SpriteHolder) GameEngine->SpriteHolder = new TDXSprite();
    for (const TD2DChar& c : Characters) {
        IDirect3DTexture9* texture = EngineTexture(c.Texture);
        // A character without a picture is skipped, but its cell was already counted in the
        // layout, so a gap remains.
        if (!texture) continue;
        if (ScreenMode) {
            const D3DXVECTOR3 centre(c.SizeX / 2, c.SizeY / 2, c.SizeX);
            const D3DXVECTOR3 at(c.SpriteX, c.SpriteY, c.SizeX / 2);
            GameEngine->SpriteHolder->DrawTexture(texture, nullptr, &centre, &at,
                                                  D3DCOLOR_ARGB(Alpha, 255, 255, 255));
            continue;
        }
        d->SetTexture(0, texture);
        if (Lit) {
            // Set for each quad, because the applied block has switched lighting off.
            d->SetRenderState(D3DRS_LIGHTING, TRUE);
            d->SetFVF(LitFVF);
            d->SetMaterial(&Material);
            d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, c.Lit, sizeof(TVertexPNT));
        } else {
            d->SetRenderState(D3DRS_LIGHTING, FALSE);
            d->SetFVF(UnlitFVF);
            d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, c.Unlit, sizeof(TVertexPCST));
        }
    }
    if (SavedBlock) SavedBlock->Apply();
    // Blending ends up off whatever SavedBlock has just restored.
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

void TD2DText::ReleaseStateBlocks() {
    ReleaseAndClear(DrawBlock);
    ReleaseAndClear(SavedBlock);
}

HRESULT TD2DText::CreateStateBlocks() {
    ReleaseStateBlocks();
    IDirect3DDevice9* d = EngineDevice();
    if (!d) return S_OK;
    // Both blocks or neither: a failure drops the one already made. The result is still S_OK, and
    // Render tests each pointer before using it.
    if (FAILED(RecordTextBlock(d, &SavedBlock)) || FAILED(RecordTextBlock(d, &DrawBlock)))
        ReleaseStateBlocks();
    return S_OK;
}

HRESULT TD2DText::RestoreDeviceObjects() {
    return CreateStateBlocks();
}

// Direct3D 9 refuses to reset a device while state blocks exist, so they go here and
// RestoreDeviceObjects records them again.
HRESULT TD2DText::InvalidateDeviceObjects() {
    ReleaseStateBlocks();
    return S_OK;
}
