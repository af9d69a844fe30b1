// The motions of every skeleton kind: breathing idles, run cycles whose
// feet come down at the step frames, blows, casts and lunges, falls that end
// lying on the ground, and victory gestures. Angles turn a bone about its
// pivot: z swings it forward (+) or back in the x-y plane, x tilts it to a
// side, y turns it about the vertical.
#include "assets/figures/creatures.h"

#include <algorithm>
#include <cmath>

namespace figures {

namespace {

using assets::kPi;

constexpr float kTau = 2 * kPi;

// A smooth ramp that holds 0 before its window and 1 after it, so Ease(x) * (1 - Ease(y)) makes a
// rise, a hold and a fall. Ease(0.25) is about 0.16.
float Ease(float t) {
    t = assets::Clamp(t, 0, 1);
    return t * t * (3 - 2 * t);
}

// 0 .. 1 .. 0 over the phase window [a, b].
float Bump(float p, float a, float b) {
    // Half a sine wave that peaks at 1 in the middle of the window. The early return also covers a
    // equal to b, so the division never meets zero.
    if (p <= a || p >= b) return 0;
    return std::sin(kPi * (p - a) / (b - a));
}

// The run's phase moved so that the first step frame falls on 0 and the
// second on 0.5.
float Gait(const FrameMotion& m) {
    // With steps at 0.25 and 0.65, phase 0.45 is 0.2 into a first half 0.4 long and gives 0.25.
    // Phase 0.05 lies before the first step, so it wraps to 1.05 and gives about 0.83.
    float p = m.phase;
    if (p < m.step1) p += 1;
    const float d = p - m.step1;
    // The clamp keeps both divisors below at 0.05 or more, however close together or far apart the
    // step frames are.
    const float first = std::clamp(m.step2 - m.step1, 0.05f, 0.95f);
    return d < first ? 0.5f * d / first : 0.5f + 0.5f * (d - first) / (1 - first);
}

// Adds named turns to the bone angles. A name the body lacks is skipped, which lets one pose
// routine drive bodies with and without wings, tails or extra necks. Turns add up, so a motion
// builds on the base stance set before it.
struct Poser {
    const Body& body;
    std::vector<Vec3>& local;
    void Add(const std::string& name, Vec3 a) {
        const int i = body.BoneIndex(name);
        if (i >= 0) local[std::size_t(i)] = local[std::size_t(i)] + a;
    }
    // Mirrors one turn across the body: x and y change sign between the sides, while z is shared
    // so that both limbs swing the same way. An x of -0.12 gives +0.12 on the left and -0.12 on
    // the right.
    void Side(const std::string& stem, Vec3 left) {  // both sides; x < 0 turns them outward
        Add(stem + "_l", {-left.x, left.y, left.z});
        Add(stem + "_r", {left.x, -left.y, left.z});
    }
};

// The root turned about a point on the ground.
Xf Tip(Vec3 pivot, Vec3 angles) {
    return TurnAbout(pivot, angles);
}

// At q 0 the left leg is at its foremost and the right at its rearmost, and at 0.5 they have
// changed places, which matches the two step frames as Gait maps them. A shin bends while its leg
// comes forward: the left in the second half of the cycle, the right in the first. The constant
// -0.1 keeps the knees from locking straight.
void Legs(Poser& p, float q, float swing, float knee) {
    const float l = std::cos(kTau * q), r = std::cos(kTau * q + kPi);
    p.Add("leg_l", {0, 0, swing * l});
    p.Add("leg_r", {0, 0, swing * r});
    p.Add("shin_l", {0, 0, -knee * std::max(0.0f, -std::sin(kTau * q)) - 0.1f});
    p.Add("shin_r", {0, 0, -knee * std::max(0.0f, std::sin(kTau * q)) - 0.1f});
}

// Sets the arm stance first, then adds the motion on top. Of the motions here just the death turns
// the root, apart from the floater's sway at the end.
void BipedPose(const Creature& c, Poser& p, const FrameMotion& m, Xf& root) {
    const float ph = m.phase;
    const bool floater = c.rig == Rig::Floater;
    // Arms hang a little away from the body.
    p.Side("arm", {-0.12f, 0, 0.05f});
    p.Side("fore", {0, 0, 0.25f});
    switch (m.motion) {
        case Motion::Idle:
        case Motion::Rest: {
            // A full sine over the phase, so the pose at phase 0 and at phase 1 is the same and an
            // idle can repeat without a jump.
            const float b = std::sin(kTau * ph);
            p.Add("spine", {0, 0.04f * b, -0.03f * b});
            p.Add("neck", {0, 0.15f * std::sin(kTau * ph + 1), 0.04f * b});
            p.Side("arm", {-0.03f * b, 0, 0.05f * b});
            p.Add("tail", {0.2f * b, 0.3f * b, 0});
            p.Side("wing", {0, 0.15f * b, 0});
            break;
        }
        case Motion::Run: {
            const float q = Gait(m);
            if (!floater) Legs(p, q, 0.55f, 0.9f);
            // The spine points up, so a negative z leans it forward, whereas the same sign would
            // swing a hanging arm or leg back.
            p.Add("spine", {0, 0.08f * std::cos(kTau * q), -0.18f});
            p.Add("neck", {0, 0, 0.1f});
            // The arms swing against the legs: at q 0 the left leg is forward and the left arm
            // back.
            p.Add("arm_l", {0, 0, -0.5f * std::cos(kTau * q)});
            p.Add("arm_r", {0, 0, 0.5f * std::cos(kTau * q)});
            p.Side("fore", {0, 0, 0.5f});
            p.Add("tail", {0.3f * std::sin(kTau * q), 0, 0.3f});
            // Doubling q gives two wing beats per stride, one for each footfall.
            p.Side("wing", {0, 0.35f * std::sin(kTau * q * 2), 0});
            if (floater) p.Side("arm", {0, 0, -0.6f});
            break;
        }
        case Motion::Attack: {
            if (c.caster) {
                // Both hands raised, then thrust toward the foe.
                const float up = Ease(ph / 0.45f), thrust = Bump(ph, 0.4f, 1.0f);
                // up reaches 1 at phase 0.45 and stays there, while thrust peaks at 0.7 and is
                // gone at 1. The arms therefore stand at 2.4, drop to 1.5 at the peak of the
                // thrust and end raised at 2.4 again.
                p.Side("arm", {-0.15f * up, 0, 2.4f * up - 0.9f * thrust});
                p.Side("fore", {0, 0, -0.2f * up});
                p.Add("spine", {0, 0, 0.18f * up - 0.35f * thrust});
                p.Add("neck", {0, 0, 0.2f * up - 0.2f * thrust});
            } else {
                // Wind up behind, strike down in front, recover.
                const float wind = Ease(ph / 0.4f) * (1 - Ease((ph - 0.4f) / 0.2f));
                // hit grows over 0.4 to 0.6, the same window in which wind fades, so the arm
                // passes smoothly from one to the other: 2.7 at phase 0.4, 1.9 at 0.5 and 1.1 at
                // 0.6. It holds until 0.7 and is back in the stance at 1.
                const float hit = Ease((ph - 0.4f) / 0.2f) * (1 - Ease((ph - 0.7f) / 0.3f));
                p.Add("arm_r", {0.2f * wind, 0, 2.7f * wind + 1.1f * hit});
                p.Add("fore_r", {0, 0, 0.4f * wind - 0.2f * hit});
                p.Add("arm_l", {0, 0, 0.6f * hit - 0.3f * wind});
                p.Add("spine", {0, 0.4f * wind - 0.35f * hit, 0.15f * wind - 0.35f * hit});
                p.Add("leg_l", {0, 0, 0.35f * hit});
                p.Add("leg_r", {0, 0, -0.25f * hit});
                p.Add("shin_r", {0, 0, -0.3f * hit});
                p.Side("wing", {0, 0.5f * wind, 0});
            }
            break;
        }
        case Motion::Death: {
            // Knees give, the body falls back and lies on the ground.
            const float fall = std::pow(assets::Clamp(ph / 0.7f, 0, 1), 1.6f);
            // A small rebound after the impact, largest at phase 0.85 and zero again at 1, so that
            // the last frame lies flat.
            const float settle = Bump(ph, 0.7f, 1.0f) * 0.06f;
            root = Tip({-0.15f, 0, 0}, {0, 0, (kPi / 2) * fall - settle});
            // The knees are bent most at phase 0.45 and straight again from 0.9, so the corpse
            // does not keep bent legs.
            const float k = Bump(ph, 0.0f, 0.9f);
            p.Add("shin_l", {0, 0, -0.7f * k});
            p.Add("shin_r", {0, 0, -0.5f * k});
            p.Add("leg_l", {0, 0, 0.5f * k});
            p.Add("leg_r", {0, 0, 0.3f * k});
            p.Side("arm", {-1.2f * fall, 0, 0.3f * fall});
            p.Add("neck", {0, 0.3f * fall, 0.2f * fall});
            p.Side("wing", {0, -0.5f * fall, 0});
            break;
        }
        case Motion::Victory: {
            // The arms are up from phase 0.3 to 0.85 and lowered by 1. Scaling the two pumps by
            // the same value lets them fade out with the arms.
            const float up = Ease(ph / 0.3f) * (1 - Ease((ph - 0.85f) / 0.15f));
            const float pump = std::sin(kTau * 2 * ph) * up;
            p.Side("arm", {-0.3f * up, 0, 2.8f * up + 0.2f * pump});
            p.Side("fore", {0, 0, 0.3f * up});
            p.Add("neck", {0, 0, -0.25f * up});
            p.Add("spine", {0, 0, 0.1f * up});
            p.Side("shin", {0, 0, -0.3f * std::max(0.0f, pump)});
            p.Side("leg", {0, 0, 0.15f * std::max(0.0f, pump)});
            p.Side("wing", {0, 0.6f * up, 0});
            break;
        }
    }
    // This replaces the whole root, so death must be left out or its fall would be lost. The other
    // motions above leave the root untouched.
    if (floater && m.motion != Motion::Death) {
        // Hanging above its wisp: the robe sways and the arms drift.
        const float s = std::sin(kTau * ph);
        root = Tip({0, 0, 0}, {0.05f * s, 0, 0.04f * std::cos(kTau * ph)});
    }
}

// Serves four-legged bodies, those with a rider's torso and those with up to three numbered necks.
// Bones a body does not have are skipped by Poser, so the rig needs no test here.
void BeastPose(const Creature& c, Poser& p, const FrameMotion& m, Xf& root) {
    const float ph = m.phase;
    (void)c;
    const char* legs[4] = {"fl", "fr", "bl", "br"};
    const float offset[4] = {0, 0.5f, 0.5f, 0};  // a trot: diagonal pairs together
    switch (m.motion) {
        case Motion::Idle:
        case Motion::Rest: {
            const float b = std::sin(kTau * ph);
            p.Add("neck", {0, 0.15f * b, 0.05f * b});
            p.Add("tail", {0.3f * b, 0.3f * b, 0});
            p.Add("spine", {0, 0.1f * b, 0.03f * b});
            p.Side("arm", {-0.1f, 0, 0.05f * b});
            p.Side("fore", {0, 0, 0.3f});
            // Shifting the sine by the neck's number keeps the heads from moving in step.
            for (int i = 0; i < 3; ++i)
                p.Add("neck" + std::to_string(i),
                      {0.1f * std::sin(kTau * ph + float(i)),
                       0.2f * std::sin(kTau * ph + 2.0f * float(i)), 0.05f * b});
            break;
        }
        case Motion::Run: {
            const float q = Gait(m);
            for (int i = 0; i < 4; ++i) {
                // The offset puts a leg half a cycle behind its neighbour. At q 0.75 the front
                // left leg is in mid swing with its shin fully lifted, while the back left, at
                // 1.25, has its lift clamped to 0.
                const float a = kTau * (q + offset[i]);
                p.Add(std::string("leg_") + legs[i], {0, 0, 0.5f * std::cos(a)});
                const float lift = std::max(0.0f, -std::sin(a));
                // Front and hind shins fold in opposite directions, hence the sign by index: 0 and
                // 1 are the front legs.
                p.Add(std::string("shin_") + legs[i], {0, 0, (i < 2 ? -1.0f : 1.0f) * 0.8f * lift});
            }
            p.Add("neck", {0, 0, 0.1f * std::sin(kTau * q * 2)});
            p.Add("tail", {0, 0, 0.4f});
            p.Add("arm_l", {0, 0, -0.4f * std::cos(kTau * q)});
            p.Add("arm_r", {0, 0, 0.4f * std::cos(kTau * q)});
            p.Side("arm", {-0.1f, 0, 0});
            p.Side("fore", {0, 0, 0.5f});
            for (int i = 0; i < 3; ++i)
                p.Add("neck" + std::to_string(i),
                      {0, 0.15f * std::sin(kTau * q + float(i)), -0.2f});
            break;
        }
        case Motion::Attack: {
            // Rear up on the hind legs, then come down with the blow.
            const float rear = Ease(ph / 0.4f) * (1 - Ease((ph - 0.45f) / 0.25f));
            const float hit = Bump(ph, 0.4f, 0.85f);
            // The pivot lies on the ground behind the centre, so a positive turn raises the front
            // of the body rather than lifting it whole.
            root = Tip({-0.5f, 0, 0}, {0, 0, 0.45f * rear});
            p.Side("leg_f", {0, 0, 0});
            p.Add("leg_fl", {0, 0, 0.9f * rear});
            p.Add("leg_fr", {0, 0, 0.6f * rear});
            p.Add("shin_fl", {0, 0, -1.0f * rear});
            p.Add("shin_fr", {0, 0, -0.8f * rear});
            p.Add("neck", {0, 0, -0.5f * hit + 0.2f * rear});
            p.Add("arm_r", {0, 0, 2.6f * rear + 0.8f * hit});
            p.Add("arm_l", {0, 0, 0.5f * hit});
            p.Add("spine", {0, 0, 0.1f * rear - 0.3f * hit});
            for (int i = 0; i < 3; ++i) {
                // The necks strike in turn, in the windows 0 to 0.55, 0.15 to 0.7 and 0.3 to 0.85.
                // The last window closes before phase 1, so the necks are back in place at the
                // end.
                const float lunge = Bump(ph, 0.15f * float(i), 0.55f + 0.15f * float(i));
                p.Add("neck" + std::to_string(i), {0, 0, 0.4f * rear - 0.9f * lunge});
                p.Add("head" + std::to_string(i), {0, 0, -0.6f * lunge});
            }
            break;
        }
        case Motion::Death: {
            // The legs fold and the body rolls onto its side.
            const float fall = std::pow(assets::Clamp(ph / 0.7f, 0, 1), 1.5f);
            // The turn is about the long axis at a ground point off to one side, and ends at 95
            // percent of a right angle, about 86 degrees.
            root = Tip({0, 0, -0.3f}, {-(kPi / 2) * 0.95f * fall, 0, 0});
            for (int i = 0; i < 4; ++i)
                p.Add(std::string("shin_") + legs[i],
                      {0, 0, (i < 2 ? -0.6f : 0.6f) * Bump(ph, 0, 1)});
            p.Add("neck", {0, 0, -0.5f * fall});
            p.Add("tail", {0, 0, -0.4f * fall});
            p.Side("arm", {-0.3f * fall, 0, -0.3f * fall});
            p.Add("spine", {0, 0, 1.3f * fall});  // a rider's torso lies back along the body
            // The factor i - 1 gives -1, 0 and 1, which spreads the fallen necks to both sides
            // instead of laying them along one line.
            for (int i = 0; i < 3; ++i)
                p.Add("neck" + std::to_string(i), {0, 0.3f * float(i - 1) * fall, -1.0f * fall});
            break;
        }
        case Motion::Victory: {
            // One rise and return over the whole phase, so the gesture begins and ends in the
            // standing pose.
            const float rear = Bump(ph, 0, 1);
            root = Tip({-0.5f, 0, 0}, {0, 0, 0.4f * rear});
            p.Add("leg_fl", {0, 0, 0.8f * rear});
            p.Add("leg_fr", {0, 0, 0.8f * rear});
            p.Side("arm", {-0.3f * rear, 0, 2.6f * rear});
            break;
        }
    }
}

// Works out swing, lift and curl for eight legs, named by pair number and side, and then applies
// them in one place so that both sides mirror. The root is turned just for the attack.
void SpiderPose(Poser& p, const FrameMotion& m, Xf& root) {
    const float ph = m.phase;
    for (int i = 0; i < 4; ++i)
        for (int s = -1; s <= 1; s += 2) {
            const std::string n = std::to_string(i) + (s < 0 ? "l" : "r");
            const float z = float(s);
            // Left 0 and 2 go with right 1 and 3, and the other four form the second group, so
            // neighbouring legs are in opposite groups.
            const float group = float((i + (s > 0 ? 1 : 0)) % 2);  // alternating fours
            float swing = 0, lift = 0, curl = 0;
            switch (m.motion) {
                case Motion::Idle:
                case Motion::Rest:
                    // The window starts 0.1 later for each pair, which makes a ripple: 0 to 0.6
                    // for pair 0, 0.3 to 0.9 for pair 3.
                    lift = 0.12f * Bump(ph, 0.1f * float(i), 0.6f + 0.1f * float(i)) *
                           (group > 0 ? 1 : 0.3f);
                    break;
                case Motion::Run: {
                    // The second group runs half a cycle behind, so one group is lifted while the
                    // other is on the ground.
                    const float a = kTau * (Gait(m) + 0.5f * group);
                    swing = 0.35f * std::cos(a);
                    lift = 0.3f * std::max(0.0f, -std::sin(a));
                    break;
                }
                case Motion::Attack:
                    if (i == 0)
                        lift = 0.9f * Bump(ph, 0.05f, 0.8f), swing = -0.4f * Bump(ph, 0.4f, 0.8f);
                    break;
                case Motion::Death:
                    curl = Ease(ph / 0.6f);
                    break;
                case Motion::Victory:
                    lift = 0.3f * Bump(ph, 0, 1) * (i < 2 ? 1.0f : 0.0f);
                    break;
            }
            // Lift raises the leg's outer end; curl lays the legs flat and
            // draws the feet in as the body sinks.
            p.Add("leg" + n, {z * -(lift - 0.95f * curl), -z * swing, 0});
            // The knee turns against the leg, and twice as far when curling: on the right side a
            // full curl gives the leg 0.95 and the knee -1.9.
            p.Add("knee" + n, {z * (0.3f * lift - 1.9f * curl), 0, 0});
        }
    if (m.motion == Motion::Attack) {
        const float rear = Bump(ph, 0.05f, 0.9f);
        root = Tip({-0.6f, 0, 0}, {0, 0, 0.3f * rear});
        p.Add("neck", {0, 0, -0.3f * Bump(ph, 0.4f, 0.9f)});
    }
    if (m.motion == Motion::Idle || m.motion == Motion::Rest)
        p.Add("neck", {0, 0.1f * std::sin(kTau * ph), 0});
}

// Poses the rigid rigs by turret, barrel, mast and hull rather than by limbs; parts a machine
// lacks are skipped by Poser.
void MachinePose(const Creature& c, Poser& p, const FrameMotion& m, Xf& root) {
    const float ph = m.phase;
    switch (m.motion) {
        case Motion::Idle:
        case Motion::Rest:
            p.Add("turret", {0, 0.25f * std::sin(kTau * ph), 0});
            p.Add("barrel", {0, 0, 0.05f * std::sin(kTau * ph)});
            p.Add("mast", {0.03f * std::sin(kTau * ph), 0, 0});
            if (c.rig == Rig::Craft) root = Tip({0, 0, 0}, {0.04f * std::sin(kTau * ph), 0, 0});
            break;
        case Motion::Run: {
            const float q = Gait(m);
            if (c.rig == Rig::Droid) {
                // A rocking shuffle from foot to foot.
                root = Tip({0, 0, 0}, {0.1f * std::cos(kTau * q), 0, -0.05f});
                p.Add("leg_l", {0, 0, 0.2f * std::cos(kTau * q)});
                p.Add("leg_r", {0, 0, -0.2f * std::cos(kTau * q)});
                p.Add("turret", {0, 0.5f * std::sin(kTau * q), 0});
            } else {
                root =
                    Tip({0, 0, 0}, {0.04f * std::sin(kTau * q), 0, 0.03f * std::sin(kTau * 2 * q)});
                // The hull above rolls once and pitches twice per cycle; the turret's slight turn
                // follows the roll.
                p.Add("turret", {0, 0.1f * std::sin(kTau * q), 0});
            }
            break;
        }
        case Motion::Attack: {
            const float aim = Ease(ph / 0.3f) * (1 - Ease((ph - 0.8f) / 0.2f));
            float kick = 0;
            // Three recoils, at 0.30 to 0.42, 0.47 to 0.59 and 0.64 to 0.76. The windows do not
            // overlap, so the sum stays within 1, and they fall while aim is held at full.
            for (int k = 0; k < 3; ++k)
                kick += Bump(ph, 0.3f + 0.17f * float(k), 0.42f + 0.17f * float(k));
            p.Add("barrel", {0, 0, 0.15f * aim + 0.12f * kick});
            p.Add("turret", {0, 0.15f * kick, 0});
            p.Side("leg", {0, 0, 0});
            root = Tip({-0.5f, 0, 0}, {0, 0, 0.04f * kick});
            break;
        }
        case Motion::Death: {
            // The top is knocked off and lies beside the hull; the body tilts.
            const float fall = std::pow(assets::Clamp(ph / 0.75f, 0, 1), 1.5f);
            // A tank keeps its turret seated and its barrel turns the other way from that of the
            // other rigs.
            if (c.rig != Rig::Tank) p.Add("turret", {1.4f * fall, 0.6f * fall, 0});
            p.Add("barrel", {0, 0, (c.rig == Rig::Tank ? 0.3f : -0.5f) * fall});
            p.Add("mast", {1.3f * fall, 0, 0});
            p.Add("top", {0, 0, 3.1f * fall});
            p.Add("fin", {1.5f * fall, 0, 0});
            p.Side("leg", {-1.2f * fall, 0, 0});
            // A droid goes over backward by a full right angle; the other rigs just settle into a
            // slight tilt.
            if (c.rig == Rig::Droid)
                root = Tip({-0.25f, 0, 0}, {0, 0, (kPi / 2) * fall});
            else
                root = Tip({0, 0, 0.5f}, {0.12f * fall, 0, -0.1f * fall});
            break;
        }
        case Motion::Victory:
            // One whole turn, eased at both ends, so the turret stops facing where it started;
            // phase 0.5 is exactly half way round.
            p.Add("turret", {0, kTau * Ease(ph), 0});
            break;
    }
}

}  // namespace

// Chooses the pose routine by rig. The turns are added to what local already holds, so the caller
// must pass one entry per bone with its starting angles, and must not reuse a vector that has been
// posed before.
void PoseOf(const Creature& c, const Body& b, const FrameMotion& m, std::vector<Vec3>& local,
            Xf& root) {
    Poser p{b, local};
    // Unlike local, the root is reset here, because many motions never assign it.
    root = Xf{};
    switch (c.rig) {
        case Rig::Biped:
        case Rig::Floater:
        case Rig::Walker:
            BipedPose(c, p, m, root);
            break;
        case Rig::Quadruped:
        case Rig::Centaur:
        case Rig::Hydra:
            BeastPose(c, p, m, root);
            break;
        case Rig::Spider:
            SpiderPose(p, m, root);
            break;
        case Rig::Tank:
        case Rig::Droid:
        case Rig::Craft:
        case Rig::Still:
            MachinePose(c, p, m, root);
            break;
    }
}

}  // namespace figures
