// The OpenGL 3.3 core device: resources as GL objects, Direct3D's state as
// GL state and generated programs, the swap chain as frame buffer objects.
#include "platform/d3d9/gldevice.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/base/heap.h"
#include "platform/d3d9/gldirect3d.h"
#include "platform/d3d9/glterms.h"
#include "platform/d3d9/glwindow.h"
#include "platform/d3d9/nulldevice.h"

#ifndef GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
// A header for core GL need not name these extension formats. The guard tests the DXT1 name alone
// and stands for all three.
#define GL_COMPRESSED_RGBA_S3TC_DXT1_EXT 0x83F1
#define GL_COMPRESSED_RGBA_S3TC_DXT3_EXT 0x83F2
#define GL_COMPRESSED_RGBA_S3TC_DXT5_EXT 0x83F3
#endif
#ifndef GL_TEXTURE_MAX_ANISOTROPY
#define GL_TEXTURE_MAX_ANISOTROPY 0x84FE
#endif
#ifndef GL_LOWER_LEFT
#define GL_LOWER_LEFT 0x8CA1
#endif
#ifndef GL_ZERO_TO_ONE
#define GL_ZERO_TO_ONE 0x935F
#endif

namespace {

// ---- GL objects behind resources ----------------------------------------------

// GL hands out the names of deleted objects again; the device's binding
// caches compare these never-reused numbers instead.
std::uint64_t NextUid() {
    // The first number handed out is 17. The small ones are fixed marks in the binding caches: 0
    // for nothing bound, 1 for the streaming vertex buffer and 2 for the streaming index buffer,
    // so a real object must not get one of them.
    static std::uint64_t next = 16;
    return ++next;
}

// Owns one GL texture for a resource. The shared pointer keeps the context alive until the last
// object made in it is gone, whatever order the device and its resources are released in.
// Destroying one makes this context current as a side effect, and if that fails the name is not
// deleted.
struct GLTextureObject : GpuObject {
    std::shared_ptr<GLContext> ctx;
    GLuint name = 0;
    std::uint64_t uid = NextUid();
    GLenum target = GL_TEXTURE_2D;
    ~GLTextureObject() override {
        if (name && ctx->MakeCurrent()) ctx->gl->glDeleteTextures(1, &name);
    }
};

struct GLRenderbufferObject : GpuObject {
    std::shared_ptr<GLContext> ctx;
    GLuint name = 0;
    std::uint64_t uid = NextUid();
    ~GLRenderbufferObject() override {
        if (name && ctx->MakeCurrent()) ctx->gl->glDeleteRenderbuffers(1, &name);
    }
};

struct GLBufferObject : GpuObject {
    std::shared_ptr<GLContext> ctx;
    GLuint name = 0;
    std::uint64_t uid = NextUid();
    ~GLBufferObject() override {
        if (name && ctx->MakeCurrent()) ctx->gl->glDeleteBuffers(1, &name);
    }
};

// How a Direct3D format is stored, uploaded and sampled in GL. Compressed formats leave format and
// type at zero, because the compressed upload calls take the internal format alone.
struct GLFormat {
    GLenum internal = 0, format = 0, type = 0;
    GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
    bool compressed = false;
    bool noAlpha = false;  // X formats: alpha reads as one
};

bool FormatOf(D3DFORMAT f, GLFormat& out) {
    // Built in a local and copied out at the end, so out stays untouched when the format has no
    // entry. The packed types ending in _REV put the first component in the low bits, which
    // together with GL_BGRA gives Direct3D's layout: the A1R5G5B5 word 0x8000 is opaque black,
    // 0x7C00 transparent red.
    GLFormat g;
    auto set = [&](GLenum i, GLenum fm, GLenum t) {
        g.internal = i;
        g.format = fm;
        g.type = t;
    };
    auto noAlpha = [&] {
        g.swizzle[3] = GL_ONE;
        g.noAlpha = true;
    };
    switch (f) {
    case D3DFMT_A8R8G8B8: set(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE); break;
    case D3DFMT_X8R8G8B8: set(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE); noAlpha(); break;
    case D3DFMT_A8B8G8R8: set(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE); break;
    case D3DFMT_X8B8G8R8: set(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE); noAlpha(); break;
    case D3DFMT_R5G6B5: set(GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5); break;
    case D3DFMT_A1R5G5B5: set(GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV); break;
    case D3DFMT_X1R5G5B5: set(GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV); noAlpha(); break;
    case D3DFMT_A4R4G4B4: set(GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV); break;
    case D3DFMT_X4R4G4B4: set(GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV); noAlpha(); break;
    case D3DFMT_A8:
        set(GL_R8, GL_RED, GL_UNSIGNED_BYTE);
        // The alpha is stored in the red channel and moved by the swizzle when sampled: a byte of
        // 255 reads as (0, 0, 0, 1).
        g.swizzle[0] = g.swizzle[1] = g.swizzle[2] = GL_ZERO;
        g.swizzle[3] = GL_RED;
        break;
    case D3DFMT_L8:
        set(GL_R8, GL_RED, GL_UNSIGNED_BYTE);
        // Luminance is stored in red and spread over the three colours: a byte of 255 reads as (1,
        // 1, 1, 1), a byte of 0 as (0, 0, 0, 1).
        g.swizzle[1] = g.swizzle[2] = GL_RED;
        g.swizzle[3] = GL_ONE;
        break;
    case D3DFMT_A8L8:
        set(GL_RG8, GL_RG, GL_UNSIGNED_BYTE);
        g.swizzle[1] = g.swizzle[2] = GL_RED;
        g.swizzle[3] = GL_GREEN;
        break;
    case D3DFMT_R32F:
        set(GL_R32F, GL_RED, GL_FLOAT);
        // Direct3D reads the channels that a format lacks as one, where GL would give 0 for green
        // and blue: a stored 0.25 samples as (0.25, 1, 1, 1).
        g.swizzle[1] = g.swizzle[2] = g.swizzle[3] = GL_ONE;
        break;
    case D3DFMT_G16R16F:
        set(GL_RG16F, GL_RG, GL_HALF_FLOAT);
        g.swizzle[2] = g.swizzle[3] = GL_ONE;
        break;
    case D3DFMT_A16B16G16R16F: set(GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT); break;
    case D3DFMT_A32B32G32R32F: set(GL_RGBA32F, GL_RGBA, GL_FLOAT); break;
    case D3DFMT_DXT1: g.internal = GL_COMPRESSED_RGBA_S3TC_DXT1_EXT; g.compressed = true; break;
    // DXT2 and DXT3 have the same block layout and differ only in whether the colours count as
    // premultiplied by alpha, which does not concern the storage. The same holds for DXT4 and DXT5
    // below.
    case D3DFMT_DXT2: case D3DFMT_DXT3: g.internal = GL_COMPRESSED_RGBA_S3TC_DXT3_EXT; g.compressed = true; break;
    case D3DFMT_DXT4: case D3DFMT_DXT5: g.internal = GL_COMPRESSED_RGBA_S3TC_DXT5_EXT; g.compressed = true; break;
    default: return false;
    }
    out = g;
    return true;
}

// Zero doubles as the answer that a format cannot be a depth buffer here, and the capability
// checks and CreateDevice test for it. Of the formats listed, only D24S8 and D24FS8 get storage
// with stencil bits.
GLenum DepthFormatOf(D3DFORMAT f) {
    switch (f) {
    case D3DFMT_D16: case D3DFMT_D16_LOCKABLE: return GL_DEPTH_COMPONENT16;
    case D3DFMT_D24X8: return GL_DEPTH_COMPONENT24;
    case D3DFMT_D24S8: return GL_DEPTH24_STENCIL8;
    case D3DFMT_D24FS8: return GL_DEPTH32F_STENCIL8;
    case D3DFMT_D32: return GL_DEPTH_COMPONENT32;
    case D3DFMT_D32F_LOCKABLE: return GL_DEPTH_COMPONENT32F;
    default: return 0;
    }
}

// A strict subset of what FormatOf accepts: A8, L8, A8L8 and the DXT formats can be sampled but
// not drawn into. A format added here needs an entry in FormatOf too, or ColorAttachment returns
// an empty attachment and every draw into it fails.
bool IsRenderTargetFormat(D3DFORMAT f) {
    switch (f) {
    case D3DFMT_A8R8G8B8: case D3DFMT_X8R8G8B8: case D3DFMT_A8B8G8R8: case D3DFMT_X8B8G8R8: case D3DFMT_R5G6B5:
    case D3DFMT_A1R5G5B5: case D3DFMT_X1R5G5B5: case D3DFMT_A4R4G4B4: case D3DFMT_X4R4G4B4: case D3DFMT_R32F:
    case D3DFMT_G16R16F: case D3DFMT_A16B16G16R16F: case D3DFMT_A32B32G32R32F:
        return true;
    default:
        return false;
    }
}

GLenum Compare(DWORD f) {
    switch (f) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

GLenum StencilOp(DWORD op) {
    switch (op) {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    // The saturating and the wrapping operations are easy to swap by name. With 8 stencil bits,
    // INCRSAT leaves 255 at 255, while INCR below turns it into 0.
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

GLenum Blend(DWORD b) {
    switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BLENDFACTOR: return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ONE;
    }
}

// A target without alpha (X8R8G8B8 and the like) is stored as RGBA: its
// stored alpha means nothing, and a factor that reads it reads one, as in
// Direct3D.
GLenum WithoutTargetAlpha(GLenum f) {
    switch (f) {
    case GL_DST_ALPHA: return GL_ONE;
    case GL_ONE_MINUS_DST_ALPHA: return GL_ZERO;
    case GL_SRC_ALPHA_SATURATE: return GL_ZERO;  // min(As, 1 - 1)
    default: return f;
    }
}

// BOTHSRCALPHA and BOTHINVSRCALPHA as source factor set both factors.
void BlendPair(DWORD src, DWORD dst, GLenum& s, GLenum& d) {
    // In the two BOTH cases dst is ignored. They have to be caught here, because Blend would map
    // them to GL_ONE through its default.
    if (src == D3DBLEND_BOTHSRCALPHA) {
        s = GL_SRC_ALPHA;
        d = GL_ONE_MINUS_SRC_ALPHA;
    } else if (src == D3DBLEND_BOTHINVSRCALPHA) {
        s = GL_ONE_MINUS_SRC_ALPHA;
        d = GL_SRC_ALPHA;
    } else {
        s = Blend(src);
        d = Blend(dst);
    }
}

GLenum BlendOp(DWORD op) {
    switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

GLenum Address(DWORD a) {
    switch (a) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    // Wrapping that mirrors once is not part of GL 3.3 core, so MIRRORONCE is approximated by
    // clamping. Coordinates from 0 to 1 sample the same; at -0.25 the edge texel is read instead
    // of the one at 0.25.
    case D3DTADDRESS_CLAMP: case D3DTADDRESS_MIRRORONCE: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
    }
}

GLenum PrimitiveMode(D3DPRIMITIVETYPE t) {
    switch (t) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
    }
}

struct AttribFormat {
    GLint size;
    GLenum type;
    GLboolean normalized;
};

// Maps a vertex element type to the arguments of glVertexAttribPointer. A size of 0 means there is
// no mapping, and SetupVertices leaves such an element out. For D3DCOLOR the size is GL_BGRA, with
// which GL swaps red and blue while fetching: the bytes 00 00 FF FF in memory arrive as (1, 0, 0,
// 1). GL accepts that size with normalised data only.
AttribFormat AttribOf(BYTE t) {
    switch (t) {
    case D3DDECLTYPE_FLOAT1: return {1, GL_FLOAT, GL_FALSE};
    case D3DDECLTYPE_FLOAT2: return {2, GL_FLOAT, GL_FALSE};
    case D3DDECLTYPE_FLOAT3: return {3, GL_FLOAT, GL_FALSE};
    case D3DDECLTYPE_FLOAT4: return {4, GL_FLOAT, GL_FALSE};
    case D3DDECLTYPE_D3DCOLOR: return {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE};
    case D3DDECLTYPE_UBYTE4: return {4, GL_UNSIGNED_BYTE, GL_FALSE};
    case D3DDECLTYPE_UBYTE4N: return {4, GL_UNSIGNED_BYTE, GL_TRUE};
    case D3DDECLTYPE_SHORT2: return {2, GL_SHORT, GL_FALSE};
    case D3DDECLTYPE_SHORT4: return {4, GL_SHORT, GL_FALSE};
    case D3DDECLTYPE_SHORT2N: return {2, GL_SHORT, GL_TRUE};
    case D3DDECLTYPE_SHORT4N: return {4, GL_SHORT, GL_TRUE};
    case D3DDECLTYPE_USHORT2N: return {2, GL_UNSIGNED_SHORT, GL_TRUE};
    case D3DDECLTYPE_USHORT4N: return {4, GL_UNSIGNED_SHORT, GL_TRUE};
    case D3DDECLTYPE_UDEC3: return {4, GL_UNSIGNED_INT_2_10_10_10_REV, GL_FALSE};
    case D3DDECLTYPE_DEC3N: return {4, GL_INT_2_10_10_10_REV, GL_TRUE};
    case D3DDECLTYPE_FLOAT16_2: return {2, GL_HALF_FLOAT, GL_FALSE};
    case D3DDECLTYPE_FLOAT16_4: return {4, GL_HALF_FLOAT, GL_FALSE};
    default: return {0, 0, GL_FALSE};
    }
}

GLuint LinkProgram(QOpenGLFunctions_3_3_Core* gl, const std::string& vs, const std::string& fs, std::string& log) {
    GLuint v = CompileShader(gl, GL_VERTEX_SHADER, vs, log);
    // The fragment shader is not compiled once the vertex shader has failed, so the log then holds
    // the vertex errors alone.
    GLuint f = v ? CompileShader(gl, GL_FRAGMENT_SHADER, fs, log) : 0;
    if (!v || !f) {
        if (v) gl->glDeleteShader(v);
        return 0;
    }
    GLuint p = gl->glCreateProgram();
    gl->glAttachShader(p, v);
    gl->glAttachShader(p, f);
    gl->glLinkProgram(p);
    // Deleting an attached shader only marks it; it goes away with the program. Doing it before
    // the status check covers the failing path as well.
    gl->glDeleteShader(v);
    gl->glDeleteShader(f);
    GLint ok = 0;
    gl->glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char buf[4096];
        GLsizei n = 0;
        gl->glGetProgramInfoLog(p, sizeof buf, &n, buf);
        log.append(buf, size_t(n));
        gl->glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Our programs on GL, linked once without the wrapping's alpha test and,
// when a draw first needs the test, once with it: a discard in the program
// makes llvmpipe test and write depth after shading every fragment, though
// the test is off for nearly every draw. Uniforms go to the first at once
// (its locations are the ones given out) and to the second when it is next
// drawn with; the base keeps a copy for GetFloats.
class GLProgram final : public ProgramImpl {
public:
    // One linked program with the locations of the wrapper's own uniforms, where -1 means that the
    // program has none and the upload is skipped. Each variant keeps the serial it was last
    // uploaded for, because uniforms belong to a program: values sent to one variant do not reach
    // the other.
    struct Variant {
        GLuint name = 0;
        GLint pixel = -1, alpha = -1;
        std::uint64_t uploadedSerial = 0;
    };

    GLProgram(std::shared_ptr<DeviceLink> link, std::shared_ptr<GLContext> ctx, GLuint name, std::string vs,
              std::string fs)
        : ProgramImpl(std::move(link), std::move(vs), std::move(fs)), ctx_(std::move(ctx)) {
        plain_.name = name;
        plain_.pixel = ctx_->gl->glGetUniformLocation(name, "u_d3d9_pixel");
    }
    ~GLProgram() override {
        if (!ctx_->MakeCurrent()) return;
        // The name must leave boundProgram before it is deleted. GL may give the same number to
        // the next program, and Bind would then take that one for bound already and skip
        // glUseProgram.
        for (GLuint n : {plain_.name, tested_.name}) {
            if (!n) continue;
            if (ctx_->boundProgram == n) {
                ctx_->gl->glUseProgram(0);
                ctx_->boundProgram = 0;
            }
            ctx_->gl->glDeleteProgram(n);
        }
    }
    INT GetUniformLocation(const char* n) override {
        if (!n || !ctx_->MakeCurrent()) return -1;
        // Asked of the plain program whichever variant is bound. testedLocation_ translates these
        // numbers for the second program, so callers hold one location that serves both.
        return ctx_->gl->glGetUniformLocation(plain_.name, n);
    }
    HRESULT SetFloats(INT loc, const float* v, UINT components, UINT count) override {
        // The base goes first, and its failure stops the upload. A negative location, or a context
        // that cannot be made current, returns the base's result without touching GL. Use binds
        // the plain program beforehand because the glUniform calls write to whichever program is
        // bound. SetInts follows the same steps.
        HRESULT hr = ProgramImpl::SetFloats(loc, v, components, count);
        if (FAILED(hr) || loc < 0 || !Use()) return hr;
        Upload(loc, false, components, count, v);
        Keep(loc, false, components, count, v);
        return D3D_OK;
    }
    HRESULT SetInts(INT loc, const INT* v, UINT components, UINT count) override {
        HRESULT hr = ProgramImpl::SetInts(loc, v, components, count);
        if (FAILED(hr) || loc < 0 || !Use()) return hr;
        Upload(loc, true, components, count, v);
        Keep(loc, true, components, count, v);
        return D3D_OK;
    }
    HRESULT SetMatrices(INT loc, const D3DMATRIX* m, UINT count) override {
        if (!m) return D3DERR_INVALIDCALL;
        // A matrix goes through SetFloats as 16 components, which SetUniformValues turns into a 4
        // x 4 upload without transposing. The floats therefore reach GL in the order they have in
        // memory, and count matrices must lie next to each other.
        return SetFloats(loc, &m[0].m[0][0], 16, count);
    }
    bool Use() { return Bind(plain_.name); }
    // The variant for a draw, bound and with every uniform set; null if the
    // one with the test cannot be linked.
    Variant* ForDraw(bool alphaTest) {
        if (!alphaTest) {
            Use();
            return &plain_;
        }
        // Linked at the first draw that needs the test. LinkTested copies every value set so far,
        // so the loop below has work only for values set after that. A failed link leaves the name
        // at 0, and the next such draw tries again.
        if (!tested_.name && !LinkTested()) return nullptr;
        Bind(tested_.name);
        for (INT loc : stale_) {
            auto it = kept_.find(loc);
            auto to = testedLocation_.find(loc);
            // A location without a counterpart in the second program is passed over with its stale
            // flag still set. Keep then does not list it again, so a uniform that only the first
            // program uses costs one pass through this loop and no more.
            if (it == kept_.end() || to == testedLocation_.end()) continue;
            it->second.stale = false;
            Upload(to->second, it->second.ints, it->second.components, it->second.count, it->second.bits.data());
        }
        stale_.clear();
        return &tested_;
    }

private:
    // A uniform's last value as set, for the second program.
    struct Kept {
        bool ints = false, stale = false;
        UINT components = 0, count = 0;
        std::vector<std::uint32_t> bits;
    };

    bool Bind(GLuint name) {
        if (!ctx_->MakeCurrent()) return false;
        // Saves a GL call when the program is bound already. This holds only while every
        // glUseProgram in the context is followed by an update of boundProgram, as in the
        // fixed-function path of the device.
        if (ctx_->boundProgram != name) {
            ctx_->gl->glUseProgram(name);
            ctx_->boundProgram = name;
        }
        return true;
    }
    void Upload(GLint loc, bool ints, UINT components, UINT count, const void* data) {
        SetUniformValues(ctx_->gl, loc, ints, components, count, data);
    }
    // After the second program is linked: a value it has yet to get.
    void Keep(INT loc, bool ints, UINT components, UINT count, const void* data) {
        // Nothing needs keeping before the second program exists, because LinkTested reads the
        // current values out of the first one.
        if (!tested_.name) return;
        Kept& k = kept_[loc];
        k.ints = ints;
        k.components = components;
        k.count = count;
        k.bits.resize(size_t(components) * count);
        // Floats and ints are both four bytes wide, so one buffer of 32-bit words holds either.
        // Two matrices give 16 x 2 = 32 words, or 128 bytes.
        std::memcpy(k.bits.data(), data, k.bits.size() * 4);
        // The flag keeps a location in stale_ once however often it is set between two draws; the
        // later value has overwritten the earlier one above.
        if (!k.stale) {
            k.stale = true;
            stale_.push_back(loc);
        }
    }
    // Links the program with the test, maps the first one's uniform
    // locations (each element of an array) to its own and copies their
    // values over.
    bool LinkTested() {
        auto* gl = ctx_->gl;
        std::string log;
        GLuint p = LinkProgram(gl, D3D9WrapVertexProgram(vertexSource),
                               D3D9WrapFragmentProgram(fragmentSource, true), log);
        if (!p) return false;
        tested_.name = p;
        tested_.pixel = gl->glGetUniformLocation(p, "u_d3d9_pixel");
        tested_.alpha = gl->glGetUniformLocation(p, "u_d3d9_alpha");
        // CopyUniform reads from the first program by name but writes with glUniform, which goes
        // to the bound program. The new program must therefore be bound before the loop starts.
        Bind(p);
        GLint active = 0;
        gl->glGetProgramiv(plain_.name, GL_ACTIVE_UNIFORMS, &active);
        for (GLint i = 0; i < active; ++i) {
            char buf[256];
            GLsizei length = 0;
            GLint size = 0;
            GLenum type = 0;
            gl->glGetActiveUniform(plain_.name, GLuint(i), sizeof buf, &length, &size, &type, buf);
            std::string base(buf, size_t(length));
            // GL reports an array once, under the name of its first element and with its element
            // count. The index is cut off and each element looked up by itself: a uniform reported
            // as m[0] with size 3 gives m[0], m[1] and m[2]. Locations are the linker's choice, so
            // those of the two programs need not match.
            const bool array = base.size() > 3 && base.compare(base.size() - 3, 3, "[0]") == 0;
            if (array) base.resize(base.size() - 3);
            for (GLint e = 0; e < (array ? size : 1); ++e) {
                const std::string n = array ? base + "[" + std::to_string(e) + "]" : base;
                const GLint from = gl->glGetUniformLocation(plain_.name, n.c_str());
                const GLint to = gl->glGetUniformLocation(p, n.c_str());
                // A uniform that the linker dropped from one of the programs, or that lives in a
                // uniform block, has no location there and nothing to copy.
                if (from < 0 || to < 0) continue;
                testedLocation_[from] = to;
                CopyUniform(type, from, to);
            }
        }
        return true;
    }
    // One uniform (one element) of the first program to the bound second.
    void CopyUniform(GLenum type, GLint from, GLint to) {
        auto* gl = ctx_->gl;
        GLfloat f[16];
        GLint n[4];
        GLuint u[4];
        // The declared type picks the matching pair of calls, since GL rejects a setter whose
        // component count or base type does not fit the uniform. Booleans are read and written as
        // ints, and a sampler's value is the int number of its texture unit.
        switch (type) {
        case GL_FLOAT: gl->glGetUniformfv(plain_.name, from, f); gl->glUniform1fv(to, 1, f); break;
        case GL_FLOAT_VEC2: gl->glGetUniformfv(plain_.name, from, f); gl->glUniform2fv(to, 1, f); break;
        case GL_FLOAT_VEC3: gl->glGetUniformfv(plain_.name, from, f); gl->glUniform3fv(to, 1, f); break;
        case GL_FLOAT_VEC4: gl->glGetUniformfv(plain_.name, from, f); gl->glUniform4fv(to, 1, f); break;
        case GL_FLOAT_MAT2: gl->glGetUniformfv(plain_.name, from, f); gl->glUniformMatrix2fv(to, 1, GL_FALSE, f); break;
        case GL_FLOAT_MAT3: gl->glGetUniformfv(plain_.name, from, f); gl->glUniformMatrix3fv(to, 1, GL_FALSE, f); break;
        case GL_FLOAT_MAT4: gl->glGetUniformfv(plain_.name, from, f); gl->glUniformMatrix4fv(to, 1, GL_FALSE, f); break;
        case GL_INT_VEC2: case GL_BOOL_VEC2: gl->glGetUniformiv(plain_.name, from, n); gl->glUniform2iv(to, 1, n); break;
        case GL_INT_VEC3: case GL_BOOL_VEC3: gl->glGetUniformiv(plain_.name, from, n); gl->glUniform3iv(to, 1, n); break;
        case GL_INT_VEC4: case GL_BOOL_VEC4: gl->glGetUniformiv(plain_.name, from, n); gl->glUniform4iv(to, 1, n); break;
        case GL_UNSIGNED_INT: gl->glGetUniformuiv(plain_.name, from, u); gl->glUniform1uiv(to, 1, u); break;
        case GL_UNSIGNED_INT_VEC2: gl->glGetUniformuiv(plain_.name, from, u); gl->glUniform2uiv(to, 1, u); break;
        case GL_UNSIGNED_INT_VEC3: gl->glGetUniformuiv(plain_.name, from, u); gl->glUniform3uiv(to, 1, u); break;
        case GL_UNSIGNED_INT_VEC4: gl->glGetUniformuiv(plain_.name, from, u); gl->glUniform4uiv(to, 1, u); break;
        default:  // int, bool and the samplers
            gl->glGetUniformiv(plain_.name, from, n);
            gl->glUniform1iv(to, 1, n);
            break;
        }
    }

    std::shared_ptr<GLContext> ctx_;
    Variant plain_, tested_;
    // Keyed by the first program's locations, the ones callers use. Values are added only after
    // the second program has been linked.
    std::map<INT, Kept> kept_;
    std::vector<INT> stale_;  // values set since the second program last drew
    // From the first program's location to the second's. Array elements have entries of their own,
    // so a value set at the location of m[2] finds its place without arithmetic on locations.
    std::map<GLint, GLint> testedLocation_;
};

// The checked cast lets callers pass anything: a null pointer, a renderbuffer or a buffer object
// gives 0, which they treat as no texture.
GLuint NameOf(const std::unique_ptr<GpuObject>& g) {
    if (auto* t = dynamic_cast<GLTextureObject*>(g.get())) return t->name;
    return 0;
}

}  // namespace

// ---- the Direct3D object ---------------------------------------------------------

IDirect3D9* CreateGLDirect3D() {
    if (!D3D9GLInfo().ok) return nullptr;
    return new GLDirect3D;
}

bool ProbeGLContext() { return D3D9GLInfo().ok; }

HRESULT GLDirect3D::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* id) {
    if (!id || adapter != 0) return D3DERR_INVALIDCALL;
    std::memset(id, 0, sizeof *id);
    const GLInfo& info = D3D9GLInfo();
    auto copy = [](char* out, size_t n, const std::string& s) {
        std::snprintf(out, n, "%s", s.c_str());
    };
    copy(id->Driver, sizeof id->Driver, info.vendor + " OpenGL " + info.version);
    copy(id->Description, sizeof id->Description, info.renderer);
    copy(id->DeviceName, sizeof id->DeviceName, "\\\\.\\DISPLAY1");
    unsigned major = 0, minor = 0, patch = 0;
    // Numbers that the version string lacks stay zero. A string starting with 3.3.14 gives a
    // HighPart of 0x00030003 and a LowPart of 0x000E0000.
    std::sscanf(info.version.c_str(), "%u.%u.%u", &major, &minor, &patch);
    id->DriverVersion.HighPart = LONG((major << 16) | minor);
    id->DriverVersion.LowPart = patch << 16;
    id->WHQLLevel = 1;
    return D3D_OK;
}

static D3DDISPLAYMODE DesktopMode() {
    D3DDISPLAYMODE m{1280, 1024, 60, D3DFMT_X8R8G8B8};
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        // Qt gives the size in device-independent pixels while Direct3D counts real ones: 1280 x
        // 720 at a ratio of 1.5 is reported as 1920 x 1080. The values set above remain when there
        // is no screen.
        QSize size = s->size() * s->devicePixelRatio();
        m.Width = UINT(size.width());
        m.Height = UINT(size.height());
        m.RefreshRate = UINT(std::lround(s->refreshRate()));
    }
    return m;
}

UINT GLDirect3D::GetAdapterModeCount(UINT adapter, D3DFORMAT format) {
    return adapter == 0 && format == D3DFMT_X8R8G8B8 ? 1 : 0;
}

HRESULT GLDirect3D::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) {
    // The count is 0 for another adapter or another format and 1 otherwise, so this one comparison
    // rejects those cases together with any mode but 0.
    if (!out || mode >= GetAdapterModeCount(adapter, format)) return D3DERR_INVALIDCALL;
    *out = DesktopMode();
    return D3D_OK;
}

HRESULT GLDirect3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) {
    if (!mode || adapter != 0) return D3DERR_INVALIDCALL;
    *mode = DesktopMode();
    return D3D_OK;
}

HRESULT GLDirect3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT, D3DFORMAT backBuffer, BOOL) {
    if (adapter != 0 || type != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
    return backBuffer == D3DFMT_UNKNOWN || IsRenderTargetFormat(backBuffer) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT GLDirect3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT, DWORD usage,
                                      D3DRESOURCETYPE resourceType, D3DFORMAT format) {
    if (adapter != 0 || type != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
    // The order of the checks matters. A request for depth usage is settled by the depth table
    // alone; after it, a depth format without that usage passes only as a plain surface, and the
    // remaining formats go through the colour table.
    if (usage & D3DUSAGE_DEPTHSTENCIL) return DepthFormatOf(format) ? D3D_OK : D3DERR_NOTAVAILABLE;
    if (D3D9IsDepthFormat(format))
        return DepthFormatOf(format) && resourceType == D3DRTYPE_SURFACE ? D3D_OK : D3DERR_NOTAVAILABLE;
    GLFormat g;
    if (!FormatOf(format, g)) return D3DERR_NOTAVAILABLE;
    if (g.compressed && !D3D9GLInfo().s3tc) return D3DERR_NOTAVAILABLE;
    // Blending after the pixel shader means writing to a target, so asking for it is held to the
    // same list as asking for a render target.
    if ((usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING)) && !IsRenderTargetFormat(format))
        return D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

HRESULT GLDirect3D::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT, BOOL,
                                               D3DMULTISAMPLE_TYPE multiSample, DWORD* quality) {
    if (adapter != 0 || type != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
    // One quality level without multisampling and none for the other types. The number is written
    // even when the call goes on to report the type as not available.
    if (quality) *quality = multiSample == D3DMULTISAMPLE_NONE ? 1 : 0;
    return multiSample == D3DMULTISAMPLE_NONE ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT GLDirect3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT, D3DFORMAT renderTarget,
                                           D3DFORMAT depth) {
    if (adapter != 0 || type != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
    return DepthFormatOf(depth) && IsRenderTargetFormat(renderTarget) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT GLDirect3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) {
    if (!caps || adapter != 0 || type != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
    *caps = D3D9NullSettings::D3D9DefaultCaps();
    const GLInfo& info = D3D9GLInfo();
    // The lower bound of 64 gives usable limits even if the probe failed and left maxTextureSize
    // at 0.
    caps->MaxTextureWidth = caps->MaxTextureHeight = DWORD(std::max(info.maxTextureSize, 64));
    caps->MaxTextureRepeat = caps->MaxTextureAspectRatio = caps->MaxTextureWidth;
    caps->MaxAnisotropy = info.anisotropy ? DWORD(info.maxAnisotropy) : 1;
    if (!info.anisotropy) caps->RasterCaps &= ~D3DPRASTERCAPS_ANISOTROPY;
    caps->MaxVertexIndex = 0xFFFFFFFF;
    return D3D_OK;
}

HRESULT GLDirect3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                                 D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) {
    if (!device || !params) return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (adapter != 0 || type != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
    DWORD vp = behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                D3DCREATE_MIXED_VERTEXPROCESSING);
    // Exactly one of the three vertex processing flags has to be set. Clearing the lowest set bit
    // of vp leaves zero only if there was a single one: 0x40 & 0x3F is 0, while 0x60 & 0x5F is
    // 0x40 and is refused.
    if (vp == 0 || (vp & (vp - 1)) != 0) return D3DERR_INVALIDCALL;
    if (params->EnableAutoDepthStencil && !DepthFormatOf(params->AutoDepthStencilFormat))
        return D3DERR_NOTAVAILABLE;
    if (params->BackBufferFormat != D3DFMT_UNKNOWN && !IsRenderTargetFormat(params->BackBufferFormat))
        return D3DERR_NOTAVAILABLE;
    // The device window comes first and the focus window fills in for it. With neither, the
    // context is made without a window: the device still draws, and ShowFrame finds nothing to
    // show on.
    HWND h = params->hDeviceWindow ? params->hDeviceWindow : focusWindow;
    auto ctx = GLContext::Create(h ? GLWindow::FromHandle(h) : nullptr);
    if (!ctx) return D3DERR_NOTAVAILABLE;
    D3DCAPS9 caps;
    GetDeviceCaps(adapter, type, &caps);
    auto* d = new GLDevice(this, adapter, type, focusWindow, behaviorFlags, caps, std::move(ctx));
    HRESULT hr = d->Initialize(params);
    // A device that failed to initialise is given up through Release, and the caller's pointer
    // keeps the null it was given above.
    if (FAILED(hr)) {
        d->Release();
        return hr;
    }
    *device = d;
    return D3D_OK;
}

// ---- the device ---------------------------------------------------------------------

GLDevice::GLDevice(IDirect3D9* d3d, UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behavior, const D3DCAPS9& caps,
                   std::shared_ptr<GLContext> context)
    : DeviceCore(d3d, adapter, type, focus, behavior, caps), ctx_(std::move(context)), gl_(ctx_->gl) {
    ctx_->MakeCurrent();
    gl_->glGenVertexArrays(1, &vao_);
    // Core profile draws need a vertex array object. This single one stays bound for the device's
    // life, so the attribute setup and the index buffer binding it records persist between draws,
    // and SetupVertices and DoDraw can skip what has not changed.
    gl_->glBindVertexArray(vao_);
    gl_->glGenFramebuffers(1, &fbo_);
    gl_->glGenFramebuffers(1, &readFbo_);
    gl_->glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    gl_->glGenBuffers(1, &streamVbo_);
    gl_->glGenBuffers(1, &streamIbo_);
    gl_->glGenSamplers(D3D9_MAX_SAMPLERS, samplers_);
    // Each texture unit gets its own sampler object once, after which only the sampler's
    // parameters change. The fill value stands for state not yet known, so the first texture bound
    // to a unit sends all its parameters.
    for (UINT i = 0; i < D3D9_MAX_SAMPLERS; ++i) {
        gl_->glBindSampler(i, samplers_[i]);
        samplerCache_[i].fill(0xFFFFFFFFu);
        unitTextures_[i] = {0, 0};
    }
    // Makes clip space depth run from 0 to 1 as in Direct3D. Without this function GL expects -1
    // to 1, and DoDraw passes a flag to the programs instead.
    if (ctx_->hasClipControl) ctx_->ClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    // Flat shading takes its value from the first vertex of a primitive in Direct3D, while GL
    // starts out with the last.
    gl_->glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    gl_->glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    // Rows in the surfaces' memory follow each other without padding. With GL's default alignment
    // of 4, a row of three 16-bit texels would be taken as 8 bytes instead of 6, and every later
    // row would shift.
    gl_->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl_->glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (auto& c : cache_) c.fill(0xFFFFFFFFu);
}

GLDevice::~GLDevice() {
    // The window's callback captures this device, so it is removed before the presenter goes.
    if (presenter_) {
        if (auto* w = dynamic_cast<GLWindow*>(ctx_->Window())) w->ClearSurfaceGoing(this);
        presenter_.reset();  // shows the frame in flight first
    }
    // Everything below calls GL. The held frame is shown before its texture is reset and its fence
    // deleted, because showing it reads the one and waits for the other.
    if (!ctx_->MakeCurrent()) return;
    if (frameHeld_) ShowHeldFrame();
    shownBack_.reset();
    if (presentFence_) gl_->glDeleteSync(presentFence_);
    if (passDone_) gl_->glDeleteSync(passDone_);
    for (auto& [key, p] : ffPrograms_) gl_->glDeleteProgram(p.program);
    if (ctx_->boundProgram) gl_->glUseProgram(0);
    ctx_->boundProgram = 0;
    gl_->glDeleteSamplers(D3D9_MAX_SAMPLERS, samplers_);
    gl_->glDeleteBuffers(1, &streamVbo_);
    gl_->glDeleteBuffers(1, &streamIbo_);
    gl_->glDeleteFramebuffers(1, &fbo_);
    gl_->glDeleteFramebuffers(1, &readFbo_);
    gl_->glDeleteVertexArrays(1, &vao_);
}

void GLDevice::WindowSize(HWND window, UINT& width, UINT& height) {
    if (auto* w = static_cast<QWindow*>(GLWindow::FromHandle(window))) {
        // Sizes are in real pixels and at least 1, since a window can be shrunk to nothing but a
        // back buffer cannot have a zero side. Without a window the size is 640 x 480.
        QSize s = w->size() * w->devicePixelRatio();
        width = UINT(std::max(1, s.width()));
        height = UINT(std::max(1, s.height()));
        return;
    }
    width = 640;
    height = 480;
}

void GLDevice::SwapChainReleased() {
    // The next back buffer has a size and format of its own.
    if (presenter_) presenter_->Wait();
    // A frame still held lives in shownBack_, so it goes on the window before that texture is
    // given up. The cleared bindings below make the next draw attach its targets anew, and a zero
    // applied serial makes it send its render state again.
    if (frameHeld_ && ctx_->MakeCurrent()) ShowHeldFrame();
    shownBack_.reset();
    shownHolds_ = false;
    boundColor_ = {};
    boundDepth_ = 0;
    appliedSerial_ = 0;
}

HRESULT GLDevice::SwapChainCreated() {
    boundColor_ = {};
    boundDepth_ = 0;
    appliedSerial_ = 0;
    return D3D_OK;
}

ProgramImpl* GLDevice::MakeProgram(const char* vs, const char* fs, std::string* errors) {
    if (!ctx_->MakeCurrent()) return nullptr;
    std::string log;
    // Linked without the alpha test; GLProgram links the other variant itself if a draw needs it.
    // The unwrapped sources are handed on for that purpose, and errors is written only on failure.
    GLuint p = LinkProgram(gl_, D3D9WrapVertexProgram(vs), D3D9WrapFragmentProgram(fs, false), log);
    if (!p) {
        if (errors) *errors = log;
        return nullptr;
    }
    return new GLProgram(link_, ctx_, p, vs, fs);
}

ProgramImpl* GLDevice::MakeTermsProgram(const char* vs, const std::vector<std::string>& outputs,
                                        std::string* errors) {
    return D3D9MakeGLTermsProgram(link_, ctx_, vs, outputs, errors);
}

// ---- resources on GL -------------------------------------------------------------------

// A texture level that the program filled and may never lock again needs
// no memory copy beside the device's own once the device has it: it is read
// back when it is locked (and then kept). Render targets have none to drop;
// dynamic textures are locked often.
static bool DropsCopy(const TextureBase& t, const SurfaceImpl& s) {
    // Any of these three usages keeps the copy in memory. ReadBack sets keepBits when a dropped
    // level had to be fetched again, so a level that was locked once is not dropped and fetched
    // over and over.
    const DWORD keep = D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_DYNAMIC;
    return (t.pool == D3DPOOL_MANAGED || t.pool == D3DPOOL_DEFAULT) && !(t.usage & keep) && !s.keepBits &&
           !s.bits.empty();
}

// The bytes given back.
static std::size_t DropCopy(SurfaceImpl& s) {
    // The capacity is what the allocator gets back, and swapping with an empty vector gives it
    // back, where clear would hold on to it. gpuNewer then records that the device has the only
    // copy, which sends the next reader through ReadBack.
    const std::size_t bytes = s.bits.capacity();
    std::vector<std::uint8_t>().swap(s.bits);
    s.gpuNewer = true;
    return bytes;
}

void GLDevice::EnsureTexture(TextureBase& t) {
    auto* obj = static_cast<GLTextureObject*>(t.gpu.get());
    GLFormat f;
    if (!FormatOf(t.format, f)) return;
    // Uploads borrow the last sampler unit, so unitTextures_ has to be updated with every bind
    // there. Otherwise BindTextures would believe that a texture a draw wants on that unit is
    // still bound and leave the uploaded one in its place.
    const GLenum unit = GL_TEXTURE0 + D3D9_MAX_SAMPLERS - 1;  // the unit uploads use
    if (!obj) {
        auto o = std::make_unique<GLTextureObject>();
        o->ctx = ctx_;
        o->target = t.type == D3DRTYPE_CUBETEXTURE ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
        gl_->glGenTextures(1, &o->name);
        gl_->glActiveTexture(unit);
        gl_->glBindTexture(o->target, o->name);
        unitTextures_[D3D9_MAX_SAMPLERS - 1] = {o->target, o->uid};
        // GL treats a texture with mipmap filtering as incomplete if levels up to its maximum are
        // missing, and the default maximum is far above what is stored. A 256 x 256 texture with 4
        // levels gets 3 here and is complete without its smaller sizes.
        gl_->glTexParameteri(o->target, GL_TEXTURE_MAX_LEVEL, GLint(t.levelCount - 1));
        gl_->glTexParameteriv(o->target, GL_TEXTURE_SWIZZLE_RGBA, f.swizzle);
        for (UINT face = 0; face < t.Faces(); ++face)
            for (UINT l = 0; l < t.levelCount; ++l) {
                // A level without memory of its own is still allocated, with undefined contents,
                // so that the texture is complete and can be attached as a target.
                SurfaceImpl& s = *t.Surface(face, l);
                GLenum target = t.type == D3DRTYPE_CUBETEXTURE ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
                if (f.compressed)
                    gl_->glCompressedTexImage2D(target, GLint(l), f.internal, GLsizei(s.width), GLsizei(s.height), 0,
                                                GLsizei(s.bits.size()), s.bits.empty() ? nullptr : s.bits.data());
                else
                    gl_->glTexImage2D(target, GLint(l), GLint(f.internal), GLsizei(s.width), GLsizei(s.height), 0,
                                      f.format, f.type, s.bits.empty() ? nullptr : s.bits.data());
                s.cpuDirty = false;
                if (DropsCopy(t, s)) copiesDropped_ += DropCopy(s);
            }
        t.anyCpuDirty = false;
        obj = o.get();
        t.gpu = std::move(o);
        if (t.usage & D3DUSAGE_AUTOGENMIPMAP && t.levelCount > 1) gl_->glGenerateMipmap(obj->target);
        return;
    }
    // The usual case for a texture in use: nothing was written from memory, and no draw went into
    // a target whose smaller levels need renewing.
    if (!t.anyCpuDirty && !t.mipsWanted) return;
    gl_->glActiveTexture(unit);
    gl_->glBindTexture(obj->target, obj->name);
    unitTextures_[D3D9_MAX_SAMPLERS - 1] = {obj->target, obj->uid};
    bool level0 = false;
    for (UINT face = 0; face < t.Faces(); ++face)
        for (UINT l = 0; l < t.levelCount; ++l) {
            SurfaceImpl& s = *t.Surface(face, l);
            // gpuNewer means that the device's pixels are later than those in memory, after a draw
            // or a dropped copy. Uploading here would overwrite them with old ones.
            if (!s.cpuDirty || s.gpuNewer) continue;
            if (s.bits.empty()) {
                // Never written here: the device's copy is all there is.
                s.cpuDirty = false;
                continue;
            }
            GLenum target = t.type == D3DRTYPE_CUBETEXTURE ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
            if (f.compressed)
                gl_->glCompressedTexSubImage2D(target, GLint(l), 0, 0, GLsizei(s.width), GLsizei(s.height),
                                               f.internal, GLsizei(s.bits.size()), s.bits.empty() ? nullptr : s.bits.data());
            else
                gl_->glTexSubImage2D(target, GLint(l), 0, 0, GLsizei(s.width), GLsizei(s.height), f.format, f.type,
                                     s.bits.data());
            s.cpuDirty = false;
            // Only a change of level 0 calls for new smaller levels, as they are derived from it.
            // mipsWanted covers the other source of change, draws and blits into the texture.
            level0 |= l == 0;
            if (DropsCopy(t, s)) copiesDropped_ += DropCopy(s);
        }
    t.anyCpuDirty = false;
    if ((level0 && (t.usage & D3DUSAGE_AUTOGENMIPMAP)) || t.mipsWanted) {
        if (t.levelCount > 1) gl_->glGenerateMipmap(obj->target);
        t.mipsWanted = false;
    }
}

GLDevice::Attachment GLDevice::ColorAttachment(SurfaceImpl& s) {
    // A surface that is part of a texture is attached as that texture's level and face; one that
    // stands alone gets a single-level texture of its own further down. An empty result, with name
    // 0, tells the caller that the surface cannot be drawn into.
    if (s.container) {
        EnsureTexture(*s.container);
        auto* obj = static_cast<GLTextureObject*>(s.container->gpu.get());
        if (!obj) return {};
        GLenum target = s.container->type == D3DRTYPE_CUBETEXTURE ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + s.face
                                                                   : GL_TEXTURE_2D;
        return {obj->name, target, GLint(s.level), obj->uid};
    }
    GLFormat f;
    if (!FormatOf(s.format, f) || f.compressed) return {};
    auto* obj = static_cast<GLTextureObject*>(s.gpu.get());
    // Entered for a new surface, or for one whose memory was written since the last upload. In the
    // second case the image is specified again under the same name, so the uid stays the same and
    // so does the attachment.
    if (!obj || s.cpuDirty) {
        const GLenum unit = GL_TEXTURE0 + D3D9_MAX_SAMPLERS - 1;
        if (!obj) {
            auto o = std::make_unique<GLTextureObject>();
            o->ctx = ctx_;
            gl_->glGenTextures(1, &o->name);
            obj = o.get();
            s.gpu = std::move(o);
            gl_->glActiveTexture(unit);
            gl_->glBindTexture(GL_TEXTURE_2D, obj->name);
            gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            // GL's default minification filter expects mipmaps. This texture has one level, so a
            // filter without them keeps it complete.
            gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        } else {
            gl_->glActiveTexture(unit);
            gl_->glBindTexture(GL_TEXTURE_2D, obj->name);
        }
        unitTextures_[D3D9_MAX_SAMPLERS - 1] = {GL_TEXTURE_2D, obj->uid};
        gl_->glTexImage2D(GL_TEXTURE_2D, 0, GLint(f.internal), GLsizei(s.width), GLsizei(s.height), 0, f.format,
                          f.type, s.bits.empty() ? nullptr : s.bits.data());
        s.cpuDirty = false;
    }
    return {obj->name, GL_TEXTURE_2D, 0, obj->uid};
}

unsigned GLDevice::DepthRenderbuffer(SurfaceImpl& s, std::uint64_t* uid) {
    auto* obj = static_cast<GLRenderbufferObject*>(s.gpu.get());
    // Storage is made at first use with undefined contents and is not filled from memory. On
    // failure uid is left as it was, so the caller must start it at 0, as BindTargets does.
    if (!obj) {
        GLenum f = DepthFormatOf(s.format);
        if (!f) return 0;
        auto o = std::make_unique<GLRenderbufferObject>();
        o->ctx = ctx_;
        gl_->glGenRenderbuffers(1, &o->name);
        gl_->glBindRenderbuffer(GL_RENDERBUFFER, o->name);
        gl_->glRenderbufferStorage(GL_RENDERBUFFER, f, GLsizei(s.width), GLsizei(s.height));
        obj = o.get();
        s.gpu = std::move(o);
    }
    *uid = obj->uid;
    return obj->name;
}

unsigned GLDevice::EnsureBuffer(BufferData& b, unsigned target, std::uint64_t* uid) {
    auto* obj = static_cast<GLBufferObject*>(b.gpu.get());
    if (!obj) {
        auto o = std::make_unique<GLBufferObject>();
        o->ctx = ctx_;
        gl_->glGenBuffers(1, &o->name);
        gl_->glBindBuffer(target, o->name);
        gl_->glBufferData(target, GLsizeiptr(b.bytes.size()), b.bytes.data(),
                          (b.usage & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
        b.MarkUploaded();
        obj = o.get();
        b.gpu = std::move(o);
        *uid = obj->uid;
        return obj->name;
    }
    // An empty dirty range means that the buffer already matches the memory, and no GL call is
    // made. Callers get the name and the uid in either case.
    if (b.dirtyEnd > b.dirtyBegin) {
        gl_->glBindBuffer(target, obj->name);
        // When nothing of the old contents is needed, the whole buffer is specified anew. The
        // driver can then give it fresh storage instead of waiting for draws that still read the
        // old one. Otherwise only the range goes up: a dirty range from 64 to 96 sends 32 bytes to
        // offset 64.
        if (b.discarded || (b.dirtyBegin == 0 && b.dirtyEnd == b.bytes.size()))
            gl_->glBufferData(target, GLsizeiptr(b.bytes.size()), b.bytes.data(),
                              (b.usage & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
        else
            gl_->glBufferSubData(target, GLintptr(b.dirtyBegin), GLsizeiptr(b.dirtyEnd - b.dirtyBegin),
                                 b.bytes.data() + b.dirtyBegin);
        b.MarkUploaded();
    }
    *uid = obj->uid;
    return obj->name;
}

bool GLDevice::BindTargets() {
    if (!ctx_->MakeCurrent()) return false;
    SurfaceImpl* color = static_cast<SurfaceImpl*>(renderTargets_[0].get());
    // After a present the back buffer has a different texture, and the frame's pixels are in
    // shownBack_. Drawing on top of that frame needs them copied over first. DoClear drops the
    // flag beforehand when it overwrites everything.
    if (shownHolds_ && color == backBuffer_.get()) ResolveBackBuffer();
    // The frame before is drawn before the next one draws into the back
    // buffer: the next frame's passes into textures (the mirror's) are binned
    // meanwhile, but two frames' batches held at once took 25-30 MB more at
    // the default frame's peak.
    if (presentedPending_ && color == backBuffer_.get()) {
        presentedPending_ = false;
        // The wait comes once for each presented frame, at the first bind of the back buffer. A
        // frame that follows one without sampled targets is shown right here; for the others
        // DoDraw picks the moment.
        WaitForPresentFence();
        if (frameHeld_ && !showAfterTargetSample_) ShowHeldFrame();
    }
    gl_->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
    if (!color) return false;
    Attachment a = ColorAttachment(*color);
    if (!a.name) return false;
    if (!(a == boundColor_)) {
        // The target that is being left was a texture and was drawn into, so a fence marks the end
        // of that pass. DoDraw polls it through FlushFinishedPass. If an earlier fence is still
        // pending, no second one is made.
        if (boundColor_.name && drawnSinceBind_ && !boundBackBuffer_ && !passDone_)
            passDone_ = gl_->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        gl_->glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, a.target, a.name, a.level);
        boundColor_ = a;
        boundBackBuffer_ = color == backBuffer_.get();
        drawnSinceBind_ = false;
    }
    SurfaceImpl* depth = static_cast<SurfaceImpl*>(depthStencil_.get());
    std::uint64_t uid = 0;
    unsigned d = depth ? DepthRenderbuffer(*depth, &uid) : 0;
    bool withStencil = depth && D3D9StencilBits(depth->format) > 0;
    if (uid != boundDepth_ || withStencil != boundDepthStencil_) {
        // Both depth and stencil are detached before the new buffer is attached. Going from a
        // format with stencil to one without sets only the depth attachment, and the old buffer
        // would otherwise remain attached for stencil.
        gl_->glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        if (d)
            gl_->glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER,
                                           withStencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                           GL_RENDERBUFFER, d);
        boundDepth_ = uid;
        boundDepthStencil_ = withStencil;
    }
    return true;
}

// A software rasteriser (Mesa's llvmpipe) takes the draws since its last flush
// as one batch, and before it samples a texture that a batch still in its
// hands draws into, it waits for every batch, the one being filled too. So
// while a pass into a texture (the mirror's) is being rasterised, the draws
// after it pile up unrasterised until the first one that samples the texture
// waits for all of them. Once the pass is done they are flushed, so that the
// rasteriser starts on them while the caller draws on, and the texture is
// free by the time it is sampled. The pixels are the same either way.
void GLDevice::FlushFinishedPass() {
    // A timeout of zero asks for the fence's state without waiting. While the pass is still
    // running the fence is kept, and the next draw asks again.
    const GLenum r = gl_->glClientWaitSync(passDone_, 0, 0);
    if (r != GL_ALREADY_SIGNALED && r != GL_CONDITION_SATISFIED) return;
    gl_->glDeleteSync(passDone_);
    passDone_ = nullptr;
    gl_->glFlush();
}

void GLDevice::MarkTargetWritten() {
    drawnSinceBind_ = true;
    auto* c = static_cast<SurfaceImpl*>(renderTargets_[0].get());
    if (!c) return;
    // From here on the memory copy is out of date, and ReadBack has to run before anything reads
    // it. A target that makes its own mipmaps gets them the next time EnsureTexture sees it, so
    // many draws into it cost one generation.
    c->gpuNewer = true;
    if (c->container && (c->container->usage & D3DUSAGE_AUTOGENMIPMAP)) c->container->mipsWanted = true;
}

void GLDevice::ReadBack(SurfaceImpl& s) {
    // Returns at once when memory is already up to date. Three kinds of surface follow: a level of
    // an ordinary texture, fetched with glGetTexImage, then a render target inside a texture and
    // one that stands alone, both read through a frame buffer.
    if (!s.gpuNewer || !ctx_->MakeCurrent()) return;
    if (shownHolds_ && &s == backBuffer_.get()) ResolveBackBuffer();
    GLFormat f;
    if (!FormatOf(s.format, f)) return;
    if (s.container && !(s.usage & D3DUSAGE_RENDERTARGET)) {
        // A level whose memory was dropped: the device's copy as it was
        // uploaded, byte for byte.
        auto* obj = static_cast<GLTextureObject*>(s.container->gpu.get());
        if (!obj) return;
        const GLenum target =
            s.container->type == D3DRTYPE_CUBETEXTURE ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + s.face : GL_TEXTURE_2D;
        s.EnsureBits();
        gl_->glActiveTexture(GL_TEXTURE0 + D3D9_MAX_SAMPLERS - 1);
        gl_->glBindTexture(obj->target, obj->name);
        unitTextures_[D3D9_MAX_SAMPLERS - 1] = {obj->target, obj->uid};
        if (f.compressed)
            gl_->glGetCompressedTexImage(target, GLint(s.level), s.bits.data());
        else
            gl_->glGetTexImage(target, GLint(s.level), f.format, f.type, s.bits.data());
        s.gpuNewer = false;
        s.cpuDirty = false;
        // The program has shown that it reads this level, so DropsCopy leaves its memory alone
        // from now on.
        s.keepBits = true;
        return;
    }
    if (f.compressed) return;
    GLuint name = 0;
    GLenum target = GL_TEXTURE_2D;
    if (s.container) {
        name = NameOf(s.container->gpu);
        if (s.container->type == D3DRTYPE_CUBETEXTURE) target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + s.face;
    } else {
        name = NameOf(s.gpu);
    }
    if (!name) return;
    s.EnsureBits();
    gl_->glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
    // Reading has a frame buffer object of its own, so the targets attached for drawing and the
    // record of them stay valid. The texture is detached again afterwards, which leaves readFbo_
    // without a hold on it.
    gl_->glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, name, GLint(s.level));
    gl_->glReadPixels(0, 0, GLsizei(s.width), GLsizei(s.height), f.format, f.type, s.bits.data());
    gl_->glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, 0, 0);
    // The stored alpha of an X format is whatever the draws left there, so the copy in memory gets
    // ones. In these four-byte formats alpha is the last byte of each texel: bytes 3, 7, 11 and so
    // on.
    if (f.noAlpha && f.type == GL_UNSIGNED_BYTE)
        for (size_t i = 3; i < s.bits.size(); i += 4) s.bits[i] = 0xFF;
    s.gpuNewer = false;
    s.cpuDirty = false;
}

namespace slot {
// Slot numbers of the render state cache. Code that changes one of these states with direct GL
// calls must invalidate its slot, as the blits and DoClear do. Otherwise the next draw would take
// the old entry as still in force and leave the wrong state set.
enum {
    kDepthTest, kDepthFunc, kDepthMask, kBlend, kBlendFunc, kBlendEq, kBlendColor, kCull, kFill, kStencilTest,
    kStencilFront, kStencilBack, kStencilOpFront, kStencilOpBack, kStencilMask, kColorMask, kScissorTest, kScissor,
    kPolygonOffset, kViewport, kDepthRange, kPointSize, kProgram, kVertexSetup, kDepthClamp,
};
}

HRESULT GLDevice::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                              const RECT* destRect, D3DTEXTUREFILTERTYPE filter) {
    auto* s = static_cast<SurfaceImpl*>(source);
    auto* d = static_cast<SurfaceImpl*>(dest);
    // The blit handles colour from one render target to another. Other pairs, and calls for which
    // the context cannot be made current, go to the base class, as do surfaces without a texture
    // further down.
    if (!s || !d || !(s->usage & D3DUSAGE_RENDERTARGET) || !(d->usage & D3DUSAGE_RENDERTARGET) ||
        D3D9IsDepthFormat(s->format) || D3D9IsDepthFormat(d->format) || !ctx_->MakeCurrent())
        return DeviceCore::StretchRect(source, sourceRect, dest, destRect, filter);
    RECT sr = sourceRect ? *sourceRect : RECT{0, 0, LONG(s->width), LONG(s->height)};
    RECT dr = destRect ? *destRect : RECT{0, 0, LONG(d->width), LONG(d->height)};
    auto inside = [](const RECT& r, const SurfaceImpl& x) {
        return r.left >= 0 && r.top >= 0 && r.right <= LONG(x.width) && r.bottom <= LONG(x.height) &&
               r.left < r.right && r.top < r.bottom;
    };
    // Empty, reversed and overhanging rectangles are refused rather than clipped. On a 640 x 480
    // surface a right edge of 640 passes and 641 fails, since right and bottom are exclusive.
    if (!inside(sr, *s) || !inside(dr, *d)) return D3DERR_INVALIDCALL;
    // Either side may be the back buffer: as the source it must hold the presented frame, and as
    // the destination it must keep that frame outside the rectangle written.
    if (shownHolds_ && (s == backBuffer_.get() || d == backBuffer_.get())) ResolveBackBuffer();
    Attachment a = ColorAttachment(*s);
    Attachment b = ColorAttachment(*d);
    if (!a.name || !b.name) return DeviceCore::StretchRect(source, sourceRect, dest, destRect, filter);
    gl_->glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
    gl_->glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, a.target, a.name, a.level);
    gl_->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
    gl_->glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, b.target, b.name, b.level);
    boundColor_ = b;
    // A blit is clipped by the scissor test, so the test has to be off. Changing state behind the
    // cache takes two steps: invalidating the slots, and zeroing appliedSerial_, without which
    // DoDraw would see an unchanged serial and not call ApplyRenderState at all.
    gl_->glDisable(GL_SCISSOR_TEST);
    gl_->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    Invalidate(slot::kScissorTest);
    Invalidate(slot::kColorMask);
    appliedSerial_ = 0;
    // Both are stored top row first: no flip.
    gl_->glBlitFramebuffer(sr.left, sr.top, sr.right, sr.bottom, dr.left, dr.top, dr.right, dr.bottom,
                           GL_COLOR_BUFFER_BIT, filter >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    gl_->glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, a.target, 0, 0);
    d->gpuNewer = true;
    if (d->container) d->container->mipsWanted |= (d->container->usage & D3DUSAGE_AUTOGENMIPMAP) != 0;
    return D3D_OK;
}

// ---- state -----------------------------------------------------------------------------


static std::uint32_t Bits(float f) { return D3D9FloatState(f); }

void GLDevice::ApplyRenderState() {
    // Runs when the state serial has moved since the last draw or was zeroed. Cached then limits
    // the GL calls to the groups whose values differ, which is why each group passes everything
    // its call depends on; a value left out of the list would not trigger an update when it
    // changes.
    const DWORD* rs = state_.rs;
    const auto* color0 = static_cast<const SurfaceImpl*>(renderTargets_[0].get());
    SurfaceImpl* depth = static_cast<SurfaceImpl*>(depthStencil_.get());
    // Depth testing needs a depth surface as well as the state. Without one the test is switched
    // off explicitly.
    bool depthOn = rs[D3DRS_ZENABLE] != D3DZB_FALSE && depth;
    Cached(slot::kDepthTest, {depthOn, 0, 0, 0}, [&] {
        depthOn ? gl_->glEnable(GL_DEPTH_TEST) : gl_->glDisable(GL_DEPTH_TEST);
    });
    Cached(slot::kDepthFunc, {rs[D3DRS_ZFUNC], 0, 0, 0}, [&] { gl_->glDepthFunc(Compare(rs[D3DRS_ZFUNC])); });
    Cached(slot::kDepthMask, {rs[D3DRS_ZWRITEENABLE] != 0, 0, 0, 0},
           [&] { gl_->glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE); });
    const bool clamp = rs[D3DRS_DEPTHCLAMPENABLE] != FALSE;
    Cached(slot::kDepthClamp, {clamp, 0, 0, 0},
           [&] { clamp ? gl_->glEnable(GL_DEPTH_CLAMP) : gl_->glDisable(GL_DEPTH_CLAMP); });

    bool blend = rs[D3DRS_ALPHABLENDENABLE] != FALSE;
    // Blending that keeps the target as it is (zero times the source plus one
    // times the target) writes no colour at all: the rasteriser then neither
    // reads nor writes the colour buffer.
    const bool keepTarget = blend && D3D9BlendKeepsTarget(rs);
    // With ZERO as the source factor, ONE as the target's and addition, the result is the target
    // itself. Blending is turned off and the colour mask further down becomes 0, while depth and
    // stencil are still written as the states ask.
    if (keepTarget) blend = false;
    Cached(slot::kBlend, {blend, 0, 0, 0}, [&] { blend ? gl_->glEnable(GL_BLEND) : gl_->glDisable(GL_BLEND); });
    if (blend) {
        GLenum s, d, sa, da;
        BlendPair(rs[D3DRS_SRCBLEND], rs[D3DRS_DESTBLEND], s, d);
        DWORD opA = rs[D3DRS_BLENDOP];
        if (rs[D3DRS_SEPARATEALPHABLENDENABLE]) {
            BlendPair(rs[D3DRS_SRCBLENDALPHA], rs[D3DRS_DESTBLENDALPHA], sa, da);
            opA = rs[D3DRS_BLENDOPALPHA];
        } else {
            // Without separate alpha blending the colour factors and the operation apply to alpha
            // as well, so all four arguments below are set on both paths.
            sa = s;
            da = d;
        }
        GLFormat target;
        if (color0 && FormatOf(color0->format, target) && target.noAlpha) {
            s = WithoutTargetAlpha(s);
            d = WithoutTargetAlpha(d);
            sa = WithoutTargetAlpha(sa);
            da = WithoutTargetAlpha(da);
        }
        Cached(slot::kBlendFunc, {s, d, sa, da}, [&] { gl_->glBlendFuncSeparate(s, d, sa, da); });
        Cached(slot::kBlendEq, {rs[D3DRS_BLENDOP], opA, 0, 0},
               [&] { gl_->glBlendEquationSeparate(BlendOp(rs[D3DRS_BLENDOP]), BlendOp(opA)); });
        DWORD f = rs[D3DRS_BLENDFACTOR];
        Cached(slot::kBlendColor, {f, 0, 0, 0}, [&] {
            // The factor is packed as alpha, red, green, blue from the top byte down: 0xFF800000
            // becomes red 128 / 255, or about 0.502, with green and blue at 0 and alpha at 1.
            gl_->glBlendColor(((f >> 16) & 0xFF) / 255.0f, ((f >> 8) & 0xFF) / 255.0f, (f & 0xFF) / 255.0f,
                              (f >> 24) / 255.0f);
        });
    }

    // Direct3D's clockwise front faces are GL's counter-clockwise ones in our
    // top-row-first targets (glFrontFace stays GL_CCW).
    DWORD cull = rs[D3DRS_CULLMODE];
    Cached(slot::kCull, {cull, 0, 0, 0}, [&] {
        if (cull == D3DCULL_CW || cull == D3DCULL_CCW) {
            gl_->glEnable(GL_CULL_FACE);
            // The state names the winding to remove. Removing counter-clockwise faces leaves
            // Direct3D's front faces, so it maps to GL's back faces, and CW to the front ones.
            gl_->glCullFace(cull == D3DCULL_CCW ? GL_BACK : GL_FRONT);
        } else {
            gl_->glDisable(GL_CULL_FACE);
        }
    });
    DWORD fill = rs[D3DRS_FILLMODE];
    Cached(slot::kFill, {fill, 0, 0, 0}, [&] {
        gl_->glPolygonMode(GL_FRONT_AND_BACK,
                           fill == D3DFILL_WIREFRAME ? GL_LINE : fill == D3DFILL_POINT ? GL_POINT : GL_FILL);
    });

    bool stencil = rs[D3DRS_STENCILENABLE] && depth && D3D9StencilBits(depth->format) > 0;
    Cached(slot::kStencilTest, {stencil, 0, 0, 0},
           [&] { stencil ? gl_->glEnable(GL_STENCIL_TEST) : gl_->glDisable(GL_STENCIL_TEST); });
    // The details are sent only while the test is on. Changes made while it is off are not lost:
    // the cached values still differ from the states when the test comes on, and they go out then.
    if (stencil) {
        bool two = rs[D3DRS_TWOSIDEDSTENCILMODE] != FALSE;
        DWORD ref = rs[D3DRS_STENCILREF], mask = rs[D3DRS_STENCILMASK];
        // Two-sided mode gives counter-clockwise faces, GL's back faces here, a function and
        // operations of their own. Reference value and masks are shared by both sides. In
        // one-sided mode the back gets the front's settings.
        DWORD bf = two ? rs[D3DRS_CCW_STENCILFUNC] : rs[D3DRS_STENCILFUNC];
        Cached(slot::kStencilFront, {rs[D3DRS_STENCILFUNC], ref, mask, 0},
               [&] { gl_->glStencilFuncSeparate(GL_FRONT, Compare(rs[D3DRS_STENCILFUNC]), GLint(ref), mask); });
        Cached(slot::kStencilBack, {bf, ref, mask, 0},
               [&] { gl_->glStencilFuncSeparate(GL_BACK, Compare(bf), GLint(ref), mask); });
        Cached(slot::kStencilOpFront, {rs[D3DRS_STENCILFAIL], rs[D3DRS_STENCILZFAIL], rs[D3DRS_STENCILPASS], 0}, [&] {
            gl_->glStencilOpSeparate(GL_FRONT, StencilOp(rs[D3DRS_STENCILFAIL]), StencilOp(rs[D3DRS_STENCILZFAIL]),
                                     StencilOp(rs[D3DRS_STENCILPASS]));
        });
        DWORD f = two ? rs[D3DRS_CCW_STENCILFAIL] : rs[D3DRS_STENCILFAIL];
        DWORD z = two ? rs[D3DRS_CCW_STENCILZFAIL] : rs[D3DRS_STENCILZFAIL];
        DWORD p = two ? rs[D3DRS_CCW_STENCILPASS] : rs[D3DRS_STENCILPASS];
        Cached(slot::kStencilOpBack, {f, z, p, 0},
               [&] { gl_->glStencilOpSeparate(GL_BACK, StencilOp(f), StencilOp(z), StencilOp(p)); });
        Cached(slot::kStencilMask, {rs[D3DRS_STENCILWRITEMASK], 0, 0, 0},
               [&] { gl_->glStencilMask(rs[D3DRS_STENCILWRITEMASK]); });
    }
    DWORD cw = keepTarget ? 0 : rs[D3DRS_COLORWRITEENABLE];
    Cached(slot::kColorMask, {cw, 0, 0, 0}, [&] {
        // The bits are red 1, green 2, blue 4 and alpha 8, so a value of 7 writes the colours and
        // keeps the target's alpha.
        gl_->glColorMask(cw & 1 ? GL_TRUE : GL_FALSE, cw & 2 ? GL_TRUE : GL_FALSE, cw & 4 ? GL_TRUE : GL_FALSE,
                         cw & 8 ? GL_TRUE : GL_FALSE);
    });
    bool scissor = rs[D3DRS_SCISSORTESTENABLE] != FALSE;
    Cached(slot::kScissorTest, {scissor, 0, 0, 0},
           [&] { scissor ? gl_->glEnable(GL_SCISSOR_TEST) : gl_->glDisable(GL_SCISSOR_TEST); });
    if (scissor) {
        const RECT& r = state_.scissor;
        Cached(slot::kScissor, {DWORD(r.left), DWORD(r.top), DWORD(r.right), DWORD(r.bottom)}, [&] {
            // GL rejects a negative size and would keep the previous rectangle. A reversed one
            // becomes empty instead, so nothing is drawn. Top and bottom need no flip, because the
            // targets store the top row first.
            gl_->glScissor(r.left, r.top, std::max(0, r.right - r.left), std::max(0, r.bottom - r.top));
        });
    }
    DWORD bias = rs[D3DRS_DEPTHBIAS], slope = rs[D3DRS_SLOPESCALEDEPTHBIAS];
    Cached(slot::kPolygonOffset, {bias, slope, 0, 0}, [&] {
        if (bias || slope) {
            gl_->glEnable(GL_POLYGON_OFFSET_FILL);
            gl_->glEnable(GL_POLYGON_OFFSET_LINE);
            // Direct3D gives the bias as a depth from 0 to 1, GL as a number of the smallest depth
            // steps. The factor 1 << 24 is the number of steps in a 24-bit buffer: a bias of
            // 0.0001 becomes about 1678 units.
            gl_->glPolygonOffset(D3D9StateFloat(slope), D3D9StateFloat(bias) * float(1 << 24));
        } else {
            gl_->glDisable(GL_POLYGON_OFFSET_FILL);
            gl_->glDisable(GL_POLYGON_OFFSET_LINE);
        }
    });
    const D3DVIEWPORT9& vp = state_.viewport;
    Cached(slot::kViewport, {vp.X, vp.Y, vp.Width, vp.Height},
           [&] { gl_->glViewport(GLint(vp.X), GLint(vp.Y), GLsizei(vp.Width), GLsizei(vp.Height)); });
    // The cache compares whole numbers, so the floats go in as their bit patterns. Converting the
    // values would turn 0.25 and 0.75 both into 0 and miss the change.
    Cached(slot::kDepthRange, {Bits(vp.MinZ), Bits(vp.MaxZ), 0, 0}, [&] { gl_->glDepthRange(vp.MinZ, vp.MaxZ); });
    Cached(slot::kPointSize, {rs[D3DRS_POINTSIZE], 0, 0, 0},
           [&] { gl_->glPointSize(std::max(1.0f, D3D9StateFloat(rs[D3DRS_POINTSIZE]))); });
}

void GLDevice::BindTextures(bool fixedFunction, const FFKey* key) {
    drawSampledTarget_ = false;
    // key is read only on the fixed-function path, so program draws pass null. They look at every
    // stage the caps allow, because which samplers a program reads is not known here.
    UINT count = fixedFunction ? key->stageCount : caps_.MaxSimultaneousTextures;
    for (UINT i = 0; i < count; ++i) {
        TextureBase* t = D3D9TextureOf(state_.textures[i].get());
        // The fixed-function program does not sample this stage, so whatever is bound to its unit
        // can stay.
        if (fixedFunction && key->stages[i].texType == 0) continue;
        GLTextureObject* o = nullptr;
        if (t) {
            // Uploads before the binding is compared below. The upload may itself bind a texture
            // on the last unit, and the comparison then sees the updated record.
            EnsureTexture(*t);
            o = static_cast<GLTextureObject*>(t->gpu.get());
            // DoDraw uses this to decide when a held frame may go on the window, since sampling a
            // target can make the rasteriser wait.
            if (t->usage & D3DUSAGE_RENDERTARGET) drawSampledTarget_ = true;
        }
        if (!o) {
            // Programs sampling an empty stage read black, as Direct3D's shaders do.
            if (!fixedFunction && unitTextures_[i].second) {
                gl_->glActiveTexture(GL_TEXTURE0 + i);
                gl_->glBindTexture(unitTextures_[i].first, 0);
                unitTextures_[i] = {0, 0};
            }
            continue;
        }
        std::pair<unsigned, std::uint64_t> want{o->target, o->uid};
        if (unitTextures_[i] != want) {
            gl_->glActiveTexture(GL_TEXTURE0 + i);
            gl_->glBindTexture(o->target, o->name);
            unitTextures_[i] = want;
        }
        const DWORD* s = state_.samp[i];
        std::array<DWORD, D3D9_SAMPLERSTATE_COUNT + 1> cur;
        std::copy(s, s + D3D9_SAMPLERSTATE_COUNT, cur.begin());
        // The level count joins the sampler states in the cached key, because the minification
        // filter below depends on it. Two textures used with equal states but with 1 and 9 levels
        // need different filters on the same unit.
        cur[D3D9_SAMPLERSTATE_COUNT] = t->levelCount;
        if (cur == samplerCache_[i]) continue;
        samplerCache_[i] = cur;
        GLuint sm = samplers_[i];
        gl_->glSamplerParameteri(sm, GL_TEXTURE_WRAP_S, GLint(Address(s[D3DSAMP_ADDRESSU])));
        gl_->glSamplerParameteri(sm, GL_TEXTURE_WRAP_T, GLint(Address(s[D3DSAMP_ADDRESSV])));
        gl_->glSamplerParameteri(sm, GL_TEXTURE_WRAP_R, GLint(Address(s[D3DSAMP_ADDRESSW])));
        // Filters above LINEAR, such as ANISOTROPIC, count as linear here; the degree of
        // anisotropy is set separately further down.
        bool minLinear = s[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
        // A texture with a single level is sampled without mipmaps whatever the state says.
        DWORD mip = t->levelCount > 1 ? s[D3DSAMP_MIPFILTER] : D3DTEXF_NONE;
        GLenum minf = mip == D3DTEXF_NONE    ? (minLinear ? GL_LINEAR : GL_NEAREST)
                      : mip == D3DTEXF_POINT ? (minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST)
                                             : (minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR);
        gl_->glSamplerParameteri(sm, GL_TEXTURE_MIN_FILTER, GLint(minf));
        gl_->glSamplerParameteri(sm, GL_TEXTURE_MAG_FILTER,
                                 s[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
        DWORD b = s[D3DSAMP_BORDERCOLOR];
        float border[4] = {((b >> 16) & 0xFF) / 255.0f, ((b >> 8) & 0xFF) / 255.0f, (b & 0xFF) / 255.0f,
                           (b >> 24) / 255.0f};
        gl_->glSamplerParameterfv(sm, GL_TEXTURE_BORDER_COLOR, border);
        gl_->glSamplerParameterf(sm, GL_TEXTURE_LOD_BIAS, D3D9StateFloat(s[D3DSAMP_MIPMAPLODBIAS]));
        // Direct3D's MAXMIPLEVEL is the most detailed level allowed, which in GL is the smallest
        // level of detail: a value of 2 keeps levels 0 and 1 from being used.
        gl_->glSamplerParameterf(sm, GL_TEXTURE_MIN_LOD, float(s[D3DSAMP_MAXMIPLEVEL]));
        if (D3D9GLInfo().anisotropy)
            gl_->glSamplerParameterf(sm, GL_TEXTURE_MAX_ANISOTROPY,
                                     s[D3DSAMP_MINFILTER] == D3DTEXF_ANISOTROPIC
                                         ? std::clamp(float(s[D3DSAMP_MAXANISOTROPY]), 1.0f, D3D9GLInfo().maxAnisotropy)
                                         : 1.0f);
    }
}

void GLDevice::FreeUnusedPrograms() {
    if (!ctx_->MakeCurrent()) return;
    for (auto it = ffPrograms_.begin(); it != ffPrograms_.end();) {
        // Programs drawn with since the previous call carry the current period's number and stay;
        // the others go. The period then advances, so a program has to be used again before the
        // next call to survive it.
        if (it->second.usedIn == programPeriod_) {
            ++it;
            continue;
        }
        if (it->second.program) {
            if (ctx_->boundProgram == it->second.program) {
                gl_->glUseProgram(0);
                ctx_->boundProgram = 0;
            }
            gl_->glDeleteProgram(it->second.program);
        }
        // lastFF_ points into the map. It has to be cleared before the entry is erased, or the
        // next draw with an unchanged key would follow it to freed memory.
        if (lastFF_ == &it->second) lastFF_ = nullptr;
        it = ffPrograms_.erase(it);
        --stats_.programsHeld;
    }
    ++programPeriod_;
}

GLDevice::FFProgram& GLDevice::FFProgramFor(const FFKey& key) {
    auto it = ffPrograms_.find(key);
    if (it != ffPrograms_.end()) return it->second;
    std::string vs, fs, log;
    D3D9GenerateFF(key, vs, fs);
    FFProgram p;
    p.program = LinkProgram(gl_, vs, fs, log);
    if (!p.program) {
        // A failed program is stored as well, with name 0. The message is then printed once per
        // key for as long as the entry lives, and draws that need the key fail in DoDraw without
        // compiling again.
        std::fprintf(stderr, "d3d9: fixed-function program failed:\n%s\n%s\n%s\n", log.c_str(), vs.c_str(),
                     fs.c_str());
    } else {
        p.uniforms = gl_->glGetUniformLocation(p.program, "u_ff");
        // The link between sampler and unit is fixed, stage i on unit i, so it is set once here
        // and not at each draw. The glUniform calls need the program bound, and boundProgram must
        // follow.
        gl_->glUseProgram(p.program);
        ctx_->boundProgram = p.program;
        for (int i = 0; i < key.stageCount; ++i) {
            GLint loc = gl_->glGetUniformLocation(p.program, ("s_tex" + std::to_string(i)).c_str());
            if (loc >= 0) gl_->glUniform1i(loc, i);
        }
    }
    ++stats_.programsBuilt;
    ++stats_.programsHeld;
    return ffPrograms_.emplace(key, p).first->second;
}

void GLDevice::SetupVertices(const DrawCall& call, VertexDeclarationImpl& decl) {
    // One entry of six numbers per attribute: location, buffer name, element type, stride, offset
    // and buffer uid. The uid is there for the comparison below, since a deleted buffer's name can
    // return for another buffer while the rest of the entry is the same.
    std::vector<std::array<std::uintptr_t, 6>> setup;
    setup.reserve(decl.elements.size());
    for (auto& e : decl.elements) {
        INT loc = D3D9AttribLocation(e.Usage, e.UsageIndex);
        AttribFormat af = AttribOf(e.Type);
        // Elements with no attribute location or no GL type are left out, and the array for their
        // location is switched off further down if it was on.
        if (loc < 0 || !af.size) continue;
        GLuint buffer;
        std::uint64_t uid = 1;  // the streaming buffer's
        UINT stride, offset;
        if (call.userVertices) {
            // Vertices passed from user memory are a single stream, so elements of other streams
            // have no data.
            if (e.Stream != 0) continue;
            buffer = streamVbo_;
            stride = call.userStride;
            offset = e.Offset;
        } else {
            const StreamSlot& s = state_.streams[e.Stream];
            auto* vb = static_cast<VertexBufferImpl*>(s.buffer.get());
            // This runs even when the setup turns out to be unchanged, because it also uploads
            // what was written to the buffer since the last draw.
            buffer = EnsureBuffer(*vb, GL_ARRAY_BUFFER, &uid);
            stride = s.stride;
            // The stream's offset and the element's add up: a stream bound at byte 256 with an
            // element at 12 reads from 268.
            offset = s.offset + e.Offset;
        }
        setup.push_back({std::uintptr_t(loc), buffer, std::uintptr_t(e.Type), stride, offset, std::uintptr_t(uid)});
    }
    // The vertex array object still holds this very setup, so neither pointers nor enables need to
    // be sent.
    if (setup == vertexSetup_) return;
    unsigned enabled = 0;
    for (auto& a : setup) {
        AttribFormat af = AttribOf(BYTE(a[2]));
        // glVertexAttribPointer records the buffer that is bound to GL_ARRAY_BUFFER at that
        // moment, so each attribute binds its own first.
        gl_->glBindBuffer(GL_ARRAY_BUFFER, GLuint(a[1]));
        gl_->glVertexAttribPointer(GLuint(a[0]), af.size, af.type, af.normalized, GLsizei(a[3]),
                                   reinterpret_cast<const void*>(a[4]));
        enabled |= 1u << a[0];
    }
    for (unsigned i = 0; i < 16; ++i) {
        bool on = enabled & (1u << i), was = enabledAttribs_ & (1u << i);
        if (on && !was) gl_->glEnableVertexAttribArray(i);
        if (!on && was) {
            gl_->glDisableVertexAttribArray(i);
            // With its array off, an attribute reads a constant. The packed value has all bits
            // set, which normalises to (1, 1, 1, 1).
            if (i == 2) gl_->glVertexAttribP4ui(2, GL_UNSIGNED_INT_2_10_10_10_REV, GL_TRUE, 0xFFFFFFFFu);  // white
        }
    }
    enabledAttribs_ = enabled;
    vertexSetup_ = std::move(setup);
}

// ---- drawing ---------------------------------------------------------------------------------

HRESULT GLDevice::DoDraw(const DrawCall& call) {
    // Targets come first, because the depth surface and the colour format feed into the render
    // state, and because binding the back buffer can invalidate the state through
    // ResolveBackBuffer. The serial is compared only after that, so a reset made there is noticed.
    if (!BindTargets()) return D3DERR_INVALIDCALL;
    VertexDeclarationImpl* decl = CurrentDeclaration();
    auto* program = static_cast<GLProgram*>(state_.program.get());
    bool stateChanged = appliedSerial_ != serial_;
    if (stateChanged) ApplyRenderState();

    const D3DVIEWPORT9& vp = state_.viewport;
    // The size of one pixel as a fraction of the viewport, given to the programs: 1 / 800 for a
    // width of 800. An empty viewport counts as 1, which avoids dividing by zero.
    float px = 1.0f / float(std::max<DWORD>(vp.Width, 1)), py = 1.0f / float(std::max<DWORD>(vp.Height, 1));
    bool depthFix = !ctx_->hasClipControl;
    GLuint name;
    if (program) {
        BindTextures(false, nullptr);
        // The program with the alpha test only where the test can discard.
        const bool test = state_.rs[D3DRS_ALPHATESTENABLE] &&
                          !D3D9AlphaFuncPassesAll(state_.rs[D3DRS_ALPHAFUNC], state_.rs[D3DRS_ALPHAREF]);
        GLProgram::Variant* v = program->ForDraw(test);
        if (!v) return D3DERR_DRIVERINTERNALERROR;
        name = v->name;
        // Each variant remembers its own serial. Switching between the two within one state
        // therefore uploads to each once, and repeated draws with unchanged state upload nothing.
        if (v->uploadedSerial != serial_) {
            if (v->pixel >= 0) gl_->glUniform4f(v->pixel, px, py, depthFix ? 1.0f : 0.0f, 0.0f);
            if (v->alpha >= 0)
                gl_->glUniform4f(v->alpha, float(state_.rs[D3DRS_ALPHAFUNC]), float(state_.rs[D3DRS_ALPHAREF] & 0xFF), 0, 0);
            v->uploadedSerial = serial_;
        }
    } else {
        // Building the key costs more than a draw should pay, so it is rebuilt only when the
        // state, the declaration or the current program has changed. Even then the map is searched
        // only if the key itself differs.
        if (stateChanged || decl != lastKeyDecl_ || !lastFF_) {
            FFKey key = D3D9BuildFFKey(state_, *decl);
            if (!lastFF_ || !(key == lastKey_)) {
                lastFF_ = &FFProgramFor(key);
                lastKey_ = key;
            }
            lastKeyDecl_ = decl;
        }
        FFProgram& ff = *lastFF_;
        // Marks the program as used in this period, which keeps FreeUnusedPrograms from dropping
        // it at its next call.
        ff.usedIn = programPeriod_;
        if (!ff.program) return D3DERR_DRIVERINTERNALERROR;
        name = ff.program;
        BindTextures(true, &lastKey_);
        if (ctx_->boundProgram != name) {
            gl_->glUseProgram(name);
            ctx_->boundProgram = name;
        }
        if (ff.uploadedSerial != serial_) {
            D3D9FillFFUniforms(state_, lastKey_, uniforms_, px, py, depthFix);
            gl_->glUniform4fv(ff.uniforms, ffu::kCount, uniforms_);
            ff.uploadedSerial = serial_;
        }
    }
    // Set once program, textures and uniforms are in place. A draw that failed above leaves the
    // old value, so the next draw applies the state again.
    appliedSerial_ = serial_;

    // Vertex data from user memory goes through the streaming buffers.
    GLenum mode = PrimitiveMode(call.type);
    if (call.userVertices) {
        // Indices count from the start of the user's array, so an indexed draw uploads everything
        // up to the highest vertex: a minIndex of 10 with 4 vertices sends 14. The size is widened
        // before the multiplication so that a large draw does not overflow 32 bits.
        UINT vertices = call.indexed ? call.minIndex + call.numVertices : call.vertexCount;
        gl_->glBindBuffer(GL_ARRAY_BUFFER, streamVbo_);
        gl_->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices) * call.userStride, call.userVertices,
                          GL_STREAM_DRAW);
    }
    SetupVertices(call, *decl);
    // Asked just before the draw is issued, so that a finished pass lets the draws gathered so far
    // go to the rasteriser.
    if (passDone_) FlushFinishedPass();
    if (!call.indexed) {
        gl_->glDrawArrays(mode, GLint(call.startVertex), GLsizei(call.vertexCount));
    } else if (call.userIndices) {
        UINT isize = call.userIndexFormat == D3DFMT_INDEX32 ? 4 : 2;
        gl_->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, streamIbo_);
        // The cache must know that the streaming buffer took the index binding, or the next draw
        // with the previous index buffer would skip its bind and read these indices.
        boundIndexBuffer_ = 2;  // the streaming index buffer's uid
        gl_->glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(call.vertexCount) * isize, call.userIndices,
                          GL_STREAM_DRAW);
        gl_->glDrawElements(mode, GLsizei(call.vertexCount), isize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                            nullptr);
    } else {
        auto* ib = static_cast<IndexBufferImpl*>(state_.indices.get());
        std::uint64_t uid = 0;
        GLuint ibo = EnsureBuffer(*ib, GL_ELEMENT_ARRAY_BUFFER, &uid);
        if (uid != boundIndexBuffer_) {
            gl_->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
            boundIndexBuffer_ = uid;
        }
        // The start index becomes a byte offset into the bound buffer: index 30 is byte 60 with
        // 16-bit indices and byte 120 with 32-bit ones. The base vertex is added by GL to each
        // index fetched.
        UINT isize = ib->format == D3DFMT_INDEX32 ? 4 : 2;
        gl_->glDrawElementsBaseVertex(mode, GLsizei(call.vertexCount),
                                      isize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                                      reinterpret_cast<const void*>(std::uintptr_t(call.startIndex) * isize),
                                      call.baseVertex);
    }
    MarkTargetWritten();
    if (drawSampledTarget_) {
        // Remembered until the next Present, which uses it to choose when this frame is shown. A
        // frame still held may go out now, as this draw has already made the rasteriser wait, but
        // only if its fence has passed.
        sampledTarget_ = true;
        if (frameHeld_) ShowHeldFrameIfDone();
    }
    return D3D_OK;
}

HRESULT GLDevice::DoClear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
    // Direct3D clears the viewport (and the scissor rectangle when the test is on).
    const D3DVIEWPORT9& vp = state_.viewport;
    RECT area{LONG(vp.X), LONG(vp.Y), LONG(vp.X + vp.Width), LONG(vp.Y + vp.Height)};
    if (state_.rs[D3DRS_SCISSORTESTENABLE]) {
        const RECT& s = state_.scissor;
        // The area is the overlap of viewport and scissor. A viewport from 0 to 800 and a scissor
        // from 100 to 900 leave 100 to 800. Without an overlap the right edge ends up at or left
        // of the left edge, and clear below skips it.
        area = {std::max(area.left, s.left), std::max(area.top, s.top), std::min(area.right, s.right),
                std::min(area.bottom, s.bottom)};
    }
    // A clear of the whole back buffer needs none of the frame before.
    if (auto* bb = static_cast<SurfaceImpl*>(backBuffer_.get());
        shownHolds_ && bb && renderTargets_[0].get() == bb && (flags & D3DCLEAR_TARGET) && count == 0 &&
        area.left <= 0 && area.top <= 0 && area.right >= LONG(bb->width) && area.bottom >= LONG(bb->height))
        shownHolds_ = false;
    if (!BindTargets()) return D3DERR_INVALIDCALL;
    // glClear obeys the scissor rectangle and the write masks. The scissor limits it to the area,
    // and the masks are opened because a Direct3D clear ignores the write states. The draws' own
    // values return through the invalidated slots and the zeroed serial.
    gl_->glEnable(GL_SCISSOR_TEST);
    gl_->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl_->glDepthMask(GL_TRUE);
    gl_->glStencilMask(0xFFFFFFFF);
    Invalidate(slot::kScissorTest);
    Invalidate(slot::kScissor);
    Invalidate(slot::kColorMask);
    Invalidate(slot::kDepthMask);
    Invalidate(slot::kStencilMask);
    appliedSerial_ = 0;
    GLbitfield bits = 0;
    if (flags & D3DCLEAR_TARGET) {
        bits |= GL_COLOR_BUFFER_BIT;
        gl_->glClearColor(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f,
                          (color >> 24) / 255.0f);
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        bits |= GL_DEPTH_BUFFER_BIT;
        gl_->glClearDepth(z);
    }
    if (flags & D3DCLEAR_STENCIL) {
        bits |= GL_STENCIL_BUFFER_BIT;
        gl_->glClearStencil(GLint(stencil));
    }
    auto clear = [&](RECT r) {
        if (r.right <= r.left || r.bottom <= r.top) return;
        gl_->glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
        gl_->glClear(bits);
    };
    if (count == 0) {
        clear(area);
    } else {
        for (DWORD i = 0; i < count; ++i)
            clear({std::max(area.left, LONG(rects[i].x1)), std::max(area.top, LONG(rects[i].y1)),
                   std::min(area.right, LONG(rects[i].x2)), std::min(area.bottom, LONG(rects[i].y2))});
    }
    // A clear of depth or stencil alone leaves the colour surface as it was, so a copy in memory
    // stays valid.
    if (flags & D3DCLEAR_TARGET) MarkTargetWritten();
    return D3D_OK;
}

bool GLDevice::PresentRects(const RECT* sourceRect, const RECT* destRect, QSize ws, GLPresenter::Rect& from,
                            GLPresenter::Rect& to, bool& linear) {
    // Works out both rectangles for either way of presenting. False means that the back buffer has
    // no texture yet, and then there is nothing to show.
    auto* bb = static_cast<SurfaceImpl*>(backBuffer_.get());
    if (!bb || !NameOf(bb->gpu)) return false;
    RECT s = sourceRect ? *sourceRect : RECT{0, 0, LONG(bb->width), LONG(bb->height)};
    RECT d = destRect ? *destRect : RECT{0, 0, ws.width(), ws.height()};
    from = {int(s.left), int(s.top), int(s.right), int(s.bottom)};
    // Our rows are top first; the window's are bottom first.
    to = {int(d.left), ws.height() - int(d.top), int(d.right), ws.height() - int(d.bottom)};
    // Smoothing is wanted only when the sizes differ; at equal size each pixel is copied as it is.
    // For a window 600 high, the full destination above runs from y 600 down to 0, and the
    // reversed order makes the blit turn the picture over.
    linear = (s.right - s.left) != (d.right - d.left) || (s.bottom - s.top) != (d.bottom - d.top);
    return true;
}

void GLDevice::BlitBackBuffer(unsigned texture, const RECT* sourceRect, const RECT* destRect, QSize ws) {
    GLPresenter::Rect s{}, d{};
    bool linear = false;
    // Copies to whatever frame buffer the caller has bound for drawing, which CopyToWindowAndSwap
    // sets to the window's. Without a texture or a back buffer it does nothing.
    if (!texture || !PresentRects(sourceRect, destRect, ws, s, d, linear)) return;
    gl_->glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
    gl_->glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    gl_->glDisable(GL_SCISSOR_TEST);
    gl_->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    Invalidate(slot::kScissorTest);
    Invalidate(slot::kColorMask);
    appliedSerial_ = 0;
    gl_->glBlitFramebuffer(s.x0, s.y0, s.x1, s.y1, d.x0, d.y0, d.x1, d.y1, GL_COLOR_BUFFER_BIT,
                           linear ? GL_LINEAR : GL_NEAREST);
    gl_->glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
}

// The device's context presents: Present sets a fence and flushes, and the
// frame goes on the window later, on this thread, where the fence has passed
// and llvmpipe has nothing of the next frame to wait for (a swap waits for
// every batch of the context, a copy from a texture a batch draws into too):
// after the next frame's first draw into the back buffer (which waits for the
// fence) when the frame before drew nothing but the back buffer, else after
// the next frame's first draw that samples a render target (llvmpipe waits
// for every batch there itself); at the next Present at the latest, and
// after kHeldFrameMs without one.
void GLDevice::ShowHeldFrame() {
    // Cleared before anything can return, so a frame that cannot be shown is dropped and not tried
    // again. The timer stops too, since its only task is this frame.
    frameHeld_ = false;
    if (heldTimer_) heldTimer_->stop();
    QWindow* window = ctx_->Window();
    if (!window || !ctx_->WindowShown() || !ctx_->MakeCurrentOnWindow()) return;
    WaitForPresentFence();
    CopyToWindowAndSwap(NameOf(shownBack_), heldSource_ ? &*heldSource_ : nullptr,
                        heldDest_ ? &*heldDest_ : nullptr, window);
}

unsigned GLDevice::BackBufferTexture() const {
    return NameOf(static_cast<SurfaceImpl*>(backBuffer_.get())->gpu);
}

void GLDevice::CopyToWindowAndSwap(unsigned texture, const RECT* sourceRect, const RECT* destRect,
                                   QWindow* window) {
    // The window's frame buffer is asked of Qt and not assumed to be 0. After the swap the
    // device's own is bound again, because code such as StretchRect and BindTargets keeps its
    // record of attachments for that one.
    gl_->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, ctx_->Context()->defaultFramebufferObject());
    BlitBackBuffer(texture, sourceRect, destRect, window->size() * window->devicePixelRatio());
    ctx_->Context()->swapBuffers(window);
    gl_->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
}

void GLDevice::WaitForPresentFence() {
    // Starting from the timeout value makes the loop run at least once if there is a fence. Each
    // round waits up to one second, and a signal or a failed wait ends it. Without a fence it
    // returns at once.
    GLenum r = GL_TIMEOUT_EXPIRED;
    while (presentFence_ && r == GL_TIMEOUT_EXPIRED)
        r = gl_->glClientWaitSync(presentFence_, GL_SYNC_FLUSH_COMMANDS_BIT, 1'000'000'000);
}

void GLDevice::ShowHeldFrameIfDone() {
    // Looks at the fence without waiting. ShowFrame creates the fence before it sets frameHeld_,
    // and callers test that flag first, so there is a fence to ask.
    const GLenum r = gl_->glClientWaitSync(presentFence_, 0, 0);
    if (r == GL_ALREADY_SIGNALED || r == GL_CONDITION_SATISFIED) ShowHeldFrame();
}

void GLDevice::SwapBackBuffer() {
    auto* bb = static_cast<SurfaceImpl*>(backBuffer_.get());
    // The second texture is made at the first present that needs it, with the back buffer's size
    // and format. If the format cannot be used, shownHolds_ stays false, which tells ShowFrame to
    // present directly.
    if (!shownBack_) {
        GLFormat f;
        if (!FormatOf(bb->format, f) || f.compressed) return;
        auto o = std::make_unique<GLTextureObject>();
        o->ctx = ctx_;
        gl_->glGenTextures(1, &o->name);
        gl_->glActiveTexture(GL_TEXTURE0 + D3D9_MAX_SAMPLERS - 1);  // the unit uploads use
        gl_->glBindTexture(GL_TEXTURE_2D, o->name);
        unitTextures_[D3D9_MAX_SAMPLERS - 1] = {GL_TEXTURE_2D, o->uid};
        gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl_->glTexImage2D(GL_TEXTURE_2D, 0, GLint(f.internal), GLsizei(bb->width), GLsizei(bb->height), 0, f.format,
                          f.type, nullptr);
        shownBack_ = std::move(o);
    }
    // The textures trade places without a copy. The presented frame moves to shownBack_, and the
    // back buffer surface gets the other texture with older or undefined pixels. Their uids
    // differ, so the next BindTargets notices and attaches the new one.
    std::swap(bb->gpu, shownBack_);
    shownHolds_ = true;
}

void GLDevice::ResolveBackBuffer() {
    // Cleared first, as every way out counts as settled: with a texture missing on either side
    // there is nothing to copy. The copy makes the back buffer hold the presented frame again,
    // which later draws, reads and presents rely on.
    shownHolds_ = false;
    auto* bb = static_cast<SurfaceImpl*>(backBuffer_.get());
    const GLuint from = NameOf(shownBack_), to = bb ? NameOf(bb->gpu) : 0;
    if (!from || !to) return;
    const GLint w = GLint(bb->width), h = GLint(bb->height);
    gl_->glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
    gl_->glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, from, 0);
    gl_->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
    gl_->glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, to, 0);
    // fbo_ now has the back buffer's texture attached without its record being updated, so the
    // record is emptied.
    boundColor_ = {};  // attached again at the next bind
    gl_->glDisable(GL_SCISSOR_TEST);
    gl_->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    Invalidate(slot::kScissorTest);
    Invalidate(slot::kColorMask);
    appliedSerial_ = 0;
    gl_->glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl_->glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
}

bool GLDevice::StartPresenter(QWindow* window) {
    // Set whatever the outcome, so the choice is made once per device and a failure is not retried
    // at every frame.
    presenterTried_ = true;
    // Presenting from a thread of its own is asked for (REDUDE_PRESENT=thread).
    // Mesa's llvmpipe (22.3 here) checks every context's batches for a
    // texture's users while another thread changes them: a swap on the
    // presenter's context beside the device's draws crashed in scene 10 about
    // one run in six. The device's own context presents by default.
    const char* mode = std::getenv("REDUDE_PRESENT");
    if (!mode || std::strcmp(mode, "thread") != 0) {
        // REDUDE_PRESENT=sync swaps at each Present, which waits for the
        // frame; by default the frame goes on the window a moment later.
        showLate_ = !mode || std::strcmp(mode, "sync") != 0;
        return false;
    }
    // The window is the presenter's alone from now on.
    if (!ctx_->UseOffscreen(true)) return false;
    presenter_ = GLPresenter::Create(ctx_->Context(), window);
    if (!presenter_) {
        // Without a presenter the device's context has to reach the window itself again.
        ctx_->UseOffscreen(false);
        return false;
    }
    if (auto* w = dynamic_cast<GLWindow*>(window))
        w->SetSurfaceGoing(this, [this] {
            // Tested when the callback runs, because the presenter may have gone between
            // registering and the window losing its surface.
            if (presenter_) presenter_->Release();
        });
    return true;
}

HRESULT GLDevice::DoPresent(const RECT* sourceRect, const RECT* destRect, HWND window) {
    const HRESULT hr = ShowFrame(sourceRect, destRect, window);
    // A frame that uploaded textures (a scene's or a design's first one):
    // their memory copies went, and what the scene before left is done with.
    if (copiesDropped_ >= kReleaseAfterUploads) {
        copiesDropped_ = 0;
        ReleaseFreedMemory();
    }
    return hr;
}

// llvmpipe keeps a batch's memory (its binned commands, its references to
// textures and shader variants) until it takes that batch again for new
// work, and it takes the first idle one of its batches: those that only a
// busy moment needed (another scene's heavy frames) keep theirs for good.
// Each is taken once here, while the first holds the rasteriser with a clear
// of a larger target; then the heap's free pages go back to the system.
void GLDevice::ReleaseFreedMemory() {
    ++stats_.memoryReleases;
    if (ctx_->MakeCurrent()) {
        // The caller's draw frame buffer is saved here and bound again before the temporary ones
        // are deleted, so the device's attachments and its record of them stay as they were.
        GLint drawFbo = 0;
        gl_->glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFbo);
        GLuint fbos[2] = {}, buffers[2] = {};
        gl_->glGenFramebuffers(2, fbos);
        gl_->glGenRenderbuffers(2, buffers);
        const GLsizei sizes[2] = {1024, 1};
        for (int i = 0; i < 2; ++i) {
            gl_->glBindRenderbuffer(GL_RENDERBUFFER, buffers[i]);
            gl_->glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, sizes[i], sizes[i]);
            gl_->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbos[i]);
            gl_->glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[i]);
        }
        gl_->glDisable(GL_SCISSOR_TEST);
        gl_->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        Invalidate(slot::kScissorTest);
        Invalidate(slot::kColorMask);
        appliedSerial_ = 0;
        gl_->glFinish();  // every batch idle: they are taken in order
        gl_->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbos[0]);
        gl_->glClear(GL_COLOR_BUFFER_BIT);
        gl_->glFlush();
        gl_->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbos[1]);
        for (int i = 0; i < 8; ++i) {
            gl_->glClear(GL_COLOR_BUFFER_BIT);
            gl_->glFlush();
        }
        // The first batch again, so that it lets go of the larger target.
        gl_->glFinish();
        gl_->glClear(GL_COLOR_BUFFER_BIT);
        gl_->glFlush();
        gl_->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawFbo));
        gl_->glDeleteFramebuffers(2, fbos);
        gl_->glDeleteRenderbuffers(2, buffers);
    }
    // Runs even if the context could not be made current, since memory freed by the dropped copies
    // can be returned without GL.
    ReturnFreedMemory();
}

HRESULT GLDevice::ShowFrame(const RECT* sourceRect, const RECT* destRect, HWND) {
    QWindow* window = ctx_->Window();
    if (!window || !ctx_->WindowShown()) {
        // Nothing waits for a frame that is not shown: without the wait the
        // rasteriser's batches of such frames (the start's fades behind the
        // splash) piled up, each with memory of its own kept from then on.
        if (ctx_->MakeCurrent()) gl_->glFinish();
        frameHeld_ = false;
        return D3D_OK;
    }
    if (!presenterTried_) StartPresenter(window);
    QSize ws = window->size() * window->devicePixelRatio();
    if (showLate_) {
        if (!ctx_->MakeCurrent()) return D3D_OK;
        // Still set if nothing touched the back buffer since the last present. The same frame is
        // then presented again, and it has to be in the back buffer before the textures trade
        // places below.
        if (shownHolds_) ResolveBackBuffer();
        // One frame held at most: the one before goes on the window now if
        // nothing showed it yet.
        if (frameHeld_) ShowHeldFrame();
        // The new fence stands behind all of this frame's draws, and the flush hands both to the
        // driver. Without the flush a later poll with a timeout of zero might not see the fence
        // pass.
        if (presentFence_) gl_->glDeleteSync(presentFence_);
        presentFence_ = gl_->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        gl_->glFlush();
        SwapBackBuffer();
        if (!shownHolds_) {  // no second texture: shown now
            if (!ctx_->MakeCurrentOnWindow()) return D3D_OK;
            CopyToWindowAndSwap(BackBufferTexture(), sourceRect, destRect, window);
            return D3D_OK;
        }
        // Copied by value, since the frame is shown after this call has returned and the caller's
        // rectangles may be gone by then.
        heldSource_ = sourceRect ? std::optional<RECT>(*sourceRect) : std::nullopt;
        heldDest_ = destRect ? std::optional<RECT>(*destRect) : std::nullopt;
        frameHeld_ = true;
        presentedPending_ = true;
        // What this frame did decides when it is shown: if it sampled a render target, BindTargets
        // leaves it to a draw of the next frame that does so too. The flag is reset so that the
        // next frame is judged by itself.
        showAfterTargetSample_ = sampledTarget_;
        sampledTarget_ = false;
        if (!heldTimer_) {
            heldTimer_ = std::make_unique<QTimer>();
            heldTimer_->setSingleShot(true);
            heldTimer_->callOnTimeout([this] {
                // The timer fires from the event loop, where another context may be current, and
                // the frame may have been shown in the meantime.
                if (frameHeld_ && ctx_->MakeCurrent()) ShowHeldFrame();
            });
        }
        // Starting a running timer restarts it, so the delay counts from the latest present.
        heldTimer_->start(kHeldFrameMs);
        return D3D_OK;
    }
    if (!presenter_) {
        if (!ctx_->MakeCurrentOnWindow()) return D3D_OK;
        CopyToWindowAndSwap(BackBufferTexture(), sourceRect, destRect, window);
        return D3D_OK;
    }
    if (!ctx_->MakeCurrent()) return D3D_OK;
    // Presenting the frame on the window again.
    if (shownHolds_) ResolveBackBuffer();
    // One frame in flight: the presenter reads the back buffer's texture,
    // and the next frame is drawn into the other one; that one is free once
    // the frame before is on the window. Copying the back buffer here instead
    // would wait for the frame to be drawn (llvmpipe waits for every batch it
    // holds before it reads a texture that one of them draws into).
    presenter_->Wait();
    // The presenter was handed this fence with the frame before, so it is deleted only after the
    // wait above. It is set to null because the next step can return early, and the pointer must
    // not outlive the object.
    if (presentFence_) gl_->glDeleteSync(presentFence_);
    presentFence_ = nullptr;
    GLPresenter::Rect from{}, to{};
    bool linear = false;
    if (!PresentRects(sourceRect, destRect, ws, from, to, linear)) return D3D_OK;
    // The order matters: the fence follows the frame's draws, the flush sends it on its way, and
    // the presenter gets the texture's name before SwapBackBuffer puts another texture in the back
    // buffer's place.
    presentFence_ = gl_->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    gl_->glFlush();
    presenter_->Show(BackBufferTexture(), from, to, linear, presentFence_);
    SwapBackBuffer();
    presentedPending_ = true;
    return D3D_OK;
}
