/*
 * Fills a table of creation functions, one for each kind of engine object, so that code can make
 * objects through the table without naming the concrete classes. ObjectClasses hands out the
 * single shared table and has RegisterLibraryClasses fill it on first use. Callers may replace an
 * entry afterwards through the reference they get.
 */
#include "engine3d/objects/objectclasses.h"

// Writes every entry afresh, so calling it again puts the library's classes back over any entry
// replaced since. Called before the table's first use, it fills the table twice with the same
// functions, which does no harm.
void RegisterLibraryClasses() {
    TObjectClasses& c = ObjectClasses();
    // Like the other entries, this captures nothing, so it stays valid for as long as the table
    // does.
    c.XFile = [](const std::string& n, const D3DVECTOR& s, std::uint8_t m, std::uint16_t o,
                 float a) { return new TXFile(n, s, m, o, a); };
    c.D3DObject = [](std::int32_t m, const D3DVECTOR& p, const D3DVECTOR& r, std::uint8_t cat,
                     std::int32_t i) { return new TD3DObject(m, p, r, cat, i); };
    // Takes no name: the model starts with an empty one and gets its own in LoadFromFile.
    c.QuakeModel = [] { return new TQuakeModel(); };
    c.MD2 = [](std::int32_t s, std::int32_t m, float a, std::uint8_t v, std::int32_t i) {
        return new TD3DMD2(s, m, a, v, i);
    };
    c.Terrain = [](const D3DVECTOR& p, std::uint8_t tag, std::int32_t i) {
        return new TD3DTerrain(p, tag, i);
    };
    c.SkyDome = [](const std::string& t) { return new TD3DSkyDome(t); };
    c.Cube = [](std::int32_t i, const D3DVECTOR& p, const D3DVECTOR& r, const D3DVECTOR& s,
                D3DCOLOR col) { return new TSObjCube(i, p, r, s, col); };
    c.Sphere = [](std::int32_t i, const D3DVECTOR& p, float s, D3DCOLOR col, std::int32_t sl,
                  std::int32_t st) { return new TSObjSphere(i, p, s, col, sl, st); };
    c.Image = [](std::int32_t i, float w, float h, const D3DVECTOR& p, const D3DVECTOR& r,
                 std::uint8_t tag, bool specular, bool twoSided, std::uint8_t billboard,
                 D3DCOLOR col, std::uint8_t blend, std::uint8_t anchor) {
        // The closing 4 is the same for every image made here, as the entry has no parameter for
        // it; the two zeros of Text3D are fixed in the same way.
        return new TD3DImage(i, w, h, p, r, tag, specular, twoSided, billboard, col, blend, anchor,
                             4);
    };
    c.ImageArray = [](std::int32_t i, const D3DVECTOR& lo, const D3DVECTOR& hi,
                      const D3DVECTOR& sway, std::int32_t cx, std::int32_t cz,
                      const D3DXVECTOR2& size, std::uint8_t flags, const std::string& texture,
                      D3DCOLOR col, float fade) {
        return new TImageArray(i, lo, hi, sway, cx, cz, size, flags, texture, col, fade);
    };
    c.Text3D = [](std::int32_t i, const D3DVECTOR& p, const D3DVECTOR& r, const TTextInfo& t,
                  bool specular, std::uint8_t billboard, D3DCOLOR col, std::uint8_t anchor) {
        return new TD3DText(i, p, r, t, specular, billboard, col, anchor, 0, 0);
    };
    c.Text2D = [](const std::string& d, const D3DVECTOR& p, float sx, float sy, bool screen,
                  bool billboard, std::uint8_t alignment, std::uint8_t alpha) {
        return new TD2DText(d, p, sx, sy, screen, billboard, alignment, alpha);
    };
    c.TextureFont = [](const std::string& name, const std::string& s, const D3DVECTOR& p,
                       TColor key, bool temporary, std::int32_t lifetime, bool centred) {
        return new TD3DTextureFont(name, s, p, key, temporary, lifetime, centred);
    };
    c.Sprite = [](std::int32_t i, const D3DXVECTOR2& p, const D3DXVECTOR2& s, std::uint8_t m,
                  D3DCOLOR col) { return new TD3DSprite(i, p, s, m, col); };
    c.ScreenText = [](std::int32_t i, const D3DXVECTOR2& p, std::uint8_t m, D3DCOLOR col) {
        return new TScreenText(i, p, m, col);
    };
    c.ScreenQuad = [] { return new TScreenQuad(); };
    // An array parameter is only a pointer in C++, so the 4 is not checked and the caller must
    // pass four corners.
    c.EnvMirror = [](const TD3DVector corners[4], const std::string& f) {
        return new TD3DEnvMirror(corners, f);
    };
    c.Light = [](const std::string& n, std::int32_t i) { return new TD3DLight(n, i); };
    c.Sound = [](std::int32_t i, const std::string& n) { return new TD3DSound(i, n); };
    // Makes nothing: it returns the system the caller has already built, null included, which
    // leaves a place for a replacement to wrap or exchange it.
    c.ParticleSystem = [](TParticlesystem* made) { return made; };
}

TObjectClasses& ObjectClasses() {
    // Built at the first call, so the table is ready even for code that runs during static
    // initialisation.
    static TObjectClasses classes;
    static bool registered = false;
    if (!registered) {
        // Set before the call, because RegisterLibraryClasses comes back here for the table: the
        // inner call then finds the flag true and returns at once, where otherwise the two would
        // call each other without end.
        registered = true;
        RegisterLibraryClasses();
    }
    return classes;
}
