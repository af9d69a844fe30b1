// SetupLights on the null-device engine: the ambient level, the main
// light's range and attenuation by the brightness bar.
#include "figure_fixture.h"

#include "engine3d/objects/light.h"
#include "game/lights.h"

using namespace game;

namespace {

class LightsTest : public FigureTest {
protected:
    void SetUp() override {
        FigureTest::SetUp();
        ASSERT_EQ(engine->AddLight("Light1"), 0);
        AmbientLevel = 120;
        AmbientMinimum = 30;
        AttenuationFactor = 0.5f;
    }
    void TearDown() override {
        AmbientLevel = 100;
        AmbientMinimum = 50;
        AttenuationFactor = 0.5f;
        Brightness = 1.0f;
        FigureTest::TearDown();
    }
    // The main light source: base radius 20, lower bound 8.
    void AddMainLight(float baseRadius = 20.0f) {
        engine->AddLightSource(D3DVECTOR{1, 9, 2}, D3DCOLORVALUE{0.9f, 0.8f, 0.7f, 1},
                               D3DCOLORVALUE{0.1f, 0.2f, 0.3f, 1}, D3DCOLORVALUE{1, 1, 1, 1},
                               baseRadius, baseRadius == 0 ? 0.0f : 8.0f, baseRadius, 1);
    }
    DWORD Ambient() const {
        DWORD value = 0;
        engine->Device->GetRenderState(D3DRS_AMBIENT, &value);
        return value;
    }
};

DWORD Grey(int level) {
    return DWORD(level) << 16 | DWORD(level) << 8 | DWORD(level);
}

}  // namespace

// The bar's value against its 200: ambient level, range and attenuation.
TEST_F(LightsTest, BrightnessSetsAmbientRangeAndAttenuation) {
    struct Case {
        int Bar;
        float Brightness;
        int Level;
        float Range, Attenuation1;
    };
    const Case cases[] = {
        {200, 1.0f, 120, 20.0f, 0.0f}, {100, 0.5f, 60, 10.0f, 0.25f},
        {0, 0.0f, 30, 8.0f, 0.3f},  // never below the lower bounds
        {250, 1.0f, 120, 20.0f, 0.0f}, {1, 0.005f, 30, 8.0f, 0.3f},
    };
    AddMainLight();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Bar);
        window->Brightness = c.Bar;
        SetupLights();
        EXPECT_FLOAT_EQ(Brightness, c.Brightness);
        EXPECT_EQ(Ambient(), Grey(c.Level));
        const TD3DLight& light = *engine->Lights[0];
        EXPECT_FLOAT_EQ(Radius(engine->LightSources[0]), c.Range);
        EXPECT_FLOAT_EQ(light.Light.Range, c.Range);
        EXPECT_FLOAT_EQ(light.Light.Attenuation0, 0.8f);
        EXPECT_NEAR(light.Light.Attenuation1, c.Attenuation1, 1e-6f);
        EXPECT_EQ(light.Light.Type, D3DLIGHT_POINT);
        EXPECT_TRUE(light.Enabled);
        EXPECT_FLOAT_EQ(light.Light.Position.y, 9.0f);
        EXPECT_FLOAT_EQ(light.Light.Diffuse.r, 0.9f);
        EXPECT_FLOAT_EQ(light.Light.Ambient.b, 0.3f);
    }
}

// Ambient levels round halves to the even neighbour.
TEST_F(LightsTest, AmbientLevelRoundsHalvesToEven) {
    AmbientMinimum = 0;
    AmbientLevel = 5;
    window->Brightness = 100;  // 2.5
    SetupLights();
    EXPECT_EQ(Ambient(), Grey(2));
    AmbientLevel = 7;  // 3.5
    SetupLights();
    EXPECT_EQ(Ambient(), Grey(4));
}

// Without a light source the light keeps its defaults at (0, 7, 7).
TEST_F(LightsTest, EmptyLightList) {
    window->Brightness = 100;
    SetupLights();
    const TD3DLight& light = *engine->Lights[0];
    EXPECT_FLOAT_EQ(light.Light.Range, 500.0f);
    EXPECT_FLOAT_EQ(light.Light.Attenuation0, 0.8f);
    EXPECT_FLOAT_EQ(light.Light.Attenuation1, 0.2f);
    EXPECT_FLOAT_EQ(light.Light.Position.y, 7.0f);
    EXPECT_FLOAT_EQ(light.Light.Position.z, 7.0f);
    EXPECT_EQ(light.Light.Type, D3DLIGHT_POINT);
}

// A main light left all zero (scene 0 built first) has no base radius: no
// division by it, no linear attenuation.
TEST_F(LightsTest, ZeroBaseRadiusGivesNoAttenuation) {
    AddMainLight(0.0f);
    window->Brightness = 100;
    SetupLights();
    const TD3DLight& light = *engine->Lights[0];
    EXPECT_FLOAT_EQ(light.Light.Attenuation1, 0.0f);
    EXPECT_FLOAT_EQ(light.Light.Range, 0.0f);
    EXPECT_FALSE(std::isnan(light.Light.Attenuation1));
}

// Without a ready device nothing changes, not even the brightness.
TEST_F(LightsTest, NothingWithoutADevice) {
    Brightness = 0.25f;
    engine->Initialised = false;
    window->Brightness = 200;
    SetupLights();
    EXPECT_FLOAT_EQ(Brightness, 0.25f);
    engine->Initialised = true;
}
