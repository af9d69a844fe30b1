// Animation as D3DX offers it: keyframed animation sets (scale, rotation and
// translation keys per named frame, callback keys), their compressed copies,
// and the controller that plays sets on tracks and writes the frames'
// matrices. Tracks are blended by their weights (priorities are kept but do
// not change the blend).
#pragma once

#include "platform/d3dx/d3dx9anim.h"

// How a position past the end maps back into the set. For a 2 second period, position 2.5 gives
// 0.5 when looping, 2.0 when playing once (the last pose is held) and 1.5 with ping-pong, which
// runs back from the end.
enum D3DXPLAYBACK_TYPE : DWORD { D3DXPLAY_LOOP = 0, D3DXPLAY_ONCE = 1, D3DXPLAY_PINGPONG = 2 };
enum D3DXPRIORITY_TYPE : DWORD { D3DXPRIORITY_LOW = 0, D3DXPRIORITY_HIGH = 1 };
constexpr DWORD D3DXCOMPRESS_DEFAULT = 0;
// Separate bits for GetCallback's flags, so both can be combined: the first skips a key lying
// exactly at the start position, the second searches backwards.
constexpr DWORD D3DXCALLBACK_SEARCH_EXCLUDING_INITIAL_POSITION = 1,
                D3DXCALLBACK_SEARCH_BEHIND_INITIAL_POSITION = 2;

// Key times become seconds when divided by the set's ticks per second: Time 45 at 30 ticks per
// second is 1.5 seconds.
struct D3DXKEY_VECTOR3 {
    float Time;  // ticks
    D3DXVECTOR3 Value;
};
struct D3DXKEY_QUATERNION {
    float Time;
    D3DXQUATERNION Value;
};
struct D3DXKEY_CALLBACK {
    float Time;
    // Only the pointer is held, with no size beside it, so what it points to must stay valid as
    // long as a handler can still receive it.
    void* pCallbackData;
};

struct D3DXTRACK_DESC {
    D3DXPRIORITY_TYPE Priority;
    float Weight;
    float Speed;
    // The track's own clock, which Speed scales: at Speed 2, advancing by 0.5 seconds moves it by
    // 1 second.
    double Position;  // seconds
    BOOL Enable;
};

struct ID3DXAnimationCallbackHandler {
    virtual HRESULT HandleCallback(UINT track, void* callbackData) = 0;

protected:
    // Protected and not virtual: a holder of the interface pointer cannot delete the handler, so
    // its lifetime stays with the caller that implements it.
    ~ID3DXAnimationCallbackHandler() = default;
};

// The controller takes sets by this base type, so keyframed and compressed sets can play side by
// side on its tracks.
struct ID3DXAnimationSet : IUnknown {
    virtual const char* GetName() = 0;
    virtual double GetPeriod() = 0;  // seconds
    // Folds an ever-growing track position into the period by the playback type. GetSRT expects
    // this result, not the raw track position.
    virtual double GetPeriodicPosition(double position) = 0;
    virtual UINT GetNumAnimations() = 0;
    virtual HRESULT GetAnimationNameByIndex(UINT index, const char** name) = 0;
    virtual HRESULT GetAnimationIndexByName(const char* name, UINT* index) = 0;
    virtual HRESULT GetSRT(double periodicPosition, UINT animation, D3DXVECTOR3* scale, D3DXQUATERNION* rotation,
                           D3DXVECTOR3* translation) = 0;
    // The next callback key from position (seconds) on.
    virtual HRESULT GetCallback(double position, DWORD flags, double* callbackPosition, void** callbackData) = 0;
};

struct ID3DXKeyframedAnimationSet : ID3DXAnimationSet {
    virtual D3DXPLAYBACK_TYPE GetPlaybackType() = 0;
    virtual double GetSourceTicksPerSecond() = 0;
    virtual UINT GetNumScaleKeys(UINT animation) = 0;
    // No array size is passed, so the caller must first allocate GetNumScaleKeys elements for the
    // same animation. The other key getters work the same way.
    virtual HRESULT GetScaleKeys(UINT animation, D3DXKEY_VECTOR3* keys) = 0;
    virtual UINT GetNumRotationKeys(UINT animation) = 0;
    virtual HRESULT GetRotationKeys(UINT animation, D3DXKEY_QUATERNION* keys) = 0;
    virtual UINT GetNumTranslationKeys(UINT animation) = 0;
    virtual HRESULT GetTranslationKeys(UINT animation, D3DXKEY_VECTOR3* keys) = 0;
    virtual UINT GetNumCallbackKeys() = 0;
    virtual HRESULT GetCallbackKeys(D3DXKEY_CALLBACK* keys) = 0;
    // The three channels have separate counts, so their keys need not share times. The index
    // handed back is the one the per-animation getters take.
    virtual HRESULT RegisterAnimationSRTKeys(const char* name, UINT numScaleKeys, UINT numRotationKeys,
                                             UINT numTranslationKeys, const D3DXKEY_VECTOR3* scaleKeys,
                                             const D3DXKEY_QUATERNION* rotationKeys,
                                             const D3DXKEY_VECTOR3* translationKeys, DWORD* animationIndex) = 0;
    // The keys as one block for D3DXCreateCompressedAnimationSet (kept exact).
    virtual HRESULT Compress(DWORD flags, float lossiness, D3DXFRAME* hierarchy, ID3DXBuffer** compressedData) = 0;
    virtual HRESULT UnregisterAnimation(UINT index) = 0;
};

// Scale, rotation and translation keys can't be read one by one here, only as the whole block or
// sampled through GetSRT.
struct ID3DXCompressedAnimationSet : ID3DXAnimationSet {
    virtual D3DXPLAYBACK_TYPE GetPlaybackType() = 0;
    virtual double GetSourceTicksPerSecond() = 0;
    virtual HRESULT GetCompressedData(ID3DXBuffer** data) = 0;
    virtual UINT GetNumCallbackKeys() = 0;
    virtual HRESULT GetCallbackKeys(D3DXKEY_CALLBACK* keys) = 0;
};

// Callback keys have to be supplied here, as the interface can read them later but not add any.
HRESULT D3DXCreateKeyframedAnimationSet(const char* name, double ticksPerSecond, D3DXPLAYBACK_TYPE playback,
                                        UINT numAnimations, UINT numCallbackKeys, const D3DXKEY_CALLBACK* callbackKeys,
                                        ID3DXKeyframedAnimationSet** set);
// The tick rate must match that of the set the block came from: a key at tick 60 falls at 2
// seconds with 30 ticks per second, but at 1 second with 60.
HRESULT D3DXCreateCompressedAnimationSet(const char* name, double ticksPerSecond, D3DXPLAYBACK_TYPE playback,
                                         ID3DXBuffer* compressedData, UINT numCallbackKeys,
                                         const D3DXKEY_CALLBACK* callbackKeys, ID3DXCompressedAnimationSet** set);

struct ID3DXAnimationController : IUnknown {
    virtual UINT GetMaxNumAnimationOutputs() = 0;
    virtual UINT GetMaxNumAnimationSets() = 0;
    virtual UINT GetMaxNumTracks() = 0;
    virtual UINT GetMaxNumEvents() = 0;
    // Animations find their output by name. The controller writes through these pointers on later
    // advances, so the targets must outlive its use.
    virtual HRESULT RegisterAnimationOutput(const char* name, D3DXMATRIX* matrix, D3DXVECTOR3* scale,
                                            D3DXQUATERNION* rotation, D3DXVECTOR3* translation) = 0;
    virtual HRESULT RegisterAnimationSet(ID3DXAnimationSet* set) = 0;
    virtual HRESULT UnregisterAnimationSet(ID3DXAnimationSet* set) = 0;
    virtual UINT GetNumAnimationSets() = 0;
    virtual HRESULT GetAnimationSet(UINT index, ID3DXAnimationSet** set) = 0;
    virtual HRESULT GetAnimationSetByName(const char* name, ID3DXAnimationSet** set) = 0;
    // Moves the clock and every enabled track, calls the handler for the
    // callback keys passed, and writes the outputs.
    virtual HRESULT AdvanceTime(double timeDelta, ID3DXAnimationCallbackHandler* handler) = 0;
    virtual HRESULT ResetTime() = 0;
    virtual double GetTime() = 0;
    virtual HRESULT SetTrackAnimationSet(UINT track, ID3DXAnimationSet* set) = 0;
    virtual HRESULT GetTrackAnimationSet(UINT track, ID3DXAnimationSet** set) = 0;
    virtual HRESULT SetTrackPriority(UINT track, D3DXPRIORITY_TYPE priority) = 0;
    virtual HRESULT SetTrackSpeed(UINT track, float speed) = 0;
    virtual HRESULT SetTrackWeight(UINT track, float weight) = 0;
    virtual HRESULT SetTrackPosition(UINT track, double position) = 0;
    virtual HRESULT SetTrackEnable(UINT track, BOOL enable) = 0;
    virtual HRESULT SetTrackDesc(UINT track, const D3DXTRACK_DESC* desc) = 0;
    virtual HRESULT GetTrackDesc(UINT track, D3DXTRACK_DESC* desc) = 0;
};

// The limits are fixed at creation; D3DXFrameNumNamedMatrices gives the number of outputs a frame
// tree needs.
HRESULT D3DXCreateAnimationController(UINT maxNumAnimationOutputs, UINT maxNumAnimationSets, UINT maxNumTracks,
                                      UINT maxNumEvents, ID3DXAnimationController** controller);

// Frames with a name, and their matrices as outputs of a controller.
UINT D3DXFrameNumNamedMatrices(const D3DXFRAME* root);
// Call after creating a controller with enough outputs. The matrices written are relative to the
// parent frame, so the caller still has to combine them down the tree after each advance.
HRESULT D3DXFrameRegisterNamedMatrices(D3DXFRAME* root, ID3DXAnimationController* controller);
