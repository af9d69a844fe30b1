// The bitmap-font screen text: a 16 x 16 grid of glyph cells in one font
// image, laid out once with word wrap at the render control's width and
// drawn as pre-transformed quads from a dynamic buffer, 50 characters a batch.
#include "engine3d/objects/texts.h"

#include "engine3d/objects/engineaccess.h"
#include "platform/base/pascal.h"

#include <stdexcept>

namespace {

// Positions are given in screen pixels, so no world, view or projection matrix touches the text.
// The fields named here have to match TVertexRHW, whose size is the stream stride in Render.
constexpr DWORD FontFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
static_assert(FontFVF == 0x144);
// Six vertices a glyph, two triangles with no shared corners. The flush test in Render relies on
// this being a multiple of six.
constexpr UINT BatchVertices = FontVertexBytes / sizeof(TVertexRHW);
static_assert(BatchVertices == 300);

void SetFontStates(IDirect3DDevice9* d) {
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // A texel weighs the background by its own inverse: black leaves the screen as it is, white
    // replaces it. The font image therefore needs a dark ground.
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCCOLOR);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    d->SetRenderState(D3DRS_ALPHAREF, 8);
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    d->SetRenderState(D3DRS_CLIPPING, TRUE);
    d->SetRenderState(D3DRS_ANTIALIASEDLINEENABLE, FALSE);
    d->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
    d->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
    d->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE);
    d->SetRenderState(D3DRS_FOGENABLE, FALSE);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    // Glyph quads are drawn at their size in texels, so point sampling keeps them sharp and takes
    // nothing from the neighbouring cells.
    d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

// Between Begin and End the calls are recorded, not carried out. Both blocks thus list the same
// states, which lets one save exactly what the other changes.
HRESULT RecordFontBlock(IDirect3DDevice9* d, IDirect3DStateBlock9** block) {
    HRESULT hr = d->BeginStateBlock();
    if (FAILED(hr)) return hr;
    SetFontStates(d);
    return d->EndStateBlock(block);
}

// Nearest integer, halves to even.
std::int32_t Nearest(double v) {
    return std::int32_t(Round(v));
}

// Zero is outside the range because it ends the text in Render, and line feed (10) because it
// opens a line in the layout.
bool IsControlCode(unsigned char c) {
    return c >= 1 && c <= 9;
}

}  // namespace

// A texture that cannot be loaded leaves here as an exception, while a missing device or vertex
// buffer just leaves Usable false.
TD3DTextureFont::TD3DTextureFont(const std::string& textureName, const std::string& text,
                                 const D3DVECTOR& position, TColor colorKey, bool temporary,
                                 std::int32_t lifetime, bool centred)
    : TextureName(textureName),
      ColorKey(colorKey),
      Flags(centred ? FontCentred : 0),
      Temporary(temporary),
      Text(text),
      Position(position),
      Lifetime(lifetime) {
    Usable = RestoreDeviceObjects() == 0;
}

// Loads no texture and makes neither buffer nor layout.
TD3DTextureFont::TD3DTextureFont(const std::string& text, const D3DVECTOR& position)
    : Usable(true), Text(text), Position(position) {}

TD3DTextureFont::~TD3DTextureFont() {
    InvalidateDeviceObjects();
}

// Success is zero and a failed buffer gives 1, which the FAILED macro would not catch, so compare
// the result with zero.
HRESULT TD3DTextureFont::RestoreDeviceObjects() {
    // A reset finds the font image still in the cache: no further reference.
    const bool loaded = GameEngine &&
                        GameEngine->IsValidSlot(&GameEngine->Textures, TextureIndex) &&
                        GameEngine->Textures[std::size_t(TextureIndex)]->GetName() == TextureName;
    // The slot must be valid and still hold the texture of this name, as an index alone could
    // point to another one. Without an engine the index becomes -1 and the throw follows, so
    // GameEngine can be used unchecked below.
    if (!loaded) {
        TextureIndex = GameEngine ? GameEngine->LoadTexture(TextureName, true, ColorKey) : -1;
        if (TextureIndex < 0) throw std::runtime_error("Can not create Texture Font");
    }
    const TTexture* t = GameEngine->Textures[std::size_t(TextureIndex)];
    TextureWidth = std::int32_t(t->Info.Width);
    TextureHeight = std::int32_t(t->Info.Height);

    // Dropping the old objects first makes a repeated call harmless to the reference counts. It
    // also empties Lines, which LayOut fills again.
    InvalidateDeviceObjects();
    IDirect3DDevice9* d = EngineDevice();
    // Objects in the default pool do not survive a device reset, hence the pair of invalidate and
    // restore. The dynamic usage is what permits the discarding locks in Render.
    if (!d || FAILED(d->CreateVertexBuffer(FontVertexBytes, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC,
                                           0, D3DPOOL_DEFAULT, &VertexBuffer, nullptr))) {
        VertexBuffer = nullptr;
        return 1;
    }
    if (FAILED(RecordFontBlock(d, &SavedBlock)) || FAILED(RecordFontBlock(d, &DrawBlock))) {
        ReleaseAndClear(SavedBlock);
        ReleaseAndClear(DrawBlock);
    }
    LayOut();
    return 0;
}

HRESULT TD3DTextureFont::InvalidateDeviceObjects() {
    ReleaseAndClear(VertexBuffer);
    ReleaseAndClear(SavedBlock);
    ReleaseAndClear(DrawBlock);
    Lines.clear();
    return S_OK;
}

// Moves a pen along the text and goes back to the last space when it reaches the width. With x0 =
// 0, a = 10 and W = 100, "aaaa bbbbbb" gets to 100 at index 9; the line ends at the space (index
// 4, x = 40) and the scan resumes at index 5 with x = 0.
void TD3DTextureFont::LayOut() {
    RECT view{};
    if (GameEngine) GameEngine->GetViewSize(view);
    const double W = view.right;
    const double x0 = Position.x;
    const double a = double(TextureWidth) * AdvanceScale / 16;
    const bool centred = Flags & FontCentred;
    Lines.assign(1, TFontLine{});
    double x = x0;
    std::int32_t lastSpaceX = 0, lastSpaceIndex = 0;
    // For centred text half of what remains goes to the left: W = 800 and an end at 300 start the
    // line at 250.
    auto finishLine = [&](double end) {
        Lines.back().Start = centred ? Nearest((W - end) / 2) : Nearest(x0);
    };
    for (std::int32_t i = 0; i < std::int32_t(Text.size()); ++i) {
        const char c = Text[std::size_t(i)];
        if (c == ' ') {
            lastSpaceX = Nearest(x);
            lastSpaceIndex = i;
        }
        x += a;
        // A positive lastSpaceX also means that this line has a space to break at. A single word
        // wider than the view finds none and runs on.
        if (x >= W && lastSpaceX > 0) {
            finishLine(lastSpaceX);
            Lines.push_back(TFontLine{0, lastSpaceIndex});
            x = x0;
            lastSpaceX = 0;
            i = lastSpaceIndex;
            lastSpaceIndex = 0;
        } else if (c == '\n') {
            finishLine(x);
            Lines.push_back(TFontLine{0, i});
            x = x0;
            lastSpaceX = 0;
            lastSpaceIndex = 0;
        }
    }
    finishLine(x);
    for (TFontLine& line : Lines)
        if (line.Start < 0) line.Start = 0;
    // Each new layout, also one after a device reset, starts the lifetime afresh.
    StartTime = GameEngine ? GameEngine->TotalTime : 0;
}

void TD3DTextureFont::Render() {
    IDirect3DDevice9* d = EngineDevice();
    // This value remains if no character is reached, and the test at the end takes a negative one
    // as text that has left the top of the screen.
    LowestLine = -1000;
    if (d && VertexBuffer) {
        float x = Position.x, y = Position.y;
        std::size_t line = 0;
        const bool centred = Flags & FontCentred;
        // Capture has to come before Apply, or it would save the font's own states. Depth,
        // texture, format and stream are not in the blocks and are set by hand.
        if (SavedBlock) SavedBlock->Capture();
        if (DrawBlock) DrawBlock->Apply();
        d->SetRenderState(D3DRS_ZENABLE, FALSE);
        d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        d->SetTexture(0, EngineTexture(TextureIndex));
        d->SetFVF(FontFVF);
        d->SetStreamSource(0, VertexBuffer, 0, sizeof(TVertexRHW));
        TVertexRHW* v = nullptr;
        // Discarding hands out fresh memory, so the device can still read the batch before. A
        // failed lock leaves v null, which ends the loop.
        if (FAILED(VertexBuffer->Lock(0, 0, reinterpret_cast<void**>(&v), D3DLOCK_DISCARD)))
            v = nullptr;
        UINT triangles = 0;
        std::int32_t k = 0;
        for (std::size_t i = 0; v && i < Text.size() && Text[i] != 0; ++i, ++k) {
            // Unsigned, so that codes from 128 up land in rows 8 to 15 instead of giving negative
            // cells.
            const auto c = static_cast<unsigned char>(Text[i]);
            // Control codes are counted as the layout counts them, so that the
            // line starts fall on their characters; they are not drawn.
            if (IsControlCode(c)) continue;
            const float column = float(c % 16), row = float(c / 16);
            const float tu1 = column / 16, tv1 = row / 16;
            // 'A' is 65: column 1, row 4, so u runs from 0.0625 to 0.125 and v from 0.25 to
            // 0.31125. The 0.98 keeps the lower edge off the next row of cells.
            const float tu2 = (column + 1) / 16, tv2 = (row + 0.98f) / 16;
            const float w = (tu2 - tu1) * float(TextureWidth);
            const float h = (tv2 - tv1) * float(TextureHeight);
            if (line < Lines.size() && Lines[line].First == k) {
                x = centred ? float(Lines[line].Start) : Position.x;
                // The first line begins with a character to be drawn; later ones begin with the
                // one that broke the line.
                const bool breaks = k > 0;
                ++line;
                if (breaks) {
                    // The space or LF at which the line broke.
                    y += h * LineSpacing;
                    continue;
                }
            }
            if (y > LowestLine) LowestLine = y;
            if (c != ' ') {
                const D3DCOLOR col = Colour;
                // Both triangles run clockwise on the screen, which the culling mode keeps.
                v[triangles * 3 + 0] = MakeVertexRHW(x, y + h, 0.2f, 1.0f, col, tu1, tv2);
                v[triangles * 3 + 1] = MakeVertexRHW(x, y, 0.2f, 1.0f, col, tu1, tv1);
                v[triangles * 3 + 2] = MakeVertexRHW(x + w, y + h, 0.2f, 1.0f, col, tu2, tv2);
                v[triangles * 3 + 3] = MakeVertexRHW(x + w, y, 0.2f, 1.0f, col, tu2, tv1);
                v[triangles * 3 + 4] = MakeVertexRHW(x + w, y + h, 0.2f, 1.0f, col, tu2, tv2);
                v[triangles * 3 + 5] = MakeVertexRHW(x, y, 0.2f, 1.0f, col, tu1, tv1);
                triangles += 2;
                // Flushes when no further glyph fits: after 49 glyphs 294 is not above 294, after
                // 50 it is 300 and the batch goes out.
                if (triangles * 3 > BatchVertices - 6) {
                    VertexBuffer->Unlock();
                    d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, triangles);
                    if (FAILED(VertexBuffer->Lock(0, 0, reinterpret_cast<void**>(&v),
                                                  D3DLOCK_DISCARD)))
                        v = nullptr;
                    triangles = 0;
                }
            }
            // The same advance as in LayOut, a sixteenth of the texture width times AdvanceScale.
            // Change one without the other and lines no longer break where they were measured.
            x += w * AdvanceScale;
        }
        if (v) VertexBuffer->Unlock();
        if (v && triangles > 0) d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, triangles);
        if (SavedBlock) SavedBlock->Apply();
        d->SetTexture(0, nullptr);
        d->SetRenderState(D3DRS_ZENABLE, TRUE);
        d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    }
    if (Temporary) {
        const double age = GameEngine ? GameEngine->TotalTime - StartTime : 0;
        // A Lifetime of zero or less sets no time limit, so such text goes just by its position.
        if (LowestLine < 0 || (Lifetime > 0 && age > double(Lifetime))) Dead = true;
    }
}
