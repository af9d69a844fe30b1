// The options panel's pure rules: the sliders' mouse maths (halves to even,
// the widget keeps the range), the piece-set and material coupling, the
// player item of a player record and the volume in hundredths of a decibel.
#include <gtest/gtest.h>

#include "app/optionrules.h"
#include "app/widgets.h"
#include "tests/app/engines/enginetestkit.h"

namespace {

// Checks the rules with plain values; only the slider's own range needs a widget. SliderValue
// turns a mouse position into a value without limiting it, and TProgressSlider does the limiting,
// so the two tests on sliders belong together. The coupling test passes the choice as it stands
// after the user's change, along with which list was changed.
TEST(OptionRules, SliderValuesAsOneTable) {
    struct TRow {
        const char* Name;
        TSliderFormula Formula;
        int X, W, Min, Max, Value;
    };
    using F = TSliderFormula;
    // Span is Min + X * (Max - Min) / W, rounded once at the end: 8 + 3 * 6 / 12 = 9.5 gives 10,
    // and 8.5 gives 8. For the animation speed the order shows: 15 * 10 / 100 + 1 = 2.5 gives 2,
    // while rounding 1.5 first and then adding 1 would give 3. A width of 0 must not be divided by
    // and yields Min.
    const TRow rows[] = {
        {"volume left end", F::Volume, 0, 100, 0, 50, 0},
        {"volume right end", F::Volume, 100, 100, 0, 50, 50},
        {"volume 0.5 to 0", F::Volume, 1, 100, 0, 50, 0},
        {"volume 1.5 to 2", F::Volume, 3, 100, 0, 50, 2},
        {"volume 2.5 to 2", F::Volume, 5, 100, 0, 50, 2},
        {"anim speed left end", F::AnimSpeed, 0, 100, 1, 11, 1},
        {"anim speed right end", F::AnimSpeed, 100, 100, 1, 11, 11},
        {"anim speed 2.5 to 2 (the +1 before rounding)", F::AnimSpeed, 15, 100, 1, 11, 2},
        {"anim speed 3.5 to 4", F::AnimSpeed, 25, 100, 1, 11, 4},
        {"brightness left end", F::Span, 0, 400, 0, 200, 0},
        {"brightness 0.5 to 0", F::Span, 1, 400, 0, 200, 0},
        {"brightness 1.5 to 2", F::Span, 3, 400, 0, 200, 2},
        {"brightness right end", F::Span, 400, 400, 0, 200, 200},
        {"figure size left end", F::Span, 0, 12, 8, 14, 8},
        {"figure size 8.5 to 8", F::Span, 1, 12, 8, 14, 8},
        {"figure size 9.5 to 10", F::Span, 3, 12, 8, 14, 10},
        {"figure size right end", F::Span, 12, 12, 8, 14, 14},
        {"past the right end is handed on", F::Span, 600, 400, 0, 200, 300},
        {"no width gives min", F::Span, 5, 0, 8, 14, 8},
    };
    for (const TRow& r : rows)
        EXPECT_EQ(SliderValue(r.Formula, r.X, r.W, r.Min, r.Max), r.Value) << r.Name;
}

TEST(OptionRules, SliderWidgetKeepsItsRange) {
    // A QWidget cannot be built without an application object.
    EnsureApplication();
    TProgressSlider brightness(nullptr, 0, 200);
    // The formula gives 600 * 200 / 400 = 300 here, and the widget cuts it to 200.
    brightness.SetPosition(SliderValue(TSliderFormula::Span, 600, 400, 0, 200));
    EXPECT_EQ(brightness.Position(), 200);
    brightness.SetPosition(-3);
    EXPECT_EQ(brightness.Position(), 0);
}

TEST(OptionRules, PieceSetAndMaterialCouplingAsOneTable) {
    struct TRow {
        const char* Name;
        TPieceChoice Before;
        TPieceList Changed;
        TPieceChoice After;
    };
    using L = TPieceList;
    // Each triple is White's set, Black's set, material. In these rows sets 0 to 4 are static and
    // those from 6 up animated. Set 1 and material 1 go together for both sides. Traced for {7, 1,
    // 1} with White changed: Black's static 1 cannot stay beside an animated White and becomes 7,
    // and as neither set is 1 any more, material 1 gives way to 3.
    const TRow rows[] = {
        {"a static set for White goes to Black", {3, 7, 0}, L::WhiteSet, {3, 3, 0}},
        {"a static set for Black goes to White", {9, 4, 0}, L::BlackSet, {4, 4, 0}},
        {"animated for White beside a static Black is copied", {6, 2, 0}, L::WhiteSet, {6, 6, 0}},
        {"two animated sets may differ", {6, 8, 0}, L::WhiteSet, {6, 8, 0}},
        {"Black animated beside animated White stays", {6, 10, 0}, L::BlackSet, {6, 10, 0}},
        {"material 1 sets both sets to 1", {6, 8, 1}, L::Material, {1, 1, 1}},
        {"another material leaves the sets", {6, 8, 4}, L::Material, {6, 8, 4}},
        {"a set change away from 1 under material 1 gives 3", {2, 1, 1}, L::WhiteSet, {2, 2, 3}},
        {"Black away from 1 under material 1 gives 3", {1, 0, 1}, L::BlackSet, {0, 0, 3}},
        {"animated White under material 1 gives 3", {7, 1, 1}, L::WhiteSet, {7, 7, 3}},
        {"White's set 1 brings material 1", {1, 8, 5}, L::WhiteSet, {1, 1, 1}},
        {"Black's set 1 brings material 1 through White", {0, 1, 0}, L::BlackSet, {1, 1, 1}},
        {"set 1 under material 1 stays", {1, 1, 1}, L::WhiteSet, {1, 1, 1}},
    };
    for (const TRow& r : rows) EXPECT_EQ(CouplePieceChoice(r.Before, r.Changed), r.After) << r.Name;
}

TEST(OptionRules, PlayerItemsAndVolumes) {
    EXPECT_EQ(PlayerItemFor(false, 3), 0);
    EXPECT_EQ(PlayerItemFor(true, -1), 1);
    // Every negative number shares item 1; from 0 on the item is the number plus 2, so 4 gives 6.
    EXPECT_EQ(PlayerItemFor(true, -2), 1);
    EXPECT_EQ(PlayerItemFor(true, 0), 2);
    EXPECT_EQ(PlayerItemFor(true, 4), 6);

    // The value is 100 * volume - 5000, with 0 as the ceiling: 25 gives -2500, and 60 would give
    // 1000 but stays at 0.
    const std::pair<int, int> volumes[] = {{0, -5000}, {25, -2500}, {50, 0}, {60, 0}};
    for (auto [volume, db] : volumes) EXPECT_EQ(VolumeHundredthsDb(volume), db) << volume;
}

}  // namespace
