// The OpenAL sound engine on the null output: buffer table, source search
// within groups, group switches and the master gain.
#include <AL/al.h>
#include <AL/alc.h>

#include <atomic>
#include <memory>
#include <set>

#include "KiteAudio/linux/CDNotifications.h"
#include "KiteAudio/linux/CDSoundEngine.h"
#include "audio_test_support.h"

namespace {

using namespace audiotest;

// Tests of CDSoundEngine on the null output, with each check read straight from OpenAL: stateOf
// asks a source for its play state, so a test sees what the engine did to the source and not only
// what it reports. The fixture builds a fresh engine after AudioTest's setup and drops it before
// AudioTest's teardown. load puts a short tone from tone() at 44100 Hz into a slot. Most tests
// play looping sounds through playLooping, so a source stays busy until the engine stops or reuses
// it. They then check buffer slots, source rotation within groups, group and engine switches, gain
// and muting, held sources and background loading.
ALint stateOf(ALuint source) {
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

class SoundEngineTest : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        engine.reset(new CDSoundEngine());
        ASSERT_TRUE(engine->functioning());
        // Every test below relies on the full CD_SOURCE_LIMIT sources having been granted.
        ASSERT_EQ(engine->sourceTotal(), CD_SOURCE_LIMIT);
    }
    void TearDown() override {
        engine.reset();
        AudioTest::TearDown();
    }
    // A short 16-bit mono sound in the given slot.
    void load(int soundId, double seconds = 0.2) {
        std::vector<short> pcm = tone(440, 44100, seconds);
        ASSERT_TRUE(engine->loadBufferFromData(soundId, pcm.data(), AL_FORMAT_MONO16,
                                               ALsizei(pcm.size() * 2), 44100));
    }
    // Looping, so the source keeps playing and stays taken until something stops or reuses it.
    ALuint playLooping(int soundId, int group = 0) { return engine->playSound(soundId, group, 1, 0, 1, true); }

    std::unique_ptr<CDSoundEngine> engine;
};

// Growth rounds past the id: id 64 does not fit a 64-slot table, so it grows by 16 to 80; id 80
// needs 96; id 63 leaves the table at 64.
TEST_F(SoundEngineTest, BufferTableGrowsInStepsOfSixteenUntilTheIdFits) {
    // The table size shows in unloadBuffer, which answers false only for ids
    // outside the table.
    const struct {
        int id;
        int slotsAfter;
    } cases[] = {{64, 80}, {80, 96}, {63, 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // A new engine per case, so each growth starts again from the starting table.
        engine.reset(new CDSoundEngine());
        load(c.id);
        EXPECT_TRUE(engine->validateBufferId(c.id));
        // The last slot answers true although nothing is loaded there; the next one lies outside
        // the table.
        EXPECT_TRUE(engine->unloadBuffer(c.slotsAfter - 1));
        EXPECT_FALSE(engine->unloadBuffer(c.slotsAfter));
    }
}

TEST_F(SoundEngineTest, DurationFollowsTheFormat) {
    std::vector<char> oneSecondOfBytes(88200);
    const struct {
        ALenum format;
        float seconds;
    } cases[] = {
        {AL_FORMAT_MONO16, 1.0f},   // 44100 samples of 2 bytes
        {AL_FORMAT_MONO8, 2.0f},    // the same bytes last twice as long
        {AL_FORMAT_STEREO8, 1.0f},
        {AL_FORMAT_STEREO16, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        // Slot 3 is reloaded in each case, so a load replaces what the slot held.
        ASSERT_TRUE(engine->loadBufferFromData(3, oneSecondOfBytes.data(), c.format, 88200, 44100));
        // Duration is bytes over frequency times bytes per frame: stereo 16-bit has 4-byte frames,
        // so 88200 / (44100 × 4) = 0.5 s.
        EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(3), c.seconds);
        EXPECT_EQ(engine->bufferSizeInBytes(3), 88200);
        EXPECT_EQ(engine->bufferFrequencyInHertz(3), 44100);
    }
}

TEST_F(SoundEngineTest, InvalidOrEmptySoundIdsAnswerMinusOne) {
    load(2);
    ASSERT_TRUE(engine->unloadBuffer(2));
    // -1 is negative, 2 was unloaded, 5 was never loaded, 64 lies just past the table (slot 2 did
    // not grow it) and 1000 lies far past it.
    for (int id : {-1, 2, 5, 64, 1000}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(engine->validateBufferId(id));
        EXPECT_EQ(engine->bufferSizeInBytes(id), -1);
        EXPECT_EQ(engine->bufferFrequencyInHertz(id), -1);
        EXPECT_EQ(engine->bufferDurationInSeconds(id), -1.0f);
        EXPECT_EQ(engine->playSound(id, 0, 1, 0, 1, false), kPlayResultMuted);
    }
    // A negative id, null data and an id too large to grow the table to are all refused.
    EXPECT_FALSE(engine->loadBufferFromData(-1, "xx", AL_FORMAT_MONO8, 2, 8000));
    EXPECT_FALSE(engine->loadBufferFromData(7, nullptr, AL_FORMAT_MONO8, 2, 8000));
    EXPECT_FALSE(engine->loadBufferFromData(1 << 30, "xx", AL_FORMAT_MONO8, 2, 8000));
}

TEST_F(SoundEngineTest, UnloadingStopsAndDetachesThePlayingSound) {
    load(0);
    ALuint source = playLooping(0);
    ASSERT_EQ(stateOf(source), AL_PLAYING);
    // Unloading stops the source and takes its buffer off it, which leaves AL_BUFFER at 0.
    ASSERT_TRUE(engine->unloadBuffer(0));
    EXPECT_EQ(stateOf(source), AL_STOPPED);
    ALint attached = -1;
    alGetSourcei(source, AL_BUFFER, &attached);
    EXPECT_EQ(attached, 0);
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), kPlayResultMuted);
    load(0);  // the slot takes a new sound
    EXPECT_NE(engine->playSound(0, 0, 1, 0, 1, false), kPlayResultMuted);
}

// CD_SOURCE_LIMIT is 32 here: the first 32 plays take distinct sources, and the 33rd, finding
// every source busy in an interruptible group, takes the one used first.
TEST_F(SoundEngineTest, ThirtyThirdLoopingSoundTakesTheFirstSource) {
    load(0);
    std::vector<ALuint> ids;
    for (int i = 0; i < CD_SOURCE_LIMIT + 1; ++i) ids.push_back(playLooping(0));
    std::set<ALuint> distinct(ids.begin(), ids.begin() + CD_SOURCE_LIMIT);
    EXPECT_EQ(distinct.size(), size_t(CD_SOURCE_LIMIT));
    // No play returned one of the result codes in place of a source.
    EXPECT_EQ(distinct.count(kPlayResultMuted) + distinct.count(kPlayResultNoSource), 0u);
    EXPECT_EQ(ids[32], ids[0]);
    for (ALuint id : distinct) EXPECT_EQ(stateOf(id), AL_PLAYING);
    // The old id now names the newer sound: stopping it stops that one.
    engine->stopSound(ids[0]);
    EXPECT_EQ(stateOf(ids[32]), AL_STOPPED);
    EXPECT_EQ(stateOf(ids[1]), AL_PLAYING);
}

TEST_F(SoundEngineTest, FullNonInterruptibleGroupRefusesTheNextSound) {
    load(0);
    engine->setSourceGroupNonInterruptible(0, true);
    std::vector<ALuint> ids;
    for (int i = 0; i < CD_SOURCE_LIMIT; ++i) {
        ids.push_back(playLooping(0));
        // Real source ids sort below the result codes.
        ASSERT_LT(ids.back(), kPlayResultMuted);
    }
    // Every source is playing and the group may not interrupt any of them, so the play is refused.
    EXPECT_EQ(playLooping(0), kPlayResultNoSource);
    EXPECT_EQ(kPlayResultNoSource, 267313068u);
    // A source that went quiet is found wherever it is.
    engine->stopSound(ids[5]);
    EXPECT_EQ(playLooping(0), ids[5]);
    // Only the quiet source was reused; its neighbour keeps playing.
    EXPECT_EQ(stateOf(ids[4]), AL_PLAYING);
}

TEST_F(SoundEngineTest, DisabledGroupStopsItsSoundsAndPlaysNothing) {
    load(0);
    ALuint source = playLooping(0);
    // Disabling the group stops what it plays, and while it stays off every play into it answers
    // muted.
    engine->setSourceGroupEnabled(0, false);
    EXPECT_FALSE(engine->sourceGroupEnabled(0));
    EXPECT_EQ(stateOf(source), AL_STOPPED);
    EXPECT_EQ(playLooping(0), kPlayResultMuted);
    EXPECT_EQ(kPlayResultMuted, 267312043u);
    engine->setSourceGroupEnabled(0, true);
    EXPECT_EQ(stateOf(playLooping(0)), AL_PLAYING);
    // Group ids that name no group count as disabled and are otherwise ignored.
    engine->setSourceGroupEnabled(5, true);
    EXPECT_EQ(playLooping(5), kPlayResultMuted);
}

// Each case plays, then pauses or stops, then resumes: only the paused source comes back to
// AL_PLAYING.
TEST_F(SoundEngineTest, ResumeRestartsOnlyPausedSounds) {
    load(0);
    const struct {
        const char* name;
        void (CDSoundEngine::*before)(ALuint);
        ALint after;
    } cases[] = {
        {"paused", &CDSoundEngine::pauseSound, AL_PLAYING},
        {"stopped", &CDSoundEngine::stopSound, AL_STOPPED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ALuint source = playLooping(0);
        (engine.get()->*c.before)(source);
        engine->resumeSound(source);
        EXPECT_EQ(stateOf(source), c.after);
    }
    // Result codes as ids are harmless.
    engine->resumeSound(kPlayResultMuted);
    engine->stopSound(kPlayResultNoSource);
    // The engine leaves no AL error behind for these ids.
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST_F(SoundEngineTest, GroupsShareOutTheSourcesAndBadDefinitionsAreRefused) {
    load(0);
    // Sizes 0, 30 and 2 add up to all 32 sources, so group 2 gets the last two.
    EXPECT_TRUE(engine->defineSourceGroups({0, 30, 2}));
    EXPECT_EQ(engine->sourceGroupTotal(), 3);
    // A group of no sources has nothing to give, and reads nothing to say so.
    EXPECT_EQ(playLooping(0, 0), kPlayResultNoSource);
    // Group 2 holds the last two slots and rotates between them.
    ALuint a = playLooping(0, 2), b = playLooping(0, 2), c = playLooping(0, 2);
    EXPECT_NE(a, b);
    EXPECT_EQ(c, a);

    // Each is refused: 20 + 20 asks for more than 32, 33 alone does too, and -1 is a negative
    // size.
    for (const std::vector<int>& bad : {std::vector<int>{20, 20}, std::vector<int>{33}, std::vector<int>{-1, 4}}) {
        EXPECT_FALSE(engine->defineSourceGroups(bad));
        // The earlier three-group definition stays in force.
        EXPECT_EQ(engine->sourceGroupTotal(), 3);
        EXPECT_EQ(stateOf(b), AL_PLAYING) << "a refused definition stops nothing";
    }
}

// Muting puts the listener gain at 0 but keeps the requested gain, which setMute(false) then
// applies: 0.8 is replaced by 0.3 while muted, and unmuting gives 0.3.
TEST_F(SoundEngineTest, MasterGainSetWhileMutedIsAppliedOnUnmute) {
    auto listenerGain = [] {
        ALfloat g = -1;
        alGetListenerf(AL_GAIN, &g);
        return g;
    };
    engine->setMasterGain(0.8f);
    engine->setMute(true);
    EXPECT_EQ(listenerGain(), 0.0f);
    engine->setMasterGain(0.3f);
    EXPECT_EQ(listenerGain(), 0.0f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.3f);
    engine->setMute(false);
    EXPECT_FLOAT_EQ(listenerGain(), 0.3f);
    // Unmuting what is not muted keeps the gain the caller set since.
    engine->setMasterGain(0.6f);
    engine->setMute(false);
    EXPECT_FLOAT_EQ(listenerGain(), 0.6f);
}

// Disabling the engine stops a playing source, and plays answer muted until it is enabled again.
TEST_F(SoundEngineTest, DisabledOrMutedEngine) {
    load(0);
    EXPECT_TRUE(engine->getGainWorks());
    ALuint source = playLooping(0);
    engine->setEnabled(false);
    EXPECT_EQ(stateOf(source), AL_STOPPED);
    EXPECT_EQ(playLooping(0), kPlayResultMuted);
    engine->setEnabled(true);
    EXPECT_EQ(stateOf(playLooping(0)), AL_PLAYING);
}

// Group 0 has two sources; holding one through a CDSoundSource leaves only the other for looping
// plays, so three plays never land on the held one.
TEST_F(SoundEngineTest, HeldSoundSourceIsSkippedByPlaysUntilReleased) {
    load(0);
    ASSERT_TRUE(engine->defineSourceGroups({2, 30}));
    std::unique_ptr<CDSoundSource> held = engine->soundSourceForSound(0, 0);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->soundId(), 0);
    EXPECT_FLOAT_EQ(held->gain(), 1.0f);
    EXPECT_FALSE(held->looping());
    const ALuint heldSource = held->sourceId();
    for (int i = 0; i < 3; ++i) EXPECT_NE(playLooping(0, 0), heldSource);
    ASSERT_TRUE(held->play());
    EXPECT_TRUE(held->isPlaying());
    EXPECT_FLOAT_EQ(held->durationInSeconds(), 0.2f);

    held->setGain(0.4f);
    // Muting sets the AL gain to 0 while gain() keeps 0.4; unmuting restores 0.4 on the source.
    held->setMute(true);
    EXPECT_FLOAT_EQ(held->gain(), 0.4f);
    ALfloat alGain = -1;
    alGetSourcef(heldSource, AL_GAIN, &alGain);
    EXPECT_EQ(alGain, 0.0f);
    held->setMute(false);
    alGetSourcef(heldSource, AL_GAIN, &alGain);
    EXPECT_FLOAT_EQ(alGain, 0.4f);

    // Dropping the holder returns the source to group 0, so one of the next two plays takes it.
    held.reset();
    bool reused = false;
    for (int i = 0; i < 2; ++i) reused |= playLooping(0, 0) == heldSource;
    EXPECT_TRUE(reused);
}

// Three requests, one for a file that does not exist: the notification still comes once, progress
// reaches 1 and only the missing slot stays empty; id 70 also grows the table past 64.
TEST_F(SoundEngineTest, LoadsFilesInTheBackgroundAndReports) {
    writeTone(file("a.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    writeTone(file("b.ogg"), SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    std::atomic<int> completions{0};
    int token = 0;
    // The token's address identifies the observer, which is removed before the token and the
    // counter go out of scope.
    CDNotificationCenter::addObserver(&token, kCDN_AsynchLoadComplete, [&] { ++completions; });
    engine->loadBuffersAsynchronously({CDBufferLoadRequest(0, file("a.wav")), CDBufferLoadRequest(70, file("b.ogg")),
                                       CDBufferLoadRequest(2, file("missing.wav"))});
    ASSERT_TRUE(waitFor([&] { return completions.load() == 1; }));
    CDNotificationCenter::removeObserver(&token);
    EXPECT_FLOAT_EQ(engine->asynchLoadProgress(), 1.0f);
    EXPECT_TRUE(engine->validateBufferId(0));
    EXPECT_TRUE(engine->validateBufferId(70));
    EXPECT_FALSE(engine->validateBufferId(2));
}

}  // namespace
