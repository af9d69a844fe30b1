// An effect that answers every parameter name with a handle of its own
// (structure members "material.ambient", elements "lights[2].dir" of the
// five-element array "lights") and records every Set call with the handle's
// name and the value.
#pragma once

#include "platform/d3dx/d3dx9effect.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

// Stands in for a real D3DX effect and logs what is set on it. A handle is a pointer to the text
// of the parameter's full name, so a setter can read the name straight back from the handle it
// gets. Each setter builds a Call with Make, fills in the value and hands it to Record, which
// appends it to the public log. On, Names and Last read that log afterwards. Handles stay valid as
// long as the effect lives.
class TRecordingEffect : public ComObject<ID3DXEffect> {
public:
    struct Call {
        std::string name;
        // SetInt records 'i' and SetFloatArray 'a' as well. SetValue and SetVector share 'v', but
        // only SetValue fills in bytes.
        char kind = 0;  // 'f' float, 'b' bool, 'v' value, 'm' matrix, 't' texture
        std::vector<float> floats;
        UINT bytes = 0;
        // Just the pointer as passed, with no reference taken, so keep the texture alive if a test
        // does more than compare it.
        IDirect3DBaseTexture9* texture = nullptr;
    };

    // The calls on one parameter, in order.
    std::vector<Call> On(const std::string& name) const {
        std::vector<Call> out;
        // The full name must match: "lights" does not find "lights[2].dir".
        for (const Call& c : calls)
            if (c.name == name) out.push_back(c);
        return out;
    }
    // The names set, in order.
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const Call& c : calls) out.push_back(c.name);
        return out;
    }
    // The last value set on a parameter (empty when never set).
    std::vector<float> Last(const std::string& name) const {
        std::vector<Call> on = On(name);
        // Also empty when the last call was SetTexture, whose value is in texture instead of
        // floats.
        return on.empty() ? std::vector<float>{} : on.back().floats;
    }

    std::vector<Call> calls;

    D3DXHANDLE GetParameterByName(D3DXHANDLE parent, const char* name) override {
        if (!name) return nullptr;
        // The parent handle is itself a full name, so lookups nest: parent "lights[2]" and name
        // "dir" give "lights[2].dir". A misspelt name gets a handle too and shows up only in the
        // log.
        return Intern(parent ? std::string(parent) + "." + name : std::string(name));
    }
    D3DXHANDLE GetParameterElement(D3DXHANDLE parameter, UINT index) override {
        // Compares the text, not the pointer. Indices 0 to 4 are answered; 5 and above give null.
        if (!parameter || std::string(parameter) != "lights" || index >= 5) return nullptr;
        return Intern("lights[" + std::to_string(index) + "]");
    }
    HRESULT SetValue(D3DXHANDLE p, const void* data, UINT bytes) override {
        Call c = Make(p, 'v');
        c.bytes = bytes;
        // Only whole floats are copied: 18 bytes give 4 floats, while bytes still says 18. Integer
        // members of a struct appear as their raw bits read as floats.
        c.floats.resize(bytes / 4);
        std::memcpy(c.floats.data(), data, c.floats.size() * 4);
        return Record(c);
    }
    HRESULT SetBool(D3DXHANDLE p, BOOL v) override {
        Call c = Make(p, 'b');
        c.floats = {float(v)};
        return Record(c);
    }
    HRESULT SetFloat(D3DXHANDLE p, float v) override {
        Call c = Make(p, 'f');
        c.floats = {v};
        return Record(c);
    }
    HRESULT SetMatrix(D3DXHANDLE p, const D3DXMATRIX* m) override {
        Call c = Make(p, 'm');
        // Sixteen floats row by row, so element [r][c] lands at r * 4 + c; _42 is at index 13.
        c.floats.assign(&m->m[0][0], &m->m[0][0] + 16);
        return Record(c);
    }
    HRESULT SetTexture(D3DXHANDLE p, IDirect3DBaseTexture9* t) override {
        Call c = Make(p, 't');
        c.texture = t;
        return Record(c);
    }
    HRESULT SetInt(D3DXHANDLE p, INT v) override {
        Call c = Make(p, 'i');
        c.floats = {float(v)};
        return Record(c);
    }
    HRESULT SetFloatArray(D3DXHANDLE p, const float* v, UINT n) override {
        Call c = Make(p, 'a');
        c.floats.assign(v, v + n);
        return Record(c);
    }
    HRESULT SetVector(D3DXHANDLE p, const D3DXVECTOR4* v) override {
        Call c = Make(p, 'v');
        c.floats = {v->x, v->y, v->z, v->w};
        return Record(c);
    }

    // Nothing else is asked of it.
    HRESULT GetDesc(D3DXEFFECT_DESC*) override { return E_NOTIMPL; }
    HRESULT GetParameterDesc(D3DXHANDLE, D3DXPARAMETER_DESC*) override { return E_NOTIMPL; }
    HRESULT GetTechniqueDesc(D3DXHANDLE, D3DXTECHNIQUE_DESC*) override { return E_NOTIMPL; }
    HRESULT GetPassDesc(D3DXHANDLE, D3DXPASS_DESC*) override { return E_NOTIMPL; }
    D3DXHANDLE GetParameter(D3DXHANDLE, UINT) override { return nullptr; }
    D3DXHANDLE GetTechnique(UINT) override { return nullptr; }
    D3DXHANDLE GetTechniqueByName(const char*) override { return nullptr; }
    D3DXHANDLE GetPass(D3DXHANDLE, UINT) override { return nullptr; }
    D3DXHANDLE GetPassByName(D3DXHANDLE, const char*) override { return nullptr; }
    HRESULT GetValue(D3DXHANDLE, void*, UINT) override { return E_NOTIMPL; }
    HRESULT GetBool(D3DXHANDLE, BOOL*) override { return E_NOTIMPL; }
    HRESULT GetInt(D3DXHANDLE, INT*) override { return E_NOTIMPL; }
    HRESULT GetFloat(D3DXHANDLE, float*) override { return E_NOTIMPL; }
    HRESULT GetVector(D3DXHANDLE, D3DXVECTOR4*) override { return E_NOTIMPL; }
    HRESULT GetMatrix(D3DXHANDLE, D3DXMATRIX*) override { return E_NOTIMPL; }
    HRESULT GetTexture(D3DXHANDLE, IDirect3DBaseTexture9**) override { return E_NOTIMPL; }
    HRESULT SetTechnique(D3DXHANDLE) override { return E_NOTIMPL; }
    D3DXHANDLE GetCurrentTechnique() override { return nullptr; }
    HRESULT ValidateTechnique(D3DXHANDLE) override { return E_NOTIMPL; }
    HRESULT FindNextValidTechnique(D3DXHANDLE, D3DXHANDLE*) override { return E_NOTIMPL; }
    HRESULT Begin(UINT*, DWORD) override { return E_NOTIMPL; }
    HRESULT BeginPass(UINT) override { return E_NOTIMPL; }
    // Succeeds without being recorded, so a commit leaves no trace in calls.
    HRESULT CommitChanges() override { return S_OK; }
    HRESULT EndPass() override { return E_NOTIMPL; }
    HRESULT End() override { return E_NOTIMPL; }
    HRESULT GetDevice(IDirect3DDevice9**) override { return E_NOTIMPL; }
    HRESULT OnLostDevice() override { return S_OK; }
    HRESULT OnResetDevice() override { return S_OK; }

private:
    // Inserting a name twice returns the element already there, so equal names share one handle.
    // Set elements do not move when others are added, which keeps earlier c_str pointers valid; a
    // vector of strings could not promise that.
    D3DXHANDLE Intern(const std::string& name) { return names_.insert(name).first->c_str(); }
    Call Make(D3DXHANDLE p, char kind) const {
        Call c;
        c.name = p ? p : "";
        c.kind = kind;
        return c;
    }
    HRESULT Record(const Call& c) {
        // Logged before the check, so a Set on a null handle fails but still appears in calls,
        // under an empty name.
        calls.push_back(c);
        return c.name.empty() ? D3DERR_INVALIDCALL : S_OK;
    }

    // Owns the text behind the handles; erasing an entry would leave its handle dangling.
    std::set<std::string> names_;
};
