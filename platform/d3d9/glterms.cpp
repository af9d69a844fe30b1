/*
 * Runs a vertex stage on a single point with rasterisation off and hands its vec4 outputs back as
 * floats. The factory makes the context current, builds the object and calls Link, which splits
 * the outputs into parts that each become a GL program, all sharing one capture buffer and one
 * vertex array. Uniform writes go through a table of locations to the parts that have the uniform,
 * and Evaluate then runs the parts in link order and lays their results end to end. The context's
 * boundProgram mirrors glUseProgram, so code that binds or deletes a program here must keep it in
 * step.
 */
#include "platform/d3d9/glterms.h"

#include <algorithm>
#include <map>

namespace {

// Owns the linked programs, the capture buffer and the vertex array; the shared context is held so
// that it is still there when the destructor deletes them.
class GLTermsProgram final : public ProgramImpl {
public:
    GLTermsProgram(std::shared_ptr<DeviceLink> link, std::shared_ptr<GLContext> ctx, std::string vs)
        : ProgramImpl(std::move(link), std::move(vs), ""), ctx_(std::move(ctx)) {}
    // GL names mean something only in their own context, so if it cannot be made current nothing
    // is deleted. After a failed Link the parts linked so far are in parts_ and buffer_ and vao_
    // may still be 0, which the checks below allow for.
    ~GLTermsProgram() override {
        if (!ctx_->MakeCurrent()) return;
        auto* gl = ctx_->gl;
        for (const Part& p : parts_) {
            // GL keeps a deleted program alive while it is in use and may hand its name out again
            // later. A stale boundProgram could then match the new program and make Use skip a
            // bind it needs.
            if (ctx_->boundProgram == p.name) {
                gl->glUseProgram(0);
                ctx_->boundProgram = 0;
            }
            gl->glDeleteProgram(p.name);
        }
        if (buffer_) gl->glDeleteBuffers(1, &buffer_);
        if (vao_) gl->glDeleteVertexArrays(1, &vao_);
    }

    // Links the stage once for each run of outputs that one buffer can
    // catch interleaved (llvmpipe: 16 vec4), in the order named.
    bool Link(const std::vector<std::string>& outputs, std::string& log) {
        auto* gl = ctx_->gl;
        GLint components = 0;
        gl->glGetIntegerv(GL_MAX_TRANSFORM_FEEDBACK_INTERLEAVED_COMPONENTS, &components);
        // Four components make one vec4: a limit of 64 gives runs of 16, so 20 outputs become
        // parts of 16 and 4, with 64 and 16 floats. The minimum of 1 keeps the loop below
        // advancing if the query reports less than 4.
        const std::size_t run = std::max<std::size_t>(std::size_t(components) / 4, 1);
        for (std::size_t first = 0; first < outputs.size(); first += run) {
            const std::size_t n = std::min(run, outputs.size() - first);
            Part part;
            part.floats = UINT(n) * 4;
            if (!LinkPart(std::vector<std::string>(outputs.begin() + std::ptrdiff_t(first),
                                                   outputs.begin() + std::ptrdiff_t(first + n)),
                          part, log))
                return false;
            parts_.push_back(part);
        }
        floats_ = UINT(outputs.size()) * 4;
        gl->glGenBuffers(1, &buffer_);
        gl->glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, buffer_);
        // Sized for the largest part, 16 bytes for each vec4, so 256 bytes for a run of 16. One
        // buffer is enough because Evaluate reads a part back before the next one overwrites it.
        gl->glBufferData(GL_TRANSFORM_FEEDBACK_BUFFER, GLsizeiptr(run * 16), nullptr, GL_DYNAMIC_READ);
        gl->glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, 0);
        // Has no attributes set up, since the stage is fed by uniforms alone; a core profile still
        // wants a vertex array bound for a draw.
        gl->glGenVertexArrays(1, &vao_);
        return true;
    }

    // An index of ours: the parts' locations differ, as each keeps what its
    // outputs need.
    INT GetUniformLocation(const char* n) override {
        if (!n || !ctx_->MakeCurrent()) return -1;
        // Only names that were found are remembered. The index is a row of locations_ with one
        // entry for each part, -1 where the part lacks the uniform: at location 3 in the first of
        // two parts and absent from the second, the row is {3, -1}.
        auto it = indices_.find(n);
        if (it != indices_.end()) return it->second;
        std::vector<GLint> at;
        bool any = false;
        for (const Part& p : parts_) {
            at.push_back(ctx_->gl->glGetUniformLocation(p.name, n));
            any |= at.back() >= 0;
        }
        if (!any) return -1;
        locations_.push_back(std::move(at));
        return indices_[n] = INT(locations_.size() - 1);
    }
    HRESULT SetFloats(INT loc, const float* v, UINT components, UINT count) override {
        // The base class sees the values first and its failure is returned before GL is touched.
        // An index outside the table, such as the -1 of an unknown name, returns the base's result
        // and sets nothing.
        HRESULT hr = ProgramImpl::SetFloats(loc, v, components, count);
        if (FAILED(hr) || loc < 0 || std::size_t(loc) >= locations_.size()) return hr;
        EachPart(loc, [&](GLint at) { SetUniformValues(ctx_->gl, at, false, components, count, v); });
        return D3D_OK;
    }
    HRESULT SetInts(INT loc, const INT* v, UINT components, UINT count) override {
        HRESULT hr = ProgramImpl::SetInts(loc, v, components, count);
        if (FAILED(hr) || loc < 0 || std::size_t(loc) >= locations_.size()) return hr;
        EachPart(loc, [&](GLint at) { SetUniformValues(ctx_->gl, at, true, components, count, v); });
        return D3D_OK;
    }
    HRESULT SetMatrices(INT loc, const D3DMATRIX* m, UINT count) override {
        if (!m) return D3DERR_INVALIDCALL;
        // Each matrix is passed as 16 consecutive floats, and an array of them as one contiguous
        // run.
        return SetFloats(loc, &m[0].m[0][0], 16, count);
    }

    // One point through each part with nothing rasterised. The draw module
    // writes the caught outputs on this thread, and nothing of a frame
    // being drawn reads the buffer, so reading it back waits for no draw.
    bool Evaluate(float* out, UINT floatCount) override {
        // The caller must ask for exactly four floats per linked output; a shorter or longer
        // buffer is refused, not filled in part.
        if (!out || floatCount != floats_ || parts_.empty() || !ctx_->MakeCurrent()) return false;
        auto* gl = ctx_->gl;
        // The caller's vertex array is put back at the end. The program is not, as boundProgram
        // records the one left in use.
        GLint vao = 0;
        gl->glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
        gl->glBindVertexArray(vao_);
        gl->glEnable(GL_RASTERIZER_DISCARD);
        // Binding the indexed point also binds the general transform feedback target, which is the
        // one glGetBufferSubData reads from below.
        gl->glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, buffer_);
        for (const Part& p : parts_) {
            Use(p.name);
            gl->glBeginTransformFeedback(GL_POINTS);
            gl->glDrawArrays(GL_POINTS, 0, 1);
            gl->glEndTransformFeedback();
            // Read only after the feedback has ended and before the next part starts at offset 0
            // again; out then moves on, so the floats follow the order of the names given to Link.
            gl->glGetBufferSubData(GL_TRANSFORM_FEEDBACK_BUFFER, 0, GLsizeiptr(p.floats * 4), out);
            out += p.floats;
        }
        gl->glDisable(GL_RASTERIZER_DISCARD);
        gl->glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
        gl->glBindVertexArray(GLuint(vao));
        return true;
    }

private:
    struct Part {
        GLuint name = 0;
        UINT floats = 0;
    };

    // Captured outputs are fixed when a program is linked, so each part compiles the same source
    // and links it with its own list. On failure the program is deleted here, since the caller has
    // not yet stored the part.
    bool LinkPart(const std::vector<std::string>& outputs, Part& part, std::string& log) {
        auto* gl = ctx_->gl;
        const GLuint s = CompileShader(gl, GL_VERTEX_SHADER, vertexSource, log);
        if (!s) return false;
        part.name = gl->glCreateProgram();
        gl->glAttachShader(part.name, s);
        // These pointers borrow from the strings in outputs, which outlive the call that reads
        // them.
        std::vector<const char*> names;
        for (const std::string& o : outputs) names.push_back(o.c_str());
        gl->glTransformFeedbackVaryings(part.name, GLsizei(names.size()), names.data(), GL_INTERLEAVED_ATTRIBS);
        gl->glLinkProgram(part.name);
        // Only marks the shader for deletion: it stays while attached and goes with the program.
        gl->glDeleteShader(s);
        GLint ok = 0;
        gl->glGetProgramiv(part.name, GL_LINK_STATUS, &ok);
        if (ok) {
            for (GLuint i = 0; i < GLuint(outputs.size()); ++i) {
                GLsizei size = 0;
                GLenum type = 0;
                char buf[256];
                gl->glGetTransformFeedbackVarying(part.name, i, sizeof buf, nullptr, &size, &type, buf);
                // Readback counts four floats for each output, so a float, a vec3 or an array of
                // vec4 would shift those after it. The loop goes on after a mismatch so that the
                // log names each bad output.
                if (type == GL_FLOAT_VEC4 && size == 1) continue;
                log += "terms output '" + outputs[i] + "' is not a vec4\n";
                ok = 0;
            }
        } else {
            char buf[4096];
            GLsizei n = 0;
            gl->glGetProgramInfoLog(part.name, sizeof buf, &n, buf);
            log.append(buf, size_t(n));
        }
        if (!ok) {
            gl->glDeleteProgram(part.name);
            return false;
        }
        return true;
    }
    // Makes the context current before trusting boundProgram, and skips the GL call when the
    // program is already in use.
    bool Use(GLuint name) {
        if (!ctx_->MakeCurrent()) return false;
        if (ctx_->boundProgram != name) {
            ctx_->gl->glUseProgram(name);
            ctx_->boundProgram = name;
        }
        return true;
    }
    // set(location) with each part that has the uniform, that part in use.
    template <class F> void EachPart(INT loc, F set) {
        // loc must already be checked against locations_, as SetFloats and SetInts do. A uniform
        // belongs to one program, so each part that has it needs its own write.
        for (std::size_t p = 0; p < parts_.size(); ++p) {
            const GLint at = locations_[std::size_t(loc)][p];
            if (at >= 0 && Use(parts_[p].name)) set(at);
        }
    }

    std::shared_ptr<GLContext> ctx_;
    std::vector<Part> parts_;
    std::map<std::string, INT> indices_;
    std::vector<std::vector<GLint>> locations_;  // by index, by part
    GLuint buffer_ = 0, vao_ = 0;
    UINT floats_ = 0;
};

}  // namespace

ProgramImpl* D3D9MakeGLTermsProgram(std::shared_ptr<DeviceLink> link, std::shared_ptr<GLContext> ctx,
                                    const char* vs, const std::vector<std::string>& outputs, std::string* errors) {
    // Link issues GL calls without making the context current itself, so that is done here; if it
    // fails, *errors is left as it was.
    if (!ctx->MakeCurrent()) return nullptr;
    auto* p = new GLTermsProgram(std::move(link), ctx, vs);
    std::string log;
    if (!p->Link(outputs, log)) {
        if (errors) *errors = log;
        // Dropping the reference runs the destructor, which deletes the parts linked before the
        // failing one.
        p->Release();
        return nullptr;
    }
    return p;
}
