// Property modifiers, their interpolator, and interrupt target groups.
#include <AL/al.h>

#include "KiteAudio/linux/CDAudioModifiers.h"
#include "KiteAudio/linux/CDSoundEngine.h"
#include "audio_test_support.h"

namespace {

using namespace audiotest;

// Each row builds an interpolator from a curve type, a start and an end, then checks
// interpolate(t) to within 1e-6. For linear, 1 → 0 at t = 0.25 gives 1 + (0 − 1) × 0.25 = 0.75. A
// t past 1 yields the end value.
TEST(CDFloatInterpolatorTest, CurvesFromStartToEnd) {
    const struct {
        int type;
        float start, end, t, expected;
    } cases[] = {
        {kIT_Linear, 1, 0, 0.25f, 0.75f},
        {kIT_Linear, 1, 0, 1.2f, 0.0f},  // past the end: the end value
        {kIT_SCurve, 0, 10, 0.5f, 5.0f},
        {kIT_SCurve, 0, 10, 0.25f, 1.5625f},  // 0.0625 * 2.5
        {kIT_Exponential, 0, 1, 0.5f, 0.030250f},  // 2^-5 - 0.001
        {kIT_Exponential, 0, 1, 0.0f, 0.0f},
        {kIT_Exponential, 1, 0, 0.1f, 0.5f},  // 1 + (0 - 1) * (1 - 2^-1)
        {kIT_Exponential, 2, 2, 0.1f, 2.0f},  // level counts as falling
        {7, 3, 9, 0.5f, 0.0f},                // unknown curve
        {7, 3, 9, 1.0f, 9.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " t " << c.t);
        CDFloatInterpolator interpolator(c.type, c.start, c.end);
        EXPECT_NEAR(interpolator.interpolate(c.t), c.expected, 1e-6);
    }
}

// Fixture with its own CDSoundEngine, apart from the shared manager. It loads a 0.2 s 440 Hz mono
// tone into buffer 0 and keeps a looping source playing, so a modifier that stops its target can
// be seen doing so.
class ModifierTest : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        engine.reset(new CDSoundEngine());
        std::vector<short> pcm = tone(440, 22050, 0.2);
        // The size is in bytes: the sample count times 2 for 16-bit mono.
        ASSERT_TRUE(engine->loadBufferFromData(0, pcm.data(), AL_FORMAT_MONO16, ALsizei(pcm.size() * 2), 22050));
        source = engine->soundSourceForSound(0, 0);
        ASSERT_TRUE(source);
        source->setLooping(true);
        ASSERT_TRUE(source->play());
    }
    // The source is released before the engine it came from. Only then does the base TearDown end
    // the shared audio layer.
    void TearDown() override {
        source.reset();
        engine.reset();
        AudioTest::TearDown();
    }
    std::unique_ptr<CDSoundEngine> engine;
    std::unique_ptr<CDSoundSource> source;
};

// With the stop flag set, a value partway through only moves the gain. At t = 1.2 the gain reaches
// the end value of 0 and the source stops.
TEST_F(ModifierTest, FaderSetsGainAndStopsTheSourceAtTheEnd) {
    CDSoundSourceFader fader(source.get(), kIT_Linear, 1.0f, 0.0f);
    fader.setStopTargetWhenComplete(true);
    fader.modify(0.25f);
    EXPECT_FLOAT_EQ(source->gain(), 0.75f);
    EXPECT_TRUE(source->isPlaying());
    fader.modify(1.2f);
    EXPECT_FLOAT_EQ(source->gain(), 0.0f);
    EXPECT_FALSE(source->isPlaying());
}

// Linear pan from −1 to 1 at t = 0.75 gives −1 + 2 × 0.75 = 0.5. The S-curve at its midpoint lands
// halfway: 1.5 for 1..2, and 2.0 once the end becomes 3. The engine fader moves the master gain,
// and its stop flag stops the engine's sources.
TEST_F(ModifierTest, EachModifierMovesItsOwnProperty) {
    CDSoundSourcePanner panner(source.get(), kIT_Linear, -1.0f, 1.0f);
    panner.modify(0.75f);
    EXPECT_FLOAT_EQ(source->pan(), 0.5f);
    CDSoundSourcePitchBender bender(source.get(), kIT_SCurve, 1.0f, 2.0f);
    bender.modify(0.5f);
    EXPECT_FLOAT_EQ(source->pitch(), 1.5f);
    // Changing the end value reaches the interpolator too.
    bender.setEndValue(3.0f);
    bender.modify(0.5f);
    EXPECT_FLOAT_EQ(source->pitch(), 2.0f);

    CDSoundEngineFader engineFader(engine.get(), kIT_Linear, 1.0f, 0.0f);
    engineFader.setStopTargetWhenComplete(true);
    engineFader.modify(0.5f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.5f);
    EXPECT_TRUE(source->isPlaying());
    engineFader.modify(1.0f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.0f);
    EXPECT_FALSE(source->isPlaying());
    // Without the flag the end value is set and nothing stops.
    ASSERT_TRUE(source->play());
    engineFader.setStopTargetWhenComplete(false);
    engineFader.modify(1.0f);
    EXPECT_TRUE(source->isPlaying());
}

// A mute set on a group before a target joins is applied when the target is added, and nested
// groups pass it on to their own targets. Disabling stops a playing source and makes play()
// refuse. A removed target keeps its last settings when the group changes afterwards.
TEST_F(ModifierTest, GroupPassesItsSwitchesOn) {
    CDAudioInterruptTargetGroup group;
    group.setMute(true);
    group.addAudioInterruptTarget(source.get());
    EXPECT_TRUE(source->mute());
    CDAudioInterruptTargetGroup inner;
    group.addAudioInterruptTarget(&inner);
    inner.addAudioInterruptTarget(engine.get());
    EXPECT_TRUE(engine->mute());

    group.setEnabled(false);
    EXPECT_FALSE(source->enabled());
    EXPECT_FALSE(engine->enabled());
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FALSE(source->play());

    group.removeAudioInterruptTarget(source.get());
    group.setMute(false);
    group.setEnabled(true);
    EXPECT_TRUE(source->mute());
    EXPECT_FALSE(source->enabled());
    EXPECT_FALSE(engine->mute());
    EXPECT_TRUE(engine->enabled());
}

}  // namespace
