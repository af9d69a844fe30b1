// Fixed-function emulation: keys, generated GLSL, uniforms.
#include "platform/d3d9/glpipeline.h"

#include <algorithm>
#include <cmath>
#include <regex>

// Row-vector product: the result applies a first, then b, so D3D9FillFFUniforms builds world *
// view and then multiplies projection on the right. Swapping the arguments changes the transform.
// The result goes to a local, so a caller may assign it over either input.
D3DMATRIX D3D9Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

// Transpose of the inverse of the upper 3x3 (normals of row vectors).
static D3DMATRIX NormalMatrix(const D3DMATRIX& m) {
    // The letters name the upper 3x3 row by row; the translation row plays no part in turning
    // normals.
    float a = m._11, b = m._12, c = m._13, d = m._21, e = m._22, f = m._23, g = m._31, h = m._32, i = m._33;
    // Cofactors of the first row. They are used twice: to expand the determinant along that row
    // and as the first row of the result.
    float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    float det = a * A + b * B + c * C;
    // A matrix that cannot be inverted gives a zero 3x3 instead of a division by zero. For a
    // uniform scale of 2 the determinant is 8 and A is 4, so _11 becomes 4 / 8 = 0.5, the inverse
    // scale.
    float inv = std::fabs(det) > 1e-20f ? 1.0f / det : 0.0f;
    // inverse = adj^T / det; its transpose = adj / det (cofactor matrix).
    D3DMATRIX r{};
    r._11 = A * inv;
    r._12 = B * inv;
    r._13 = C * inv;
    r._21 = -(b * i - c * h) * inv;
    r._22 = (a * i - c * g) * inv;
    r._23 = -(a * h - b * g) * inv;
    r._31 = (b * f - c * e) * inv;
    r._32 = -(a * f - c * d) * inv;
    r._33 = (a * e - b * d) * inv;
    r._44 = 1;
    return r;
}

// Number of components the vertex supplies for a texture coordinate set, 0 when it has none.
// VertexProgram uses it to pick the padding, and with 0 it declares no attribute for the set.
static std::uint8_t CoordDim(const VertexDeclarationImpl& decl, BYTE set) {
    for (auto& e : decl.elements)
        if (e.Usage == D3DDECLUSAGE_TEXCOORD && e.UsageIndex == set) {
            switch (e.Type) {
            case D3DDECLTYPE_FLOAT1: return 1;
            case D3DDECLTYPE_FLOAT2: case D3DDECLTYPE_SHORT2: case D3DDECLTYPE_SHORT2N:
            case D3DDECLTYPE_USHORT2N: case D3DDECLTYPE_FLOAT16_2: return 2;
            case D3DDECLTYPE_FLOAT3: case D3DDECLTYPE_UDEC3: case D3DDECLTYPE_DEC3N: return 3;
            // The remaining types are treated as four components, so the attribute is used whole
            // and no padding is added.
            default: return 4;
            }
        }
    return 0;
}

static bool Has(const VertexDeclarationImpl& decl, BYTE usage, BYTE index) {
    for (auto& e : decl.elements)
        if (e.Usage == usage && e.UsageIndex == index) return true;
    return false;
}

// Whether stage i's texture reads alpha as exactly one (a format without
// alpha and no border colour to read; no texture: the stage reads one).
static bool TextureAlphaIsOne(const StateStore& s, int i) {
    const TextureBase* t = D3D9TextureOf(s.textures[i].get());
    if (!t) return true;
    // Border addressing on any axis can return the border colour, whose alpha is not known to be
    // one.
    for (int a : {D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV, D3DSAMP_ADDRESSW})
        if (s.samp[i][a] == D3DTADDRESS_BORDER) return false;
    switch (t->format) {
    case D3DFMT_X8R8G8B8: case D3DFMT_X8B8G8R8: case D3DFMT_R5G6B5: case D3DFMT_X1R5G5B5:
    case D3DFMT_X4R4G4B4: case D3DFMT_L8: case D3DFMT_R32F: case D3DFMT_G16R16F:
        return true;
    // A format not listed counts as having alpha. That answer only keeps an alpha test in the
    // program, while a wrong true would drop a test that matters.
    default:
        return false;
    }
}

// Compares as unsigned integers, so ref and a must be on the same 0..255 scale; the callers here
// mask ref to its low byte first. D3DCMP_NEVER and unknown functions end in the default and pass
// nothing.
bool D3D9AlphaFuncPasses(DWORD func, DWORD ref, DWORD a) {
    switch (func) {
    case D3DCMP_LESS: return a < ref;
    case D3DCMP_EQUAL: return a == ref;
    case D3DCMP_LESSEQUAL: return a <= ref;
    case D3DCMP_GREATER: return a > ref;
    case D3DCMP_NOTEQUAL: return a != ref;
    case D3DCMP_GREATEREQUAL: return a >= ref;
    case D3DCMP_ALWAYS: return true;
    default: return false;
    }
}

// Tries all 256 alpha values rather than reasoning per function, so cases such as GREATEREQUAL
// with a reference of 0 or LESSEQUAL with 255 are found along with ALWAYS.
bool D3D9AlphaFuncPassesAll(DWORD func, DWORD ref) {
    for (DWORD a = 0; a < 256; ++a)
        if (!D3D9AlphaFuncPasses(func, ref & 0xFF, a)) return false;
    return true;
}

// Whether the alpha test of the key's stages can discard nothing: its
// function passes every 8-bit value, or the alpha it sees is one (taken or
// modulated only from such textures) and one passes. The program then has
// no test: a discard in it costs llvmpipe the early depth write on every
// fragment (the mirror's pass draws with a test that lets 8 and above pass).
static bool AlphaTestAlwaysPasses(const StateStore& s, const FFKey& k) {
    const DWORD ref = s.rs[D3DRS_ALPHAREF] & 0xFF;
    if (D3D9AlphaFuncPassesAll(k.alphaFunc, ref)) return true;
    // Proving that alpha is one only helps if 255 passes. With LESS and a reference of 128 it does
    // not, so the test has to stay.
    if (!D3D9AlphaFuncPasses(k.alphaFunc, ref, 255)) return false;
    // As the generated stages compute cur.a: diffuse first, then each stage.
    bool one = false;
    // Follows cur.a through the stages, with one meaning "known to be exactly 1". For example,
    // stage 0 selecting the alpha of an X8R8G8B8 texture sets it, and stage 1 modulating current
    // by an empty texture keeps it, so GREATEREQUAL 8 can be dropped.
    for (int i = 0; i < k.stageCount; ++i) {
        const FFStage& st = k.stages[i];
        const bool tex = st.texType == 0 || TextureAlphaIsOne(s, i);
        const auto argOne = [&](std::uint8_t arg) {
            // The complement of one is zero, and the complement of an unknown value is still
            // unknown.
            if (arg & D3DTA_COMPLEMENT) return false;
            switch (arg & D3DTA_SELECTMASK) {
            case D3DTA_TEXTURE: return tex;
            case D3DTA_DIFFUSE: case D3DTA_TFACTOR: case D3DTA_CONSTANT: case D3DTA_SPECULAR:
            case D3DTA_TEMP: return false;
            default: return one;  // the current value
            }
        };
        // The dot product is written to alpha as well as colour, so the stage's own alpha
        // operation has no say here. FragmentProgram makes the same choice.
        if (st.colorOp == D3DTOP_DOTPRODUCT3) {
            one = false;
        } else if (st.alphaOp == D3DTOP_DISABLE || st.alphaOp == 0) {
            // cur.a stays
        } else if (st.alphaOp == D3DTOP_SELECTARG1) {
            one = argOne(st.alphaArg1);
        } else if (st.alphaOp == D3DTOP_SELECTARG2) {
            one = argOne(st.alphaArg2);
        } else if (st.alphaOp == D3DTOP_MODULATE) {
            one = argOne(st.alphaArg1) && argOne(st.alphaArg2);
        } else {
            // Other operations are not analysed; their result counts as unknown, and the test
            // stays unless a later stage brings alpha back to one.
            one = false;
        }
    }
    return one;
}

// With factors ZERO and ONE, ADD gives 0 + dst and REVSUBTRACT gives dst - 0, so the target is
// unchanged; SUBTRACT would give 0 - dst and does not qualify. Whether blending is enabled is not
// looked at here: the caller must check that, as D3D9BuildFFKey does.
bool D3D9BlendKeepsTarget(const DWORD* rs) {
    auto keeps = [](DWORD src, DWORD dst, DWORD op) {
        return src == D3DBLEND_ZERO && dst == D3DBLEND_ONE &&
               (op == D3DBLENDOP_ADD || op == D3DBLENDOP_REVSUBTRACT);
    };
    if (!keeps(rs[D3DRS_SRCBLEND], rs[D3DRS_DESTBLEND], rs[D3DRS_BLENDOP])) return false;
    // Alpha follows the colour factors unless separate alpha blending is on, and only then do its
    // own three states count.
    return !rs[D3DRS_SEPARATEALPHABLENDENABLE] ||
           keeps(rs[D3DRS_SRCBLENDALPHA], rs[D3DRS_DESTBLENDALPHA], rs[D3DRS_BLENDOPALPHA]);
}

// A stage after the first that gives back the current value: no texture (it
// reads as one), colour and alpha taken from the current value or modulated
// by the texture. The value before it is clamped already.
static bool PassesCurrent(const FFStage& st) {
    // The argument tests below compare whole bytes, so an argument with the complement or
    // alpha-replicate flag does not match and the stage is kept.
    if (st.texType != 0) return false;
    const auto current = [](std::uint8_t op, std::uint8_t a1, std::uint8_t a2) {
        switch (op) {
        case D3DTOP_SELECTARG1: return a1 == D3DTA_CURRENT;
        case D3DTOP_SELECTARG2: return a2 == D3DTA_CURRENT;
        case D3DTOP_MODULATE:
            return (a1 == D3DTA_CURRENT && a2 == D3DTA_TEXTURE) || (a1 == D3DTA_TEXTURE && a2 == D3DTA_CURRENT);
        default: return false;
        }
    };
    if (!current(st.colorOp, st.colorArg1, st.colorArg2)) return false;
    // A disabled alpha operation leaves cur.a as it was, which also counts as passing the value
    // on.
    return st.alphaOp == D3DTOP_DISABLE || st.alphaOp == 0 || current(st.alphaOp, st.alphaArg1, st.alphaArg2);
}

// Which of the vertex colours the fragment program reads.
static void ColoursRead(const FFKey& k, bool& diffuse, bool& specular) {
    // Must read the same arguments as Op and FragmentProgram. If an operation there starts to use
    // a colour that is not counted here, Normalise will remove the vertex input or the lighting
    // behind it.
    diffuse = k.stageCount == 0;  // the output is the diffuse colour
    // Specular is needed for the final add, and also for vertex fog without a function, whose
    // factor is the specular alpha.
    specular = k.specular || (k.fogMode == 1 && k.fogFunc == 0);
    for (int i = 0; i < k.stageCount; ++i) {
        const FFStage& st = k.stages[i];
        const auto reads = [&](std::uint8_t arg) {
            switch (arg & D3DTA_SELECTMASK) {
            case D3DTA_DIFFUSE: diffuse = true; break;
            case D3DTA_SPECULAR: specular = true; break;
            case D3DTA_TEXTURE: case D3DTA_TFACTOR: case D3DTA_CONSTANT: case D3DTA_TEMP: break;
            default: diffuse |= i == 0; break;  // the current value: the diffuse colour at the first stage
            }
        };
        const auto op = [&](std::uint8_t o, std::uint8_t a0, std::uint8_t a1, std::uint8_t a2) {
            // These operations generate only their first argument, so the second must not count as
            // a read.
            if (o == D3DTOP_SELECTARG1 || o == D3DTOP_PREMODULATE) {
                reads(a1);
            } else if (o == D3DTOP_SELECTARG2) {
                reads(a2);
            } else {
                reads(a1);
                reads(a2);
                if (o == D3DTOP_MULTIPLYADD || o == D3DTOP_LERP) reads(a0);
            }
            // The two blend operations below take their weight from an alpha that is not among the
            // arguments. Current alpha is the diffuse alpha only at stage 0.
            if (o == D3DTOP_BLENDDIFFUSEALPHA) diffuse = true;
            if (o == D3DTOP_BLENDCURRENTALPHA) diffuse |= i == 0;
        };
        op(st.colorOp, st.colorArg0, st.colorArg1, st.colorArg2);
        // The dot product overwrites alpha, so the alpha arguments of this stage go unread.
        if (st.colorOp == D3DTOP_DOTPRODUCT3) continue;
        // Without an alpha operation cur.a passes through, and at stage 0 that is the diffuse
        // alpha.
        if (st.alphaOp == D3DTOP_DISABLE || st.alphaOp == 0)
            diffuse |= i == 0;
        else
            op(st.alphaOp, st.alphaArg0, st.alphaArg1, st.alphaArg2);
    }
}

// Clears what cannot change the program's output (see D3D9BuildFFKey).
static void Normalise(FFKey& k, bool colourWritten) {
    // The alpha function must be ALWAYS as well: a draw that writes no colour can still discard
    // fragments, which affects depth, so its alpha has to be computed.
    if (!colourWritten && k.alphaFunc == D3DCMP_ALWAYS) {
        // Only the position counts.
        const std::uint8_t rhw = k.rhw;
        // Clears the whole struct, so all such draws share one key per vertex kind. rhw is put
        // back because it decides how the position is transformed.
        std::memset(&k, 0, sizeof k);
        k.rhw = rhw;
        k.alphaFunc = D3DCMP_ALWAYS;
        return;
    }
    // At least one stage is required because the stages clamp cur. With none, cur is the vertex
    // colour as it came, and the specular add would be the only clamp.
    if (!k.lighting && k.stageCount > 0) {
        // Unlit vertex colours that the vertex does not have: a specular of
        // zero added to a clamped value, a diffuse of one that multiplies.
        if (!k.hasSpecular) k.specular = 0;
        // VertexProgram gives a missing diffuse the value vec4(1.0), so modulating by it is the
        // same as selecting the other argument. MODULATE of TEXTURE and DIFFUSE becomes
        // SELECTARG1, and ColoursRead then no longer sees a read of diffuse.
        if (!k.hasDiffuse)
            for (int i = 0; i < k.stageCount; ++i) {
                FFStage& st = k.stages[i];
                const auto one = [&](std::uint8_t arg) { return arg == D3DTA_DIFFUSE || (i == 0 && arg == D3DTA_CURRENT); };
                const auto select = [&](std::uint8_t& op, std::uint8_t a1, std::uint8_t a2) {
                    if (op != D3DTOP_MODULATE) return;
                    if (one(a1)) op = D3DTOP_SELECTARG2;
                    else if (one(a2)) op = D3DTOP_SELECTARG1;
                };
                select(st.colorOp, st.colorArg1, st.colorArg2);
                select(st.alphaOp, st.alphaArg1, st.alphaArg2);
            }
    }
    while (k.stageCount > 1 && PassesCurrent(k.stages[k.stageCount - 1])) k.stages[--k.stageCount] = FFStage{};
    // Set when a kept stage generates coordinates from the eye-space normal: modes 1, 3 and 4.
    // Mode 2 uses the position alone.
    bool normalRead = false;
    for (int i = 0; i < k.stageCount; ++i) {
        FFStage& st = k.stages[i];
        // Arguments the operation does not read.
        const auto unread = [](std::uint8_t op, std::uint8_t& a0, std::uint8_t& a1, std::uint8_t& a2) {
            // Leftover values in unread arguments would make different keys for the same program.
            // The cleared value 0 is D3DTA_DIFFUSE, so ColoursRead has to skip the same arguments,
            // or a cleared one would count as a read of the diffuse colour.
            if (op != D3DTOP_MULTIPLYADD && op != D3DTOP_LERP) a0 = 0;
            if (op == D3DTOP_SELECTARG1 || op == D3DTOP_PREMODULATE) a2 = 0;
            if (op == D3DTOP_SELECTARG2) a1 = 0;
        };
        unread(st.colorOp, st.colorArg0, st.colorArg1, st.colorArg2);
        if (st.colorOp == D3DTOP_DOTPRODUCT3 || st.alphaOp == D3DTOP_DISABLE || st.alphaOp == 0) {
            // An operation of 0, a disabled one and one overridden by the dot product all generate
            // the same alpha code, so they share one spelling in the key.
            st.alphaOp = D3DTOP_DISABLE;  // the current alpha, or the dot product's
            st.alphaArg0 = st.alphaArg1 = st.alphaArg2 = 0;
        } else {
            unread(st.alphaOp, st.alphaArg0, st.alphaArg1, st.alphaArg2);
        }
        if (st.texType == 0) {
            // Nothing is sampled: the coordinates go unread.
            st.coordSet = st.coordGen = st.coordDim = st.ttffCount = st.projected = 0;
        } else if (st.texType == 2 || st.ttffCount < 2) {
            st.projected = 0;  // read only for a 2D texture's transformed coordinates
        }
        normalRead |= st.coordGen == 1 || st.coordGen == 3 || st.coordGen == 4;
    }
    // Range fog only replaces the distance in a vertex fog function. Table fog, and fog taken from
    // the specular alpha, never look at it.
    if (k.fogMode != 1 || k.fogFunc == 0) k.rangeFog = 0;
    // Has to come after the stages are trimmed and their arguments cleared, so that reads which no
    // longer exist do not keep the vertex colours alive.
    bool diffuse, specular;
    ColoursRead(k, diffuse, specular);
    if (!diffuse && !specular) {
        // Lighting only makes the vertex colours, and they go unread (the
        // normal's normalising stays for a stage's coordinates).
        k.lighting = k.numLights = k.localViewer = 0;
        if (!normalRead || !k.hasNormal) k.normalize = 0;
        std::memset(k.lightTypes, 0, sizeof k.lightTypes);
        k.diffuseSrc = k.specularSrc = k.ambientSrc = k.emissiveSrc = 0;
        // The flat qualifier is put only on the two colour varyings, so it has no effect once
        // neither is read.
        k.flat = 0;
    }
    if (k.lighting) {
        // The specular source feeds only v_specular, and the other three feed only v_diffuse, so
        // each group can be cleared by itself.
        if (!specular) k.specularSrc = 0;
        if (!diffuse) k.diffuseSrc = k.ambientSrc = k.emissiveSrc = 0;
        const auto src = [&](std::uint8_t n) {
            return k.diffuseSrc == n || k.specularSrc == n || k.ambientSrc == n || k.emissiveSrc == n;
        };
        // The lit colours come from the material unless a source names a
        // vertex colour; the specular colour's alpha is the vertex's.
        if (!src(1)) k.hasDiffuse = 0;
        if (!src(2) && !specular) k.hasSpecular = 0;
    } else {
        // Unlit colours go straight to the varyings, so an input whose varying is unread can be
        // left out of the vertex program.
        if (!diffuse) k.hasDiffuse = 0;
        if (!specular) k.hasSpecular = 0;
    }
    // After this hasNormal means "the program reads the normal", not "the vertex has one". The
    // reflection modes count as readers, so their choice between the real normal and the fixed one
    // is unaffected.
    if (!k.lighting && !normalRead) k.hasNormal = 0;
    if (!k.hasNormal) k.normalize = 0;
}

// Reduces the device state to what shapes the program text; matrices, colours, fog distances and
// the alpha reference are left to D3D9FillFFUniforms. The order matters: the colour flags come
// before the material sources, the stages before the alpha test check, and Normalise runs last on
// the complete key.
FFKey D3D9BuildFFKey(const StateStore& s, const VertexDeclarationImpl& decl) {
    FFKey k;
    // Zeroes padding and unused stages too, so equal states give equal bytes.
    std::memset(&k, 0, sizeof k);
    k.rhw = Has(decl, D3DDECLUSAGE_POSITIONT, 0);
    k.hasNormal = Has(decl, D3DDECLUSAGE_NORMAL, 0);
    k.hasDiffuse = Has(decl, D3DDECLUSAGE_COLOR, 0);
    k.hasSpecular = Has(decl, D3DDECLUSAGE_COLOR, 1);
    // Pretransformed vertices are already in screen space and are never lit, whatever the render
    // state says.
    k.lighting = !k.rhw && s.rs[D3DRS_LIGHTING] != FALSE;
    k.specular = s.rs[D3DRS_SPECULARENABLE] != FALSE;
    if (k.lighting) {
        // The position in lightTypes is the light's number in the program. D3D9FillFFUniforms
        // walks the same container with the same enabled check, so type n and uniform block n
        // belong to the same light. Lights past the eighth enabled one are ignored.
        for (auto& [index, slot] : s.lights) {
            if (!slot.enabled) continue;
            if (k.numLights == 8) break;
            k.lightTypes[k.numLights++] = std::uint8_t(slot.light.Type);
        }
        k.localViewer = s.rs[D3DRS_LOCALVIEWER] != FALSE;
        k.normalize = s.rs[D3DRS_NORMALIZENORMALS] != FALSE;
        // 0 means the material, 1 the first vertex colour, 2 the second. A state that names a
        // colour the vertex lacks falls back to the material, so the program never refers to a
        // missing input.
        auto src = [&](D3DRENDERSTATETYPE st) -> std::uint8_t {
            if (!s.rs[D3DRS_COLORVERTEX]) return 0;
            DWORD v = s.rs[st];
            if (v == D3DMCS_COLOR1 && k.hasDiffuse) return 1;
            if (v == D3DMCS_COLOR2 && k.hasSpecular) return 2;
            return 0;
        };
        k.diffuseSrc = src(D3DRS_DIFFUSEMATERIALSOURCE);
        k.specularSrc = src(D3DRS_SPECULARMATERIALSOURCE);
        k.ambientSrc = src(D3DRS_AMBIENTMATERIALSOURCE);
        k.emissiveSrc = src(D3DRS_EMISSIVEMATERIALSOURCE);
    }
    if (s.rs[D3DRS_FOGENABLE]) {
        // Table fog wins over vertex fog when both are set. fogMode is 0 for none, 1 for a factor
        // made per vertex and 2 for one made per pixel.
        if (s.rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE) {
            k.fogMode = 2;
            k.fogFunc = std::uint8_t(s.rs[D3DRS_FOGTABLEMODE]);
        } else {
            k.fogMode = 1;
            // Pretransformed vertices have no eye-space distance, so their factor comes from the
            // specular alpha (function 0), the same as when no vertex fog function is set.
            k.fogFunc = k.rhw ? 0 : std::uint8_t(s.rs[D3DRS_FOGVERTEXMODE]);
            k.rangeFog = s.rs[D3DRS_RANGEFOGENABLE] != FALSE;
        }
        if (k.fogFunc > D3DFOG_LINEAR) k.fogFunc = D3DFOG_LINEAR;
    }
    // Clamped to 1..8 because the value indexes the comparison table in AlphaTest, where 0 would
    // select the comparison made from uniforms instead.
    k.alphaFunc = s.rs[D3DRS_ALPHATESTENABLE] ? std::uint8_t(std::clamp<DWORD>(s.rs[D3DRS_ALPHAFUNC], 1, 8))
                                              : std::uint8_t(D3DCMP_ALWAYS);
    k.flat = s.rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
    for (int i = 0; i < kFFStages; ++i) {
        const DWORD* t = s.tss[i];
        // The first disabled stage ends the chain, even if later stages are set up. An operation
        // beyond D3DTOP_LERP ends it too.
        if (t[D3DTSS_COLOROP] == D3DTOP_DISABLE || t[D3DTSS_COLOROP] > D3DTOP_LERP) break;
        FFStage& st = k.stages[i];
        st.colorOp = std::uint8_t(t[D3DTSS_COLOROP]);
        st.colorArg0 = std::uint8_t(t[D3DTSS_COLORARG0]);
        st.colorArg1 = std::uint8_t(t[D3DTSS_COLORARG1]);
        st.colorArg2 = std::uint8_t(t[D3DTSS_COLORARG2]);
        st.alphaOp = std::uint8_t(std::min<DWORD>(t[D3DTSS_ALPHAOP], D3DTOP_LERP));
        st.alphaArg0 = std::uint8_t(t[D3DTSS_ALPHAARG0]);
        st.alphaArg1 = std::uint8_t(t[D3DTSS_ALPHAARG1]);
        st.alphaArg2 = std::uint8_t(t[D3DTSS_ALPHAARG2]);
        // texType is 0 for no texture, 1 for a sampler2D and 2 for a samplerCube. It is part of
        // the key since the sampler type is fixed in the GLSL.
        if (TextureBase* tex = D3D9TextureOf(s.textures[i].get()))
            st.texType = tex->type == D3DRTYPE_CUBETEXTURE ? 2 : 1;
        // The low bits name the coordinate set and bits 16 to 19 the generation mode: 0x00020001
        // gives set 1 and mode 2, the eye-space position. Pretransformed vertices get mode 0, as
        // their program computes no eye-space position or normal.
        DWORD tci = t[D3DTSS_TEXCOORDINDEX];
        st.coordSet = std::uint8_t(tci & 7);
        st.coordGen = k.rhw ? 0 : std::uint8_t(std::min<DWORD>((tci >> 16) & 0xF, 4));
        st.coordDim = CoordDim(decl, st.coordSet);
        // The low byte is the number of transformed components and the projected flag is a bit
        // above it: 0x103 gives a count of 3 with projection. A count of 0 means no texture
        // matrix.
        DWORD ttff = t[D3DTSS_TEXTURETRANSFORMFLAGS];
        st.ttffCount = k.rhw ? 0 : std::uint8_t(std::min<DWORD>(ttff & 0xFF, 4));
        st.projected = (ttff & D3DTTFF_PROJECTED) != 0;
        k.stageCount = std::uint8_t(i + 1);
    }
    // Must run before Normalise: the stages still have their arguments here, and a function turned
    // into ALWAYS lets Normalise reduce a draw without colour writes to its position.
    if (k.alphaFunc != D3DCMP_ALWAYS && AlphaTestAlwaysPasses(s, k)) k.alphaFunc = D3DCMP_ALWAYS;
    // Blending that leaves the target unchanged counts as writing no colour, just like a write
    // mask with all four channels off.
    const bool keepTarget = s.rs[D3DRS_ALPHABLENDENABLE] && D3D9BlendKeepsTarget(s.rs);
    Normalise(k, !keepTarget && (s.rs[D3DRS_COLORWRITEENABLE] & 0xF) != 0);
    return k;
}

// ---- GLSL ------------------------------------------------------------------------

static std::string N(int i) { return std::to_string(i); }
static std::string U(int i) { return "u_ff[" + N(i) + "]"; }
// Four consecutive registers become the columns of the mat4. They hold the rows of a Direct3D
// matrix, so this transposes it, and GLSL's M * v equals Direct3D's v * M.
static std::string M(int i) { return "mat4(" + U(i) + "," + U(i + 1) + "," + U(i + 2) + "," + U(i + 3) + ")"; }

// The array length has to cover the highest register used in the generated text, including seven
// per light and four per stage's texture matrix.
static const char* kHeader = "#version 330 core\nuniform vec4 u_ff[" "96" "];\n";

static std::string ColorOf(int src, const char* material) {
    if (src == 1) return "diffuse";
    if (src == 2) return "specular";
    return material;
}

// Declares only the inputs the key names. The locations are fixed: 0 position, 1 normal, 2 and 3
// the colours, 4 + n coordinate set n. Code that binds vertex streams must use the same numbers.
static std::string VertexProgram(const FFKey& k) {
    std::string q = k.flat ? "flat " : "";
    std::string s = kHeader;
    s += "layout(location = 0) in vec4 a_pos;\n";
    if (k.hasNormal) s += "layout(location = 1) in vec3 a_normal;\n";
    if (k.hasDiffuse) s += "layout(location = 2) in vec4 a_color0;\n";
    if (k.hasSpecular) s += "layout(location = 3) in vec4 a_color1;\n";
    // Several stages may read the same set, which must be declared only once. Generated
    // coordinates and sets missing from the vertex need no attribute.
    bool setUsed[8] = {};
    for (int i = 0; i < k.stageCount; ++i)
        if (k.stages[i].coordGen == 0 && k.stages[i].coordDim) setUsed[k.stages[i].coordSet] = true;
    for (int i = 0; i < 8; ++i)
        if (setUsed[i]) s += "layout(location = " + N(4 + i) + ") in vec4 a_tc" + N(i) + ";\n";
    // These varyings and their flat qualifier must match the inputs that FragmentProgram declares
    // from the same key, or the two shaders will not link.
    s += q + "out vec4 v_diffuse;\n" + q + "out vec4 v_specular;\n";
    for (int i = 0; i < k.stageCount; ++i) s += "out vec4 v_tc" + N(i) + ";\n";
    s += "out float v_fog;\nout float v_eyeZ;\n";
    s += "void main() {\n";
    // The defaults for missing colours, one and zero, are what Normalise relies on when it
    // simplifies unlit stages.
    s += std::string("  vec4 diffuse = ") + (k.hasDiffuse ? "a_color0" : "vec4(1.0)") + ";\n";
    s += std::string("  vec4 specular = ") + (k.hasSpecular ? "a_color1" : "vec4(0.0)") + ";\n";
    // Without normals lighting sees a zero normal (only ambient and emissive remain), as Direct3D does.
    s += "  vec3 P = vec3(0.0);\n  vec3 Nn = vec3(0.0);\n";
    if (k.rhw) {
        // The vertex carries the reciprocal of w; a value of 0 is read as w = 1.
        s += "  float w = a_pos.w != 0.0 ? 1.0 / a_pos.w : 1.0;\n";
        // Undoes the viewport: subtract its origin, scale by 2 / size, flip y. With a 640x480
        // viewport at the origin, x = 320 gives 320 * 2 / 640 - 1 = 0 and y = 0 gives 1.
        s += "  vec2 ndc = vec2((a_pos.x - " + U(ffu::kRhw) + ".z) * " + U(ffu::kRhw) + ".x - 1.0, 1.0 - (a_pos.y - " +
             U(ffu::kRhw) + ".w) * " + U(ffu::kRhw) + ".y);\n";
        s += "  float zn = (a_pos.z - " + U(ffu::kRhwZ) + ".x) * " + U(ffu::kRhwZ) + ".y;\n";
        // Multiplying by w cancels the hardware's divide, so the position is unchanged while the
        // varyings are still interpolated with perspective. w also stands in for the eye depth in
        // table fog.
        s += "  gl_Position = vec4(ndc, zn, 1.0) * w;\n  v_eyeZ = w;\n";
    } else {
        s += "  vec4 pos = vec4(a_pos.xyz, 1.0);\n";
        s += "  P = (" + M(ffu::kWorldView) + " * pos).xyz;\n";
        s += "  gl_Position = " + M(ffu::kWorldViewProj) + " * pos;\n  v_eyeZ = P.z;\n";
        if (k.hasNormal) {
            // The w of 0 keeps the matrix's fourth row out of the result, since a normal has no
            // position.
            s += "  Nn = (" + M(ffu::kNormal) + " * vec4(a_normal, 0.0)).xyz;\n";
            if (k.normalize) s += "  Nn = normalize(Nn);\n";
        }
    }
    if (k.lighting) {
        // Material colours, possibly from the vertex.
        s += "  vec4 Md = " + (k.diffuseSrc ? ColorOf(k.diffuseSrc, "") : U(ffu::kMatDiffuse)) + ";\n";
        s += "  vec4 Ma = " + (k.ambientSrc ? ColorOf(k.ambientSrc, "") : U(ffu::kMatAmbient)) + ";\n";
        s += "  vec4 Ms = " + (k.specularSrc ? ColorOf(k.specularSrc, "") : U(ffu::kMatSpecular)) + ";\n";
        s += "  vec4 Me = " + (k.emissiveSrc ? ColorOf(k.emissiveSrc, "") : U(ffu::kMatEmissive)) + ";\n";
        s += "  vec3 amb = vec3(0.0), dif = vec3(0.0), spe = vec3(0.0);\n";
        // Direction to the viewer. Eye space looks along +Z, so without a local viewer it is the
        // constant -Z, otherwise it points from the vertex to the origin.
        s += std::string("  vec3 V = ") + (k.localViewer ? "normalize(-P)" : "vec3(0.0, 0.0, -1.0)") + ";\n";
        s += "  float power = " + U(ffu::kParams) + ".x;\n";
        for (int i = 0; i < k.numLights; ++i) {
            // Each light has seven registers: diffuse, specular, ambient, position with range,
            // direction with falloff, attenuation, cone cosines. Light 2 starts at kLights + 14.
            // D3D9FillFFUniforms writes the same layout, so both must change together.
            int b = ffu::kLights + 7 * i;
            s += "  {\n    vec3 L; float att = 1.0;\n";
            if (k.lightTypes[i] == D3DLIGHT_DIRECTIONAL) {
                s += "    L = -" + U(b + 4) + ".xyz;\n";
            } else {
                // A vertex exactly at the light has no direction to it, so a fixed one is used
                // rather than dividing by zero.
                s += "    vec3 D = " + U(b + 3) + ".xyz - P; float d = length(D); L = d > 0.0 ? D / d : vec3(0.0, 0.0, -1.0);\n";
                s += "    vec3 at = " + U(b + 5) + ".xyz; float den = at.x + at.y * d + at.z * d * d;\n";
                // Beyond the range the light adds nothing, its ambient part included. With factors
                // 1, 0.1 and 0 at distance 10, den is 2 and att is 0.5; a den of zero gives full
                // strength.
                s += "    att = d > " + U(b + 3) + ".w ? 0.0 : (den > 0.0 ? 1.0 / den : 1.0);\n";
                if (k.lightTypes[i] == D3DLIGHT_SPOT) {
                    // rho is the cosine of the angle off the beam's axis; cs.x is the inner cone's
                    // cosine and cs.y the outer's. Between them the ratio is raised to the
                    // falloff: cosines 0.9 and 0.7 with rho 0.8 and falloff 1 give 0.5. The max
                    // avoids dividing by zero when the cones coincide.
                    s += "    float rho = dot(-L, " + U(b + 4) + ".xyz); vec2 cs = " + U(b + 6) + ".xy;\n";
                    s += "    float spot = rho > cs.x ? 1.0 : (rho <= cs.y ? 0.0 : pow(clamp((rho - cs.y) / max(cs.x - cs.y, 1e-6), 0.0, 1.0), " +
                         U(b + 4) + ".w));\n    att *= spot;\n";
                }
            }
            s += "    float ndl = max(dot(Nn, L), 0.0);\n";
            s += "    amb += " + U(b + 2) + ".rgb * att;\n";
            s += "    dif += " + U(b) + ".rgb * ndl * att;\n";
            // Specular uses the half vector between light and viewer, and only on surfaces facing
            // the light. A power of 0 gives 1.0 directly because GLSL leaves pow(0, 0) undefined.
            if (k.specular) {
                s += "    if (ndl > 0.0) { float ndh = max(dot(Nn, normalize(L + V)), 0.0);\n";
                s += "      spe += " + U(b + 1) + ".rgb * (power > 0.0 ? pow(ndh, power) : 1.0) * att; }\n";
            }
            s += "  }\n";
        }
        // The lights affect only rgb; the alpha is that of the diffuse source, material or vertex.
        s += "  v_diffuse = vec4(clamp(Me.rgb + Ma.rgb * (" + U(ffu::kGlobalAmbient) +
             ".rgb + amb) + Md.rgb * dif, 0.0, 1.0), clamp(Md.a, 0.0, 1.0));\n";
        s += "  v_specular = vec4(clamp(Ms.rgb * spe, 0.0, 1.0), specular.a);\n";
    } else {
        s += "  v_diffuse = diffuse;\n  v_specular = specular;\n";
    }
    for (int i = 0; i < k.stageCount; ++i) {
        const FFStage& st = k.stages[i];
        std::string c;
        switch (st.coordGen) {
        case 1: c = "vec4(Nn, 1.0)"; break;
        case 2: c = "vec4(P, 1.0)"; break;
        case 3: c = "vec4(reflect(normalize(P), " + std::string(k.hasNormal ? "normalize(Nn)" : "vec3(0.0, 0.0, -1.0)") + "), 1.0)"; break;
        case 4:
            // Sphere mapping: the reflection's x and y run from -1 to 1 and are moved to 0..1 for
            // the lookup.
            c = "vec4(reflect(normalize(P), " + std::string(k.hasNormal ? "normalize(Nn)" : "vec3(0.0, 0.0, -1.0)") +
                ").xy * 0.5 + 0.5, 1.0, 0.0)";
            break;
        default: {
            std::string a = "a_tc" + N(st.coordSet);
            // A 1 follows the last supplied component and zeros fill the rest. Two components
            // become (u, v, 1, 0), so the third row of the stage's matrix acts as the translation,
            // as Direct3D's 2D texture matrices expect.
            switch (st.coordDim) {
            case 0: c = "vec4(0.0, 0.0, 1.0, 0.0)"; break;
            case 1: c = "vec4(" + a + ".x, 1.0, 0.0, 0.0)"; break;
            case 2: c = "vec4(" + a + ".xy, 1.0, 0.0)"; break;
            case 3: c = "vec4(" + a + ".xyz, 1.0)"; break;
            default: c = a; break;
            }
        }
        }
        // The matrix is uploaded only for stages with a count, so it must not be read for the
        // others.
        if (st.ttffCount) c = M(ffu::kTexMatrix + 4 * i) + " * " + c;
        s += "  v_tc" + N(i) + " = " + c + ";\n";
    }
    if (k.fogMode == 1) {
        if (k.fogFunc == 0) {
            // A factor of 1 means no fog, which is also what a vertex without a specular colour
            // gets.
            s += "  v_fog = " + std::string(k.hasSpecular ? "specular.a" : "1.0") + ";\n";
        } else {
            s += std::string("  float fd = ") + (k.rangeFog ? "length(P)" : "P.z") + ";\n";
            s += "  vec4 fp = " + U(ffu::kParams) + ";\n";
            // fp.z is the fog start and fp.w the end: with 10 and 110, a distance of 60 gives 50 /
            // 100 = 0.5. An equal start and end would divide by zero and gives no fog instead.
            if (k.fogFunc == D3DFOG_LINEAR)
                s += "  v_fog = fp.w != fp.z ? (fp.w - fd) / (fp.w - fp.z) : 1.0;\n";
            else if (k.fogFunc == D3DFOG_EXP)
                s += "  v_fog = exp(-" + U(ffu::kFogParams) + ".x * fd);\n";
            else
                s += "  v_fog = exp(-pow(" + U(ffu::kFogParams) + ".x * fd, 2.0));\n";
        }
    } else {
        s += "  v_fog = 1.0;\n";
    }
    // Direct3D clip space to GL's: rows top first, pixel centres, depth 0..1.
    s += "  gl_Position.y = -gl_Position.y;\n";
    // Scaled by w so that after the perspective divide the shift is the same number of pixels at
    // every depth.
    s += "  gl_Position.xy += " + U(ffu::kPixel) + ".xy * gl_Position.w;\n";
    // Stretches depth from 0..w to GL's -w..w: 0 becomes -w and w stays w. When the flag is clear
    // the depth is passed on unchanged.
    s += "  if (" + U(ffu::kPixel) + ".z > 0.5) gl_Position.z = 2.0 * gl_Position.z - gl_Position.w;\n";
    s += "}\n";
    return s;
}

// A stage argument as a vec4 expression.
static std::string Arg(std::uint8_t arg) {
    std::string v;
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: v = "diffuse"; break;
    case D3DTA_CURRENT: v = "cur"; break;
    case D3DTA_TEXTURE: v = "tex"; break;
    case D3DTA_TFACTOR: case D3DTA_CONSTANT: v = U(ffu::kTFactor); break;
    case D3DTA_SPECULAR: v = "specular"; break;
    case D3DTA_TEMP: v = "temp"; break;
    default: v = "cur"; break;
    }
    // Complement comes before alpha replication, so with both flags every channel becomes 1 -
    // alpha.
    if (arg & D3DTA_COMPLEMENT) v = "(vec4(1.0) - " + v + ")";
    if (arg & D3DTA_ALPHAREPLICATE) v = "vec4(" + v + ".a)";
    return v;
}

// One stage operation on colour (vec3) or alpha (float) of vec4 arguments.
static std::string Op(std::uint8_t op, const std::string& v0, const std::string& v1, const std::string& v2,
                      bool alpha) {
    // Returns an unclamped expression without outer brackets; FragmentProgram places it directly
    // inside clamp(). The suffix picks the colour or alpha part of each vec4 argument.
    const std::string sw = alpha ? ".a" : ".rgb";
    std::string a0 = "(" + v0 + ")" + sw, a1 = "(" + v1 + ")" + sw, a2 = "(" + v2 + ")" + sw;
    std::string a1a = "(" + v1 + ").a";
    // Widens a scalar to a vec3 for the colour case, so the same text builds valid GLSL for both
    // types.
    auto one = [&](const std::string& x) { return alpha ? x : "vec3(" + x + ")"; };
    switch (op) {
    case D3DTOP_SELECTARG1: return a1;
    case D3DTOP_SELECTARG2: return a2;
    case D3DTOP_MODULATE: return a1 + " * " + a2;
    case D3DTOP_MODULATE2X: return "2.0 * " + a1 + " * " + a2;
    case D3DTOP_MODULATE4X: return "4.0 * " + a1 + " * " + a2;
    case D3DTOP_ADD: return a1 + " + " + a2;
    case D3DTOP_ADDSIGNED: return a1 + " + " + a2 + " - " + one("0.5");
    case D3DTOP_ADDSIGNED2X: return "2.0 * (" + a1 + " + " + a2 + " - " + one("0.5") + ")";
    case D3DTOP_SUBTRACT: return a1 + " - " + a2;
    case D3DTOP_ADDSMOOTH: return a1 + " + " + a2 + " - " + a1 + " * " + a2;
    // In the blend operations mix takes argument 2 first, so a weight of 1 gives argument 1.
    case D3DTOP_BLENDDIFFUSEALPHA: return "mix(" + a2 + ", " + a1 + ", diffuse.a)";
    case D3DTOP_BLENDTEXTUREALPHA: return "mix(" + a2 + ", " + a1 + ", tex.a)";
    case D3DTOP_BLENDFACTORALPHA: return "mix(" + a2 + ", " + a1 + ", " + U(ffu::kTFactor) + ".a)";
    case D3DTOP_BLENDTEXTUREALPHAPM: return a1 + " + " + a2 + " * (1.0 - tex.a)";
    case D3DTOP_BLENDCURRENTALPHA: return "mix(" + a2 + ", " + a1 + ", cur.a)";
    case D3DTOP_PREMODULATE: return a1;
    // These four combine an argument's colour with its own alpha, which has no meaning for the
    // alpha channel; there they give argument 1.
    case D3DTOP_MODULATEALPHA_ADDCOLOR: return alpha ? a1 : a1 + " + " + a1a + " * " + a2;
    case D3DTOP_MODULATECOLOR_ADDALPHA: return alpha ? a1 : a1 + " * " + a2 + " + " + one(a1a);
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR: return alpha ? a1 : "(1.0 - " + a1a + ") * " + a2 + " + " + a1;
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA: return alpha ? a1 : "(vec3(1.0) - " + a1 + ") * " + a2 + " + " + one(a1a);
    case D3DTOP_DOTPRODUCT3:
        // Taking 0.5 off each side and multiplying by 4 equals a dot product of vectors unpacked
        // from 0..1 to -1..1. (0.5, 0.5, 1) with itself gives 4 * 0.25 = 1.
        return one("clamp(4.0 * dot((" + v1 + ").rgb - vec3(0.5), (" + v2 + ").rgb - vec3(0.5)), 0.0, 1.0)");
    case D3DTOP_MULTIPLYADD: return a0 + " + " + a1 + " * " + a2;
    case D3DTOP_LERP: return "mix(" + a2 + ", " + a1 + ", " + a0 + ")";
    default: return a1;
    }
}

// With a nonzero staticFunc the comparison is fixed in the text, as for generated programs, which
// are keyed by it. With 0 the function number is read from funcExpr at run time, which suits
// programs that are not rebuilt per state. refExpr is on the 0..255 scale in both cases.
static std::string AlphaTest(const char* value, const std::string& funcExpr, const std::string& refExpr,
                             std::uint8_t staticFunc) {
    // Direct3D compares 8-bit values.
    std::string s = "  float a8 = floor(clamp(" + std::string(value) + ", 0.0, 1.0) * 255.0 + 0.5);\n";
    std::string ref = refExpr;
    if (staticFunc) {
        // Indexed by the D3DCMP value, which starts at 1, so entry 0 is only a filler.
        static const char* cmp[] = {"", "false", "a8 < r", "a8 == r", "a8 <= r", "a8 > r", "a8 != r", "a8 >= r", "true"};
        s += "  float r = " + ref + ";\n  if (!(" + cmp[staticFunc] + ")) discard;\n";
    } else {
        s += "  float r = " + ref + "; int fn = int(" + funcExpr + ");\n";
        s += "  bool pass = fn == 1 ? false : fn == 2 ? a8 < r : fn == 3 ? a8 == r : fn == 4 ? a8 <= r : fn == 5 ? a8 > r : "
             "fn == 6 ? a8 != r : fn == 7 ? a8 >= r : true;\n  if (!pass) discard;\n";
    }
    return s;
}

// Runs in Direct3D's order: the stages, the specular add, the alpha test, then fog. Fog and
// specular change only rgb, so the tested alpha is also the one written out.
static std::string FragmentProgram(const FFKey& k) {
    std::string q = k.flat ? "flat " : "";
    std::string s = kHeader;
    for (int i = 0; i < k.stageCount; ++i) {
        if (k.stages[i].texType == 1) s += "uniform sampler2D s_tex" + N(i) + ";\n";
        if (k.stages[i].texType == 2) s += "uniform samplerCube s_tex" + N(i) + ";\n";
    }
    s += q + "in vec4 v_diffuse;\n" + q + "in vec4 v_specular;\n";
    for (int i = 0; i < k.stageCount; ++i) s += "in vec4 v_tc" + N(i) + ";\n";
    s += "in float v_fog;\nin float v_eyeZ;\nout vec4 o_color;\n";
    s += "void main() {\n  vec4 diffuse = v_diffuse;\n  vec4 specular = v_specular;\n";
    s += "  vec4 cur = diffuse;\n  vec4 temp = vec4(0.0);\n  vec4 tex = vec4(1.0);\n";
    for (int i = 0; i < k.stageCount; ++i) {
        const FFStage& st = k.stages[i];
        std::string tc = "v_tc" + N(i);
        if (st.texType == 1) {
            std::string uv = tc + ".xy";
            // The divisor is the last transformed component: a count of 3 divides by element 2, a
            // count of 4 by element 3.
            if (st.projected && st.ttffCount >= 2) uv = "(" + tc + ".xy / " + tc + "[" + N(st.ttffCount - 1) + "])";
            s += "  tex = texture(s_tex" + N(i) + ", " + uv + ");\n";
        } else if (st.texType == 2) {
            s += "  tex = texture(s_tex" + N(i) + ", " + tc + ".xyz);\n";
        } else {
            // Resets tex, which otherwise would still hold the texel of an earlier stage.
            s += "  tex = vec4(1.0);\n";
        }
        std::string col = Op(st.colorOp, Arg(st.colorArg0), Arg(st.colorArg1), Arg(st.colorArg2), false);
        std::string alpha;
        if (st.colorOp == D3DTOP_DOTPRODUCT3)
            alpha = "c.r";  // the dot product goes to every channel
        else if (st.alphaOp == D3DTOP_DISABLE || st.alphaOp == 0)
            alpha = "cur.a";
        else
            alpha = Op(st.alphaOp, Arg(st.alphaArg0), Arg(st.alphaArg1), Arg(st.alphaArg2), true);
        // Colour goes to c first and cur is assigned only after alpha is done, so the alpha
        // expression still reads the previous stage's cur. The dot product's alpha depends on c
        // being declared before it.
        s += "  { vec3 c = clamp(" + col + ", 0.0, 1.0);\n";
        s += "    float a = clamp(" + alpha + ", 0.0, 1.0);\n    cur = vec4(c, a); }\n";
    }
    if (k.specular) s += "  cur.rgb = clamp(cur.rgb + specular.rgb, 0.0, 1.0);\n";
    if (k.alphaFunc != D3DCMP_ALWAYS) s += AlphaTest("cur.a", "", U(ffu::kParams) + ".y", k.alphaFunc);
    if (k.fogMode == 1) {
        s += "  cur.rgb = mix(" + U(ffu::kFogColor) + ".rgb, cur.rgb, clamp(v_fog, 0.0, 1.0));\n";
    } else if (k.fogMode == 2) {
        // Distance for table fog is the eye-space z, or w for pretransformed vertices, as set in
        // v_eyeZ. The factor is computed per pixel here, so v_fog goes unused.
        s += "  float fd = abs(v_eyeZ);\n  vec4 fp = " + U(ffu::kParams) + ";\n  float f = 1.0;\n";
        if (k.fogFunc == D3DFOG_LINEAR)
            s += "  f = fp.w != fp.z ? (fp.w - fd) / (fp.w - fp.z) : 1.0;\n";
        else if (k.fogFunc == D3DFOG_EXP)
            s += "  f = exp(-" + U(ffu::kFogParams) + ".x * fd);\n";
        else
            s += "  f = exp(-pow(" + U(ffu::kFogParams) + ".x * fd, 2.0));\n";
        s += "  cur.rgb = mix(" + U(ffu::kFogColor) + ".rgb, cur.rgb, clamp(f, 0.0, 1.0));\n";
    }
    s += "  o_color = cur;\n}\n";
    return s;
}

// Both texts must come from the same key, since their varyings are matched by name and qualifier.
void D3D9GenerateFF(const FFKey& key, std::string& vertex, std::string& fragment) {
    vertex = VertexProgram(key);
    fragment = FragmentProgram(key);
}

// ---- uniforms ---------------------------------------------------------------------

static void Put(float* out, int index, float x, float y, float z, float w) {
    // The index counts vec4 registers, not floats: index 3 fills floats 12 to 15.
    out[index * 4] = x;
    out[index * 4 + 1] = y;
    out[index * 4 + 2] = z;
    out[index * 4 + 3] = w;
}
static void Put(float* out, int index, const D3DCOLORVALUE& c) { Put(out, index, c.r, c.g, c.b, c.a); }
static void PutColor(float* out, int index, D3DCOLOR c) {
    // A D3DCOLOR has alpha in the top byte, then red, green and blue: 0xFF804000 becomes (128/255,
    // 64/255, 0, 1).
    Put(out, index, ((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f, (c >> 24) / 255.0f);
}
static void PutMatrix(float* out, int index, const D3DMATRIX& m) { std::memcpy(out + index * 4, &m, 64); }

// The key must have been built from the same state, as it decides how many lights and which
// texture matrices are written. Registers the key's program does not use may keep old contents, so
// out must have room for the whole array in any case.
void D3D9FillFFUniforms(const StateStore& s, const FFKey& key, float* out, float pixelX, float pixelY,
                        bool depthFix) {
    // Slots of transforms: 0 is view, 1 projection, 2 + i the texture matrix of stage i, and 10
    // world.
    const D3DMATRIX& world = s.transforms[10];
    const D3DMATRIX& view = s.transforms[0];
    const D3DMATRIX& proj = s.transforms[1];
    D3DMATRIX wv = D3D9Multiply(world, view);
    PutMatrix(out, ffu::kWorldView, wv);
    PutMatrix(out, ffu::kWorldViewProj, D3D9Multiply(wv, proj));
    PutMatrix(out, ffu::kNormal, NormalMatrix(wv));
    Put(out, ffu::kMatDiffuse, s.material.Diffuse);
    Put(out, ffu::kMatAmbient, s.material.Ambient);
    Put(out, ffu::kMatSpecular, s.material.Specular);
    Put(out, ffu::kMatEmissive, s.material.Emissive);
    // Packs four scalars in one register: x the specular power, y the alpha reference left on its
    // 0..255 scale for AlphaTest, z and w the fog start and end.
    Put(out, ffu::kParams, s.material.Power, float(s.rs[D3DRS_ALPHAREF] & 0xFF), D3D9StateFloat(s.rs[D3DRS_FOGSTART]),
        D3D9StateFloat(s.rs[D3DRS_FOGEND]));
    PutColor(out, ffu::kGlobalAmbient, s.rs[D3DRS_AMBIENT]);
    PutColor(out, ffu::kFogColor, s.rs[D3DRS_FOGCOLOR]);
    Put(out, ffu::kFogParams, D3D9StateFloat(s.rs[D3DRS_FOGDENSITY]), 0, 0, 0);
    PutColor(out, ffu::kTFactor, s.rs[D3DRS_TEXTUREFACTOR]);
    Put(out, ffu::kPixel, pixelX, pixelY, depthFix ? 1.0f : 0.0f, 0);
    const D3DVIEWPORT9& vp = s.viewport;
    // An empty viewport is treated as one pixel wide or high, to avoid dividing by zero.
    Put(out, ffu::kRhw, 2.0f / float(std::max<DWORD>(vp.Width, 1)), 2.0f / float(std::max<DWORD>(vp.Height, 1)),
        float(vp.X), float(vp.Y));
    float dz = vp.MaxZ - vp.MinZ;
    // Maps pretransformed depth from MinZ..MaxZ back to 0..1. A range with almost no depth uses a
    // scale of 1 rather than a huge one.
    Put(out, ffu::kRhwZ, vp.MinZ, dz > 1e-6f ? 1.0f / dz : 1.0f, 0, 0);
    for (int i = 0; i < key.stageCount; ++i)
        if (key.stages[i].ttffCount) PutMatrix(out, ffu::kTexMatrix + 4 * i, s.transforms[2 + i]);
    int n = 0;
    for (auto& [index, slot] : s.lights) {
        // Stops at the key's count, which may be lower than the number of enabled lights: eight is
        // the limit, and Normalise sets it to 0 when the lit colours go unread.
        if (!slot.enabled || n >= key.numLights) continue;
        const D3DLIGHT9& l = slot.light;
        int b = ffu::kLights + 7 * n++;
        Put(out, b, l.Diffuse);
        Put(out, b + 1, l.Specular);
        Put(out, b + 2, l.Ambient);
        const D3DVECTOR& p = l.Position;
        // Lights are given in world space but the program lights in eye space, so the position
        // goes through the view matrix with its translation, and the direction below without it.
        float px = p.x * view._11 + p.y * view._21 + p.z * view._31 + view._41;
        float py = p.x * view._12 + p.y * view._22 + p.z * view._32 + view._42;
        float pz = p.x * view._13 + p.y * view._23 + p.z * view._33 + view._43;
        Put(out, b + 3, px, py, pz, l.Range);
        const D3DVECTOR& d = l.Direction;
        float dx = d.x * view._11 + d.y * view._21 + d.z * view._31;
        float dy = d.x * view._12 + d.y * view._22 + d.z * view._32;
        float dz2 = d.x * view._13 + d.y * view._23 + d.z * view._33;
        // The program uses the direction as a unit vector in its dot products, so it is normalised
        // once here. A zero direction stays zero instead of dividing by zero.
        float len = std::sqrt(dx * dx + dy * dy + dz2 * dz2);
        if (len > 0) {
            dx /= len;
            dy /= len;
            dz2 /= len;
        }
        Put(out, b + 4, dx, dy, dz2, l.Falloff);
        Put(out, b + 5, l.Attenuation0, l.Attenuation1, l.Attenuation2, 0);
        // Theta and Phi are full cone angles, while the program compares against the angle from
        // the axis, hence the halves.
        Put(out, b + 6, std::cos(l.Theta * 0.5f), std::cos(l.Phi * 0.5f), 0, 0);
    }
}

// ---- our programs ---------------------------------------------------------------------

static std::string RenameMain(const std::string& src, std::string& header, std::string& body) {
    // Splits the source so that declarations can be inserted: GLSL wants #version before anything
    // else, so that line goes to header and the rest to body. Source that does not begin with
    // #version gets 330 core.
    std::string s = src;
    header = "#version 330 core\n";
    if (s.rfind("#version", 0) == 0) {
        size_t eol = s.find('\n');
        header = s.substr(0, eol == std::string::npos ? s.size() : eol + 1);
        s = eol == std::string::npos ? "" : s.substr(eol + 1);
    }
    static const std::regex kMain(R"(\bvoid\s+main\s*\()");
    // Only the first match is renamed, leaving the name main free for the wrapper. The word
    // boundary and the void keep other identifiers ending in "main" as they are.
    body = std::regex_replace(s, kMain, "void d3d9_user_main(", std::regex_constants::format_first_only);
    return body;
}

// Calls the program's own main as a function and then corrects gl_Position the way VertexProgram
// does. Being a call, it also covers a main that returns early. u_d3d9_pixel has the layout of the
// kPixel register: offset in xy, depth flag in z.
std::string D3D9WrapVertexProgram(const std::string& source) {
    std::string header, body;
    RenameMain(source, header, body);
    return header + "uniform vec4 u_d3d9_pixel;\n" + body +
           "\nvoid main() {\n  d3d9_user_main();\n  gl_Position.y = -gl_Position.y;\n"
           "  gl_Position.xy += u_d3d9_pixel.xy * gl_Position.w;\n"
           "  if (u_d3d9_pixel.z > 0.5) gl_Position.z = 2.0 * gl_Position.z - gl_Position.w;\n}\n";
}

std::string D3D9WrapFragmentProgram(const std::string& source, bool alphaTest) {
    std::string header, body;
    RenameMain(source, header, body);
    // Without a test the wrapper only forwards, so no discard enters the program.
    if (!alphaTest) return header + body + "\nvoid main() { d3d9_user_main(); }\n";
    // The first vec4 output is the colour the alpha test looks at.
    static const std::regex kOut(R"(\bout\s+(?:(?:lowp|mediump|highp)\s+)?vec4\s+(\w+)\s*;)");
    std::smatch m;
    std::string test;
    // The function number and reference come from u_d3d9_alpha, so one compiled program serves
    // every alpha test state. If no vec4 output is found the test stays empty and nothing is
    // discarded.
    if (std::regex_search(body, m, kOut)) test = AlphaTest(m[1].str().append(".a").c_str(), "u_d3d9_alpha.x", "u_d3d9_alpha.y", 0);
    return header + "uniform vec4 u_d3d9_alpha;\n" + body + "\nvoid main() {\n  d3d9_user_main();\n" + test + "}\n";
}
