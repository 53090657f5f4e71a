// The facade and the buffer manager behind it: volumes, effect ids, path
// keys, the reuse of sound ids, and a fresh start after end().
#include <AL/al.h>
#include <AL/alc.h>

#include "KiteAudio/linux/CDSimpleAudioEngine.h"
#include "KiteAudio/linux/CDSoundEngine.h"
#include "audio_test_support.h"

namespace {

using namespace audiotest;
using KiteAudio::SimpleAudioEngine;

// Reads the OpenAL state of a source name. These tests pass effect ids from playEffect straight in
// as source names.
ALint stateOf(ALuint source) {
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

class SimpleAudioEngineTest : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        ASSERT_TRUE(writeTone(file("hit.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 0.2));
    }
    // Fetched through the shared manager on each call, so after end() it returns the new engine.
    CDSoundEngine* soundEngine() { return CDAudioManager::sharedManager()->soundEngine(); }
};

// Out-of-range volumes are stored as the nearest bound. The checks use exact equality because a
// clamped value is the bound itself.
TEST_F(SimpleAudioEngineTest, VolumesAreClampedToZeroToOne) {
    SimpleAudioEngine* engine = SimpleAudioEngine::sharedEngine();
    const struct {
        float given, stored;
    } cases[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.25f, 0.25f}, {1.0f, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        engine->setBackgroundMusicVolume(c.given);
        EXPECT_EQ(engine->getBackgroundMusicVolume(), c.stored);
        engine->setEffectsVolume(c.given);
        EXPECT_EQ(engine->getEffectsVolume(), c.stored);
    }
}

// An id below kPlayResultMuted names a real OpenAL source, which pause, resume and stop act on one
// at a time. A null or empty path returns kPlayResultMuted. Stopping that value must do nothing.
TEST_F(SimpleAudioEngineTest, EffectsPlayOnceLoadedAndFailuresAreMuted) {
    SimpleAudioEngine* engine = SimpleAudioEngine::sharedEngine();
    unsigned id = engine->playEffect(file("hit.wav").c_str(), true);
    ASSERT_LT(id, KiteAudio::kPlayResultMuted);
    EXPECT_EQ(stateOf(id), AL_PLAYING);
    engine->pauseEffect(id);
    EXPECT_EQ(stateOf(id), AL_PAUSED);
    engine->resumeEffect(id);
    EXPECT_EQ(stateOf(id), AL_PLAYING);
    engine->stopEffect(id);
    EXPECT_EQ(stateOf(id), AL_STOPPED);

    EXPECT_EQ(engine->playEffect(file("missing.wav").c_str()), 267312043u);
    EXPECT_EQ(engine->playEffect(nullptr), KiteAudio::kPlayResultMuted);
    EXPECT_EQ(engine->playEffect(""), KiteAudio::kPlayResultMuted);
    engine->preloadEffect(file("missing.wav").c_str());  // does nothing, says nothing
    engine->stopEffect(KiteAudio::kPlayResultMuted);
}

// The all-effects calls reach every playing effect, here two sources from the same file.
TEST_F(SimpleAudioEngineTest, AllEffectsPauseResumeAndStopTogether) {
    SimpleAudioEngine* engine = SimpleAudioEngine::sharedEngine();
    unsigned a = engine->playEffect(file("hit.wav").c_str(), true);
    unsigned b = engine->playEffect(file("hit.wav").c_str(), true);
    engine->pauseAllEffects();
    EXPECT_EQ(stateOf(a), AL_PAUSED);
    EXPECT_EQ(stateOf(b), AL_PAUSED);
    engine->resumeAllEffects();
    EXPECT_EQ(stateOf(a), AL_PLAYING);
    engine->stopAllEffects();
    EXPECT_EQ(stateOf(a), AL_STOPPED);
    EXPECT_EQ(stateOf(b), AL_STOPPED);
}

// Buffer ids are keyed on the exact path text. With the load flag false, bufferForFile only looks
// up, giving -1 for an unknown path. A failed load takes the lowest free id and gives it back, so
// three failures still leave id 2 free for "/./hit.wav".
TEST_F(SimpleAudioEngineTest, SoundIdsFollowThePathTextAndAreReused) {
    const std::string dir = scratch.path();
    CDBufferManager buffers(soundEngine());
    // Two spellings of one file are two sounds.
    EXPECT_EQ(buffers.bufferForFile(dir + "/hit.wav", true), 0);
    EXPECT_EQ(buffers.bufferForFile(dir + "//hit.wav", true), 1);
    EXPECT_EQ(buffers.bufferForFile(dir + "/hit.wav", true), 0);
    EXPECT_EQ(buffers.bufferForFile(dir + "/./hit.wav", false), -1);

    // A path that keeps failing takes the same free id each time and gives it back.
    for (int attempt = 0; attempt < 3; ++attempt)
        EXPECT_EQ(buffers.bufferForFile(dir + "/missing.wav", true), -1);
    EXPECT_EQ(buffers.bufferForFile(dir + "/./hit.wav", true), 2);

    // A released id goes to the next new path.
    buffers.releaseBufferForFile(dir + "//hit.wav");
    // Releasing a path invalidates its buffer and forgets the key. The freed id 1 then goes to the
    // next new path, other.wav. Releasing a path that was never loaded does nothing.
    EXPECT_FALSE(soundEngine()->validateBufferId(1));
    EXPECT_EQ(buffers.bufferForFile(dir + "//hit.wav", false), -1);
    ASSERT_TRUE(writeTone(file("other.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 0.1));
    EXPECT_EQ(buffers.bufferForFile(dir + "/other.wav", true), 1);
    buffers.releaseBufferForFile(dir + "/never-loaded.wav");
}

// Unloading frees id 0 and its buffer. The next new path takes id 0 again, and id 1 stays unused.
TEST_F(SimpleAudioEngineTest, UnloadEffectFreesItsIdForTheNextPath) {
    SimpleAudioEngine* engine = SimpleAudioEngine::sharedEngine();
    ASSERT_TRUE(writeTone(file("other.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 0.2));
    engine->preloadEffect(file("hit.wav").c_str());
    ASSERT_TRUE(soundEngine()->validateBufferId(0));
    engine->unloadEffect(file("hit.wav").c_str());
    EXPECT_FALSE(soundEngine()->validateBufferId(0));
    EXPECT_LT(engine->playEffect(file("other.wav").c_str()), KiteAudio::kPlayResultMuted);
    EXPECT_TRUE(soundEngine()->validateBufferId(0));
    EXPECT_FALSE(soundEngine()->validateBufferId(1));
}

// Empty files, bogus headers and a truncated WAV all return kPlayResultMuted. The final play of
// the intact file shows these failures left the engine able to play.
TEST_F(SimpleAudioEngineTest, BadFilesPlayNothing) {
    SimpleAudioEngine* engine = SimpleAudioEngine::sharedEngine();
    const std::string whole = readBytes(file("hit.wav"));
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty.wav", ""},
        {"empty.ogg", ""},
        {"words.wav", "RIFF----WAVE and then words"},
        {"words.mp3", "ID3 but then nothing of an mp3"},
        {"truncated.wav", whole.substr(0, whole.size() / 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(file(c.name), c.bytes);
        EXPECT_EQ(engine->playEffect(file(c.name).c_str()), KiteAudio::kPlayResultMuted);
    }
    EXPECT_LT(engine->playEffect(file("hit.wav").c_str()), KiteAudio::kPlayResultMuted);
}

// end() clears the current context and leaves the manager uninitialised. sharedEngine() then
// builds a new manager whose context is current and whose buffer table is empty.
TEST_F(SimpleAudioEngineTest, EndThenSharedEngineStartsAfresh) {
    SimpleAudioEngine* first = SimpleAudioEngine::sharedEngine();
    first->playEffect(file("hit.wav").c_str(), true);
    SimpleAudioEngine::end();
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    EXPECT_EQ(CDAudioManager::sharedManagerState(), kAMStateUninitialised);

    SimpleAudioEngine* second = SimpleAudioEngine::sharedEngine();
    ASSERT_NE(second, nullptr);
    CDSoundEngine* newSoundEngine = soundEngine();
    ASSERT_TRUE(newSoundEngine->functioning());
    EXPECT_EQ(alcGetCurrentContext(), newSoundEngine->openALContext());
    // Nothing of the old engine is left: the path loads anew into id 0.
    EXPECT_FALSE(newSoundEngine->validateBufferId(0));
    EXPECT_LT(second->playEffect(file("hit.wav").c_str()), KiteAudio::kPlayResultMuted);
    EXPECT_TRUE(newSoundEngine->validateBufferId(0));
}

// The hash upper-cases each character and multiplies the running 32-bit value by 16777619 before
// XOR-ing the character in. An empty string stays 0, and "a" gives 0 × 16777619 ^ 'A' = 65.
TEST_F(SimpleAudioEngineTest, TypeHashUpperCasesAndMultipliesFirst) {
    const struct {
        const char* text;
        uint32_t hash;
    } cases[] = {
        {"", 0u},
        {"a", 65u},           // 'A'
        {"ab", 1090545169u},  // 65 * 16777619 = 1090545235, then ^ 'B'
        {"AB", 1090545169u},
        // The third letter's product passes 2^32 and wraps.
        {"abc", uint32_t(uint64_t(1090545169u) * 16777619u) ^ uint32_t('C')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(KiteAudio::getHashCodeByString(c.text), c.hash);
    }
}

}  // namespace
