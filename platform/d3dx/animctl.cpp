/*
 * Holds keyframed animation sets, samples them at a given time and blends them into frame matrices
 * or separate scale, rotation and translation outputs. Both set classes wrap one SetData, which
 * finds the period, wraps positions and interpolates keys; the compressed class gets its keys by
 * unpacking a block of the kind Compress packs. A Controller moves the position of its enabled
 * tracks, reports callback keys passed on the way, then matches sets to outputs by animation name
 * and writes the weighted result. Positions and periods are in seconds and key times in ticks,
 * with the set's tick rate converting between them.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/d3dx/d3dx9animctl.h"
#include "platform/d3dx/meshimpl.h"
#include "platform/d3dx/xfilemodel.h"

namespace {

// Keys of one animated frame. Each list is expected in ascending time order, because Sample
// searches it by halves and Period takes the last key as the latest.
struct Animation {
    std::string name;
    std::vector<D3DXKEY_VECTOR3> scale, translation;
    std::vector<D3DXKEY_QUATERNION> rotation;
};

// Interpolates along the shorter arc between two rotations and returns a unit quaternion. For
// perpendicular inputs (dot 0) and t = 0.5 the angle is 90 degrees and both weights are about
// 0.707.
D3DXQUATERNION Slerp(D3DXQUATERNION a, D3DXQUATERNION b, float t) {
    float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // q and -q are the same rotation; flipping one when the dot product is negative avoids turning
    // the long way round.
    if (dot < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        dot = -dot;
    }
    float wa = 1 - t, wb = t;
    // For nearly equal rotations the sine gets close to 0 and the division would be unstable. The
    // linear weights set above are then close enough, and the result is normalized below anyway.
    if (dot < 0.9995f) {
        float angle = std::acos(std::min(dot, 1.0f));
        float s = std::sin(angle);
        wa = std::sin((1 - t) * angle) / s;
        wb = std::sin(t * angle) / s;
    }
    D3DXQUATERNION q{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
    float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (len > 0) q = {q.x / len, q.y / len, q.z / len, q.w / len};
    return q;
}

// The value of a key list at a time in ticks: held before the first and
// after the last key, interpolated between.
template <class K, class V, class Mix>
V Sample(const std::vector<K>& keys, float t, V none, Mix mix) {
    // An absent list gives the neutral value passed in: scale 1, no rotation, or no translation.
    if (keys.empty()) return none;
    if (t <= keys.front().Time) return keys.front().Value;
    if (t >= keys.back().Time) return keys.back().Value;
    // t lies strictly between the first and last key here, so the search finds an element that is
    // neither begin() nor past the end, and it - 1 is valid. With keys at ticks 0 and 10 and t =
    // 4, a is the first key, b the second and the fraction is 0.4.
    auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float x, const K& k) { return x < k.Time; });
    const K& b = *it;
    const K& a = *(it - 1);
    float span = b.Time - a.Time;
    return mix(a.Value, b.Value, span > 0 ? (t - a.Time) / span : 0.0f);
}

// What keyframed and compressed sets share.
struct SetData {
    std::string name;
    double ticks = 4800;
    D3DXPLAYBACK_TYPE playback = D3DXPLAY_LOOP;
    std::vector<Animation> animations;
    std::vector<D3DXKEY_CALLBACK> callbacks;

    // Length in seconds, set by the latest key of any list or callback. It is computed anew on
    // each call, so registering or removing an animation can change it. Without keys it is 0.
    double Period() const {
        float last = 0;
        for (const auto& a : animations) {
            if (!a.scale.empty()) last = std::max(last, a.scale.back().Time);
            if (!a.rotation.empty()) last = std::max(last, a.rotation.back().Time);
            if (!a.translation.empty()) last = std::max(last, a.translation.back().Time);
        }
        for (const auto& c : callbacks) last = std::max(last, c.Time);
        return ticks > 0 ? double(last) / ticks : 0;
    }
    // Maps an unbounded track position into the period, according to the playback type. A set of
    // zero length always maps to 0, which also keeps fmod from getting a zero divisor.
    double Periodic(double pos) const {
        double p = Period();
        if (p <= 0) return 0;
        switch (playback) {
        case D3DXPLAY_ONCE: return std::clamp(pos, 0.0, p);
        case D3DXPLAY_PINGPONG: {
            // Forward and back make one cycle of 2 * p. With p = 2, position 3 is on the way back
            // and gives 4 - 3 = 1, while position 5 wraps to 1 going forward.
            double m = std::fmod(std::fabs(pos), 2 * p);
            return m > p ? 2 * p - m : m;
        }
        default: {
            // fmod keeps the sign of its first argument, so negative positions are shifted up:
            // with p = 2, -0.5 becomes 1.5. Position p itself wraps to 0.
            double m = std::fmod(pos, p);
            return m < 0 ? m + p : m;
        }
        }
    }
    // The returned pointer goes into the set's own storage and is good only until the set changes
    // or is destroyed.
    HRESULT NameAt(UINT i, const char** out) const {
        if (!out || i >= animations.size()) return D3DERR_INVALIDCALL;
        *out = animations[i].name.c_str();
        return S_OK;
    }
    // A linear, case-sensitive search; with duplicate names the lowest index wins.
    HRESULT IndexOf(const char* name, UINT* out) const {
        if (!name || !out) return D3DERR_INVALIDCALL;
        for (UINT i = 0; i < animations.size(); ++i)
            if (animations[i].name == name) {
                *out = i;
                return S_OK;
            }
        return D3DERR_NOTFOUND;
    }
    // Samples one animation at a position already wrapped by Periodic. Each output pointer may be
    // null to skip that part.
    HRESULT SRT(double periodic, UINT i, D3DXVECTOR3* s, D3DXQUATERNION* r, D3DXVECTOR3* t) const {
        if (i >= animations.size()) return D3DERR_INVALIDCALL;
        const Animation& a = animations[i];
        // Seconds to ticks: 0.5 s at 4800 ticks per second is tick 2400.
        float tick = float(periodic * ticks);
        auto lerp = [](const D3DXVECTOR3& x, const D3DXVECTOR3& y, float f) { return x + (y - x) * f; };
        if (s) *s = Sample(a.scale, tick, D3DXVECTOR3(1, 1, 1), lerp);
        if (r) *r = Sample(a.rotation, tick, D3DXQUATERNION{0, 0, 0, 1}, Slerp);
        if (t) *t = Sample(a.translation, tick, D3DXVECTOR3(0, 0, 0), lerp);
        return S_OK;
    }
    // The first callback key after (or at, without the exclusion) position,
    // in absolute seconds; sets played once have their keys in the first
    // period only.
    HRESULT Callback(double position, DWORD flags, double* at, void** data) const {
        double p = Period();
        if (callbacks.empty()) return D3DERR_NOTFOUND;
        bool exclude = (flags & D3DXCALLBACK_SEARCH_EXCLUDING_INITIAL_POSITION) != 0;
        double best = INFINITY;
        void* bestData = nullptr;
        // Start of the period that contains position. With p = 2 and position 5 it is 4; a key at
        // 0.5 s is then tried at 4.5, which has passed, and in the second round at 6.5, which is
        // found.
        double base = playback == D3DXPLAY_ONCE || p <= 0 ? 0 : std::floor(position / p) * p;
        // Two rounds are enough: if all keys of the current period lie behind position, the
        // earliest one in the next period is the answer.
        for (int cycle = 0; cycle < 2; ++cycle) {
            for (const auto& k : callbacks) {
                double t = base + cycle * p + double(k.Time) / ticks;
                // Takes the minimum over all keys, so callbacks need no sorted order. The strict
                // test lets a caller feed the last found time back in and move on to a later key.
                if ((exclude ? t > position : t >= position) && t < best) {
                    best = t;
                    bestData = k.pCallbackData;
                }
            }
            if (playback == D3DXPLAY_ONCE || p <= 0) break;
        }
        // best is still infinite when no key qualified, for instance after the last key of a set
        // played once.
        if (!std::isfinite(best)) return D3DERR_NOTFOUND;
        if (at) *at = best;
        if (data) *data = bestData;
        return S_OK;
    }
};

// An editable set: created empty with a fixed capacity, then filled by RegisterAnimationSRTKeys.
class KeyframedSet final : public ComObject<ID3DXKeyframedAnimationSet> {
public:
    explicit KeyframedSet(SetData d) : d_(std::move(d)) {}
    const char* GetName() override { return d_.name.c_str(); }
    double GetPeriod() override { return d_.Period(); }
    double GetPeriodicPosition(double pos) override { return d_.Periodic(pos); }
    UINT GetNumAnimations() override { return UINT(d_.animations.size()); }
    HRESULT GetAnimationNameByIndex(UINT i, const char** n) override { return d_.NameAt(i, n); }
    HRESULT GetAnimationIndexByName(const char* n, UINT* i) override { return d_.IndexOf(n, i); }
    HRESULT GetSRT(double p, UINT i, D3DXVECTOR3* s, D3DXQUATERNION* r, D3DXVECTOR3* t) override {
        return d_.SRT(p, i, s, r, t);
    }
    HRESULT GetCallback(double pos, DWORD flags, double* at, void** data) override {
        return d_.Callback(pos, flags, at, data);
    }
    D3DXPLAYBACK_TYPE GetPlaybackType() override { return d_.playback; }
    double GetSourceTicksPerSecond() override { return d_.ticks; }
    UINT GetNumScaleKeys(UINT a) override { return a < d_.animations.size() ? UINT(d_.animations[a].scale.size()) : 0; }
    HRESULT GetScaleKeys(UINT a, D3DXKEY_VECTOR3* k) override { return Copy(a, k, &Animation::scale); }
    UINT GetNumRotationKeys(UINT a) override {
        return a < d_.animations.size() ? UINT(d_.animations[a].rotation.size()) : 0;
    }
    HRESULT GetRotationKeys(UINT a, D3DXKEY_QUATERNION* k) override { return Copy(a, k, &Animation::rotation); }
    UINT GetNumTranslationKeys(UINT a) override {
        return a < d_.animations.size() ? UINT(d_.animations[a].translation.size()) : 0;
    }
    HRESULT GetTranslationKeys(UINT a, D3DXKEY_VECTOR3* k) override { return Copy(a, k, &Animation::translation); }
    UINT GetNumCallbackKeys() override { return UINT(d_.callbacks.size()); }
    // The caller provides room for GetNumCallbackKeys entries; the array size is not passed.
    HRESULT GetCallbackKeys(D3DXKEY_CALLBACK* k) override {
        if (!k) return D3DERR_INVALIDCALL;
        std::copy(d_.callbacks.begin(), d_.callbacks.end(), k);
        return S_OK;
    }
    // Copies the keys of one animation into the set and reports its index. A null array is
    // accepted when its count is 0.
    HRESULT RegisterAnimationSRTKeys(const char* name, UINT nS, UINT nR, UINT nT, const D3DXKEY_VECTOR3* s,
                                     const D3DXKEY_QUATERNION* r, const D3DXKEY_VECTOR3* t, DWORD* index) override {
        if (!name || (nS && !s) || (nR && !r) || (nT && !t)) return D3DERR_INVALIDCALL;
        // The capacity is the animation count given at creation; the set does not grow past it.
        if (d_.animations.size() >= capacity_) return D3DERR_INVALIDCALL;
        Animation a;
        a.name = name;
        a.scale.assign(s, s + nS);
        a.rotation.assign(r, r + nR);
        a.translation.assign(t, t + nT);
        // Callers may pass keys in any order. Sorting here establishes the time order that
        // sampling needs, and the stable sort keeps keys of equal time in the order given.
        auto byTime = [](const auto& x, const auto& y) { return x.Time < y.Time; };
        std::stable_sort(a.scale.begin(), a.scale.end(), byTime);
        std::stable_sort(a.rotation.begin(), a.rotation.end(), byTime);
        std::stable_sort(a.translation.begin(), a.translation.end(), byTime);
        if (index) *index = DWORD(d_.animations.size());
        d_.animations.push_back(std::move(a));
        return S_OK;
    }
    HRESULT Compress(DWORD, float, D3DXFRAME*, ID3DXBuffer** out) override;
    // Later animations move down by one, so indices obtained earlier may no longer fit. It also
    // frees a place for another registration.
    HRESULT UnregisterAnimation(UINT index) override {
        if (index >= d_.animations.size()) return D3DERR_INVALIDCALL;
        d_.animations.erase(d_.animations.begin() + index);
        return S_OK;
    }
    // Must be called right after construction: the capacity starts at 0, and until it is raised
    // each registration is refused.
    void SetCapacity(std::size_t n) { capacity_ = n; }
    // Gives AnimationSetToX the raw keys, which the public interface offers only piecemeal.
    const SetData& Data() const { return d_; }

private:
    // One body for the three key getters; the member pointer selects the list. The caller sizes
    // out from the matching count getter.
    template <class K>
    HRESULT Copy(UINT a, K* out, std::vector<K> Animation::*field) {
        if (!out || a >= d_.animations.size()) return D3DERR_INVALIDCALL;
        const auto& v = d_.animations[a].*field;
        std::copy(v.begin(), v.end(), out);
        return S_OK;
    }
    SetData d_;
    std::size_t capacity_ = 0;
};

// The compressed form is an exact copy of the keys in one block.
template <class T>
void Put(std::vector<std::uint8_t>& b, const T* p, std::size_t n) {
    const auto* c = reinterpret_cast<const std::uint8_t*>(p);
    b.insert(b.end(), c, c + n * sizeof(T));
}

// Block layout: the animation count, then for each animation four counts (name, scale, rotation,
// translation) followed by the name bytes and the three key arrays. One animation named Arm takes
// 4 + 16 + 3 = 23 bytes before its keys. Decompress reads this same order, so both must change
// together.
HRESULT KeyframedSet::Compress(DWORD, float, D3DXFRAME*, ID3DXBuffer** out) {
    if (!out) return D3DERR_INVALIDCALL;
    std::vector<std::uint8_t> b;
    auto n = std::uint32_t(d_.animations.size());
    Put(b, &n, 1);
    for (const auto& a : d_.animations) {
        // The name length is stored because the name bytes follow without a terminator. Set name,
        // tick rate, playback type and callbacks are not packed; creating a compressed set takes
        // them as arguments.
        std::uint32_t counts[4] = {std::uint32_t(a.name.size()), std::uint32_t(a.scale.size()),
                                   std::uint32_t(a.rotation.size()), std::uint32_t(a.translation.size())};
        Put(b, counts, 4);
        Put(b, a.name.data(), a.name.size());
        Put(b, a.scale.data(), a.scale.size());
        Put(b, a.rotation.data(), a.rotation.size());
        Put(b, a.translation.data(), a.translation.size());
    }
    *out = D3DXMakeBuffer(b.data(), DWORD(b.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// Unpacks a block made by Compress; false when the data ends early or a count cannot fit. out may
// then hold the animations read so far, so the caller has to discard it.
bool Decompress(const std::uint8_t* p, std::size_t size, std::vector<Animation>& out) {
    std::size_t pos = 0;
    auto get = [&](void* dst, std::size_t n) {
        // pos never goes beyond size, so the subtraction cannot wrap around.
        if (size - pos < n) return false;
        if (n == 0) return true;  // an empty key array has no storage to copy into
        std::memcpy(dst, p + pos, n);
        pos += n;
        return true;
    };
    std::uint32_t n = 0;
    if (!get(&n, 4)) return false;
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint32_t c[4];
        if (!get(c, 16)) return false;
        Animation a;
        // A name cannot be longer than the whole block, so a bad length fails before any memory is
        // taken for it.
        if (std::size_t(c[0]) > size) return false;
        a.name.resize(c[0]);
        // Each key takes more than one byte, so a count above the block's size is impossible.
        // Clamping first keeps a bad count from asking for a huge allocation, and the comparison
        // below then rejects it.
        a.scale.resize(std::min<std::size_t>(c[1], size));
        a.rotation.resize(std::min<std::size_t>(c[2], size));
        a.translation.resize(std::min<std::size_t>(c[3], size));
        if (a.scale.size() != c[1] || a.rotation.size() != c[2] || a.translation.size() != c[3]) return false;
        if (!get(a.name.data(), c[0]) || !get(a.scale.data(), c[1] * sizeof(D3DXKEY_VECTOR3)) ||
            !get(a.rotation.data(), c[2] * sizeof(D3DXKEY_QUATERNION)) ||
            !get(a.translation.data(), c[3] * sizeof(D3DXKEY_VECTOR3)))
            return false;
        out.push_back(std::move(a));
    }
    return true;
}

// A read-only set. It keeps the unpacked keys for sampling and also the original buffer, so that
// GetCompressedData can hand back the same data without packing again.
class CompressedSet final : public ComObject<ID3DXCompressedAnimationSet> {
public:
    CompressedSet(SetData d, ID3DXBuffer* data) : d_(std::move(d)), data_(data) {}
    const char* GetName() override { return d_.name.c_str(); }
    double GetPeriod() override { return d_.Period(); }
    double GetPeriodicPosition(double pos) override { return d_.Periodic(pos); }
    UINT GetNumAnimations() override { return UINT(d_.animations.size()); }
    HRESULT GetAnimationNameByIndex(UINT i, const char** n) override { return d_.NameAt(i, n); }
    HRESULT GetAnimationIndexByName(const char* n, UINT* i) override { return d_.IndexOf(n, i); }
    HRESULT GetSRT(double p, UINT i, D3DXVECTOR3* s, D3DXQUATERNION* r, D3DXVECTOR3* t) override {
        return d_.SRT(p, i, s, r, t);
    }
    HRESULT GetCallback(double pos, DWORD flags, double* at, void** data) override {
        return d_.Callback(pos, flags, at, data);
    }
    D3DXPLAYBACK_TYPE GetPlaybackType() override { return d_.playback; }
    double GetSourceTicksPerSecond() override { return d_.ticks; }
    // Returns a new reference, which the caller must release.
    HRESULT GetCompressedData(ID3DXBuffer** data) override {
        if (!data) return D3DERR_INVALIDCALL;
        *data = data_.copy();
        return S_OK;
    }
    UINT GetNumCallbackKeys() override { return UINT(d_.callbacks.size()); }
    HRESULT GetCallbackKeys(D3DXKEY_CALLBACK* k) override {
        if (!k) return D3DERR_INVALIDCALL;
        std::copy(d_.callbacks.begin(), d_.callbacks.end(), k);
        return S_OK;
    }
    const SetData& Data() const { return d_; }

private:
    SetData d_;
    ComPtr<ID3DXBuffer> data_;
};

// Plays sets on tracks and writes the blend to registered outputs. It holds references to sets but
// only plain pointers to outputs, so the output memory must outlive any call to AdvanceTime.
class Controller final : public ComObject<ID3DXAnimationController> {
public:
    Controller(UINT outputs, UINT sets, UINT tracks, UINT events)
        : maxOutputs_(outputs), maxSets_(sets), maxEvents_(events), tracks_(tracks) {
        // Tracks start enabled with weight 1, speed 1 and position 0; one without a set is skipped
        // until it gets one.
        for (auto& t : tracks_) t.desc = D3DXTRACK_DESC{D3DXPRIORITY_LOW, 1.0f, 1.0f, 0.0, TRUE};
    }

    UINT GetMaxNumAnimationOutputs() override { return maxOutputs_; }
    UINT GetMaxNumAnimationSets() override { return maxSets_; }
    UINT GetMaxNumTracks() override { return UINT(tracks_.size()); }
    UINT GetMaxNumEvents() override { return maxEvents_; }

    // Any of the four targets may be null and is then not written. The name links the output to
    // the animation of the same name in whatever set is playing.
    HRESULT RegisterAnimationOutput(const char* name, D3DXMATRIX* m, D3DXVECTOR3* s, D3DXQUATERNION* r,
                                    D3DXVECTOR3* t) override {
        if (!name || outputs_.size() >= maxOutputs_) return D3DERR_INVALIDCALL;
        outputs_.push_back({name, m, s, r, t});
        return S_OK;
    }
    // Takes a reference. A set already registered is refused, so each appears once and its index
    // is unambiguous.
    HRESULT RegisterAnimationSet(ID3DXAnimationSet* set) override {
        if (!set || sets_.size() >= maxSets_) return D3DERR_INVALIDCALL;
        for (const auto& s : sets_)
            if (s.get() == set) return D3DERR_INVALIDCALL;
        sets_.push_back(set);
        return S_OK;
    }
    // Also takes the set off each track that plays it; otherwise the track's own reference would
    // keep it playing.
    HRESULT UnregisterAnimationSet(ID3DXAnimationSet* set) override {
        auto it = std::find_if(sets_.begin(), sets_.end(), [&](const auto& s) { return s.get() == set; });
        if (it == sets_.end()) return D3DERR_INVALIDCALL;
        for (auto& t : tracks_)
            if (t.set.get() == set) t.set.reset();
        sets_.erase(it);
        return S_OK;
    }
    UINT GetNumAnimationSets() override { return UINT(sets_.size()); }
    // Out parameter is cleared first, then filled with a new reference for the caller to release.
    HRESULT GetAnimationSet(UINT index, ID3DXAnimationSet** set) override {
        if (!set) return D3DERR_INVALIDCALL;
        *set = nullptr;
        if (index >= sets_.size()) return D3DERR_INVALIDCALL;
        *set = sets_[index].copy();
        return S_OK;
    }
    HRESULT GetAnimationSetByName(const char* name, ID3DXAnimationSet** set) override {
        if (!name || !set) return D3DERR_INVALIDCALL;
        *set = nullptr;
        // The first registered set with this name wins; others are reachable by index only.
        for (const auto& s : sets_)
            if (std::strcmp(s->GetName(), name) == 0) {
                *set = s.copy();
                return S_OK;
            }
        return D3DERR_NOTFOUND;
    }

    // Moves the clock and the enabled tracks, reports callbacks, then updates the outputs.
    // Callbacks come before the outputs are written, so a handler still sees the pose of the
    // previous step there.
    HRESULT AdvanceTime(double dt, ID3DXAnimationCallbackHandler* handler) override {
        time_ += dt;
        for (UINT i = 0; i < tracks_.size(); ++i) {
            Track& t = tracks_[i];
            if (!t.desc.Enable || !t.set) continue;
            // Speed scales the step per track: dt = 0.1 at speed 2 moves the position by 0.2.
            // Positions are stored unwrapped, and the set wraps them on sampling.
            double from = t.desc.Position, to = from + dt * double(t.desc.Speed);
            t.desc.Position = to;
            // Tracks that stand still or run backwards report no callbacks.
            if (!handler || to <= from) continue;
            // Every callback key passed on the way, in order.
            double at = from;
            void* data = nullptr;
            // Each search starts just after the key found last. With a period of 2 and a key at 0,
            // going from 1.9 to 2.1 finds 2.0 and reports it, then finds 4.0 and stops. The guard
            // caps a step at 1000 callbacks per track, so a large step over a short period cannot
            // run on without end.
            for (UINT guard = 0; guard < 1000; ++guard) {
                if (FAILED(t.set->GetCallback(at, D3DXCALLBACK_SEARCH_EXCLUDING_INITIAL_POSITION, &at, &data)) ||
                    at > to)
                    break;
                handler->HandleCallback(i, data);
            }
        }
        WriteOutputs();
        return S_OK;
    }
    // Only the controller's clock goes back to 0; track positions are separate and stay where they
    // are.
    HRESULT ResetTime() override {
        time_ = 0;
        return S_OK;
    }
    double GetTime() override { return time_; }

    // Takes a reference; null empties the track. The set need not be registered, and the track
    // keeps its position, so set that too to start from the beginning.
    HRESULT SetTrackAnimationSet(UINT track, ID3DXAnimationSet* set) override {
        if (track >= tracks_.size()) return D3DERR_INVALIDCALL;
        tracks_[track].set = set;
        return S_OK;
    }
    // Hands out a new reference, or null when the track has no set.
    HRESULT GetTrackAnimationSet(UINT track, ID3DXAnimationSet** set) override {
        if (track >= tracks_.size() || !set) return D3DERR_INVALIDCALL;
        *set = tracks_[track].set.copy();
        return S_OK;
    }
    HRESULT SetTrackPriority(UINT track, D3DXPRIORITY_TYPE p) override {
        return Edit(track, [&](D3DXTRACK_DESC& d) { d.Priority = p; });
    }
    HRESULT SetTrackSpeed(UINT track, float s) override { return Edit(track, [&](D3DXTRACK_DESC& d) { d.Speed = s; }); }
    HRESULT SetTrackWeight(UINT track, float w) override { return Edit(track, [&](D3DXTRACK_DESC& d) { d.Weight = w; }); }
    HRESULT SetTrackPosition(UINT track, double p) override {
        return Edit(track, [&](D3DXTRACK_DESC& d) { d.Position = p; });
    }
    HRESULT SetTrackEnable(UINT track, BOOL e) override { return Edit(track, [&](D3DXTRACK_DESC& d) { d.Enable = e; }); }
    // Replaces the whole description at once, including position and enable flag.
    HRESULT SetTrackDesc(UINT track, const D3DXTRACK_DESC* desc) override {
        if (!desc) return D3DERR_INVALIDCALL;
        return Edit(track, [&](D3DXTRACK_DESC& d) { d = *desc; });
    }
    HRESULT GetTrackDesc(UINT track, D3DXTRACK_DESC* desc) override {
        if (track >= tracks_.size() || !desc) return D3DERR_INVALIDCALL;
        *desc = tracks_[track].desc;
        return S_OK;
    }

private:
    struct Output {
        std::string name;
        D3DXMATRIX* matrix;
        D3DXVECTOR3* scale;
        D3DXQUATERNION* rotation;
        D3DXVECTOR3* translation;
    };
    struct Track {
        ComPtr<ID3DXAnimationSet> set;
        D3DXTRACK_DESC desc;
    };

    // Shared range check for the setters. Changes reach the outputs with the next AdvanceTime.
    template <class F>
    HRESULT Edit(UINT track, F&& f) {
        if (track >= tracks_.size()) return D3DERR_INVALIDCALL;
        f(tracks_[track].desc);
        return S_OK;
    }

    // Each output takes the weighted blend of the tracks that animate it;
    // outputs no track animates keep what they hold.
    void WriteOutputs() {
        // Outputs are handled one by one because each may be animated by a different group of
        // tracks.
        for (const Output& o : outputs_) {
            float total = 0;
            D3DXVECTOR3 s(0, 0, 0), t(0, 0, 0);
            D3DXQUATERNION r{0, 0, 0, 0};
            bool first = true;
            D3DXQUATERNION ref{0, 0, 0, 1};
            for (const Track& tr : tracks_) {
                if (!tr.desc.Enable || !tr.set || tr.desc.Weight <= 0) continue;
                UINT index;
                // A set without an animation of this name adds nothing, nor does its weight count
                // for this output.
                if (FAILED(tr.set->GetAnimationIndexByName(o.name.c_str(), &index))) continue;
                D3DXVECTOR3 ts, tt;
                D3DXQUATERNION tq;
                tr.set->GetSRT(tr.set->GetPeriodicPosition(tr.desc.Position), index, &ts, &tq, &tt);
                float w = tr.desc.Weight;
                if (first) {
                    // The first contributing rotation fixes the sign that the others are compared
                    // against.
                    ref = tq;
                    first = false;
                }
                // Opposite quaternions stand for the same rotation but would cancel out in a sum,
                // so those pointing away from ref are negated first.
                if (ref.x * tq.x + ref.y * tq.y + ref.z * tq.z + ref.w * tq.w < 0) tq = {-tq.x, -tq.y, -tq.z, -tq.w};
                s = s + ts * w;
                t = t + tt * w;
                r = {r.x + tq.x * w, r.y + tq.y * w, r.z + tq.z * w, r.w + tq.w * w};
                total += w;
            }
            // Without this, an output no track touched would be divided by zero and overwritten
            // instead of keeping its value.
            if (total <= 0) continue;
            // Dividing by the total lets weights have any sum. Translations x = 0 at weight 1 and
            // x = 4 at weight 3 add up to 12, and 12 / 4 gives 3.
            s = s * (1 / total);
            t = t * (1 / total);
            // The rotation is normalized by its length instead of the weight total, since a sum of
            // unit quaternions is generally no unit quaternion. If the sum vanishes, the identity
            // is used.
            float len = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
            r = len > 0 ? D3DXQUATERNION{r.x / len, r.y / len, r.z / len, r.w / len} : D3DXQUATERNION{0, 0, 0, 1};
            if (o.scale) *o.scale = s;
            if (o.rotation) *o.rotation = r;
            if (o.translation) *o.translation = t;
            if (o.matrix) {
                D3DXMATRIX ms, mr, mt, tmp;
                D3DXMatrixScaling(&ms, s.x, s.y, s.z);
                D3DXMatrixRotationQuaternion(&mr, &r);
                D3DXMatrixTranslation(&mt, t.x, t.y, t.z);
                // Vectors are rows and multiply from the left, so this order scales first, then
                // rotates, then translates. Swapping the factors would scale or turn the
                // translation as well.
                D3DXMatrixMultiply(&tmp, &ms, &mr);
                D3DXMatrixMultiply(o.matrix, &tmp, &mt);
            }
        }
    }

    UINT maxOutputs_, maxSets_, maxEvents_;
    std::vector<Output> outputs_;
    std::vector<ComPtr<ID3DXAnimationSet>> sets_;
    std::vector<Track> tracks_;
    double time_ = 0;
};

// Counts frames with a non-empty name over root, its siblings and all below. The test must stay
// the same as in D3DXFrameRegisterNamedMatrices, since the loader sizes the controller by this
// count.
void CountNamed(const D3DXFRAME* f, UINT& n) {
    std::vector<const D3DXFRAME*> stack;
    if (f) stack.push_back(f);
    while (!stack.empty()) {
        const D3DXFRAME* x = stack.back();
        stack.pop_back();
        if (x->Name && *x->Name) ++n;
        if (x->pFrameSibling) stack.push_back(x->pFrameSibling);
        if (x->pFrameFirstChild) stack.push_back(x->pFrameFirstChild);
    }
}

}  // namespace

// Copies a set's keys into the form the file writer takes. Playback type and callback keys are not
// carried over.
bool d3dx::AnimationSetToX(ID3DXAnimationSet* set, xfile::XAnimationSetData& out, double& ticksPerSecond) {
    const SetData* d = nullptr;
    // The full key lists are reachable only through the two classes defined here; for null or
    // another implementation of the interface the function returns false.
    if (auto* k = dynamic_cast<KeyframedSet*>(set)) d = &k->Data();
    else if (auto* c = dynamic_cast<CompressedSet*>(set)) d = &c->Data();
    if (!d) return false;
    out = xfile::XAnimationSetData{};
    out.name = d->name;
    ticksPerSecond = d->ticks;
    for (const Animation& a : d->animations) {
        xfile::XAnimationData x;
        x.frameName = a.name;
        // Empty lists are left out, so on loading the neutral value applies again.
        if (!a.rotation.empty()) {
            xfile::XAnimationKeyData k;
            k.type = 0;
            for (const auto& r : a.rotation) {
                // File times are unsigned whole ticks: negative times become 0 and fractions are
                // dropped, so 12.7 is written as 12.
                k.times.push_back(std::uint32_t(std::max(0.0f, r.Time)));
                k.values.push_back({r.Value.w, r.Value.x, r.Value.y, r.Value.z});  // w first in the file
            }
            x.keys.push_back(std::move(k));
        }
        // Scale (type 1) and translation (type 2) share one layout of three floats, which lets one
        // loop write both.
        for (std::uint32_t type : {1u, 2u}) {
            const auto& keys = type == 1 ? a.scale : a.translation;
            if (keys.empty()) continue;
            xfile::XAnimationKeyData k;
            k.type = type;
            for (const auto& v : keys) {
                k.times.push_back(std::uint32_t(std::max(0.0f, v.Time)));
                k.values.push_back({v.Value.x, v.Value.y, v.Value.z});
            }
            x.keys.push_back(std::move(k));
        }
        out.animations.push_back(std::move(x));
    }
    return true;
}

// numAnimations is the capacity of the set, which starts without animations.
HRESULT D3DXCreateKeyframedAnimationSet(const char* name, double ticksPerSecond, D3DXPLAYBACK_TYPE playback,
                                        UINT numAnimations, UINT numCallbackKeys, const D3DXKEY_CALLBACK* callbackKeys,
                                        ID3DXKeyframedAnimationSet** set) {
    // Key times are divided by the tick rate, so zero or less is refused.
    if (!set || ticksPerSecond <= 0 || (numCallbackKeys && !callbackKeys)) return D3DERR_INVALIDCALL;
    SetData d;
    d.name = name ? name : "";
    d.ticks = ticksPerSecond;
    d.playback = playback;
    d.callbacks.assign(callbackKeys, callbackKeys + numCallbackKeys);
    auto* s = new (std::nothrow) KeyframedSet(std::move(d));
    if (!s) return E_OUTOFMEMORY;
    s->SetCapacity(numAnimations);
    *set = s;
    return S_OK;
}

// Unpacks the data at once, so a damaged block fails here instead of during playback. The set then
// takes its own reference to the buffer, and the caller keeps and releases its own.
HRESULT D3DXCreateCompressedAnimationSet(const char* name, double ticksPerSecond, D3DXPLAYBACK_TYPE playback,
                                         ID3DXBuffer* compressedData, UINT numCallbackKeys,
                                         const D3DXKEY_CALLBACK* callbackKeys, ID3DXCompressedAnimationSet** set) {
    if (!set || !compressedData || ticksPerSecond <= 0 || (numCallbackKeys && !callbackKeys))
        return D3DERR_INVALIDCALL;
    *set = nullptr;
    SetData d;
    d.name = name ? name : "";
    d.ticks = ticksPerSecond;
    d.playback = playback;
    d.callbacks.assign(callbackKeys, callbackKeys + numCallbackKeys);
    if (!Decompress(static_cast<const std::uint8_t*>(compressedData->GetBufferPointer()),
                    compressedData->GetBufferSize(), d.animations))
        return D3DXERR_INVALIDDATA;
    *set = new (std::nothrow) CompressedSet(std::move(d), compressedData);
    return *set ? S_OK : E_OUTOFMEMORY;
}

// A controller without tracks could play nothing and is refused. The limits stay fixed for its
// lifetime.
HRESULT D3DXCreateAnimationController(UINT maxNumAnimationOutputs, UINT maxNumAnimationSets, UINT maxNumTracks,
                                      UINT maxNumEvents, ID3DXAnimationController** controller) {
    if (!controller || maxNumTracks == 0) return D3DERR_INVALIDCALL;
    *controller = new (std::nothrow) Controller(maxNumAnimationOutputs, maxNumAnimationSets, maxNumTracks, maxNumEvents);
    return *controller ? S_OK : E_OUTOFMEMORY;
}

UINT D3DXFrameNumNamedMatrices(const D3DXFRAME* root) {
    UINT n = 0;
    CountNamed(root, n);
    return n;
}

// Registers each named frame's matrix as an output, so AdvanceTime writes straight into the
// frames. Frames without a name are passed over, as no animation could be matched to them.
HRESULT D3DXFrameRegisterNamedMatrices(D3DXFRAME* root, ID3DXAnimationController* controller) {
    if (!controller) return D3DERR_INVALIDCALL;
    std::vector<D3DXFRAME*> stack;
    if (root) stack.push_back(root);
    while (!stack.empty()) {
        D3DXFRAME* f = stack.back();
        stack.pop_back();
        if (f->Name && *f->Name) {
            HRESULT hr = controller->RegisterAnimationOutput(f->Name, &f->TransformationMatrix, nullptr, nullptr, nullptr);
            // The controller refuses outputs once it is full. Those registered before the failure
            // stay, so the caller should give up the controller, as the loader does.
            if (FAILED(hr)) return hr;
        }
        if (f->pFrameSibling) stack.push_back(f->pFrameSibling);
        if (f->pFrameFirstChild) stack.push_back(f->pFrameFirstChild);
    }
    return S_OK;
}
