// The audio manager and its music: modes, the music operations, the file
// player's loops and completion, and interruptions of the session.
#include <AL/alc.h>

#include <atomic>
#include <chrono>

#include "KiteAudio/linux/CDNotifications.h"
#include "KiteAudio/linux/CDSoundEngine.h"
#include "audio_test_support.h"

namespace {

using namespace audiotest;

// Fixture for the music tests. It adds two music files to the per-test scratch folder. The 3 s
// stereo Vorbis theme is long enough to read positions while it plays. The 0.1 s mono WAV jingle
// is short enough to reach its end quickly in the completion tests.
class AudioManagerTest : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        // Music files carry a made-up extension; the player goes by content.
        ASSERT_TRUE(writeTone(file("theme.xx"), SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, 3.0));
        ASSERT_TRUE(writeTone(file("jingle.xx"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 0.1));
    }
    CDAudioManager* manager() { return CDAudioManager::sharedManager(); }
    // The file player behind the background music, fetched again on each call because playing
    // another path replaces it. It is null when the last load failed, as the unreadable-file test
    // checks.
    LongAudioPlayer* player() { return manager()->backgroundMusic()->audioSourcePlayer(); }
};

// Each row sets the session's other-audio flag before setMode, because the mode decision reads
// that flag at the moment the mode is set. The category is checked both on the manager and on the
// shared session, so setMode must push it through to the session.
TEST_F(AudioManagerTest, ModeDecidesCategoryAndWhetherMusicSounds) {
    const struct {
        int mode;
        bool otherAudio;
        CDAudioSessionCategory category;
        bool music;
    } cases[] = {
        {kAMM_FxOnly, false, AVAudioSessionCategoryAmbient, false},
        {kAMM_FxPlusMusic, true, AVAudioSessionCategorySoloAmbient, true},
        {kAMM_FxPlusMusicIfNoOtherAudio, false, AVAudioSessionCategorySoloAmbient, true},
        {kAMM_FxPlusMusicIfNoOtherAudio, true, AVAudioSessionCategoryAmbient, false},
        {kAMM_MediaPlayback, true, AVAudioSessionCategoryPlayback, true},
        {kAMM_PlayAndRecord, false, AVAudioSessionCategoryPlayAndRecord, true},
        {99, true, AVAudioSessionCategoryAmbient, false},  // unknown modes act as mode 2
    };
    CDAudioManager* am = manager();
    // A manager that has had no setMode starts in kAMM_FxPlusMusicIfNoOtherAudio. The session
    // reset in SetUp keeps this independent of earlier tests.
    EXPECT_EQ(am->mode(), kAMM_FxPlusMusicIfNoOtherAudio);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " other " << c.otherAudio);
        CDAudioSession::sharedInstance().setOtherAudioIsPlaying(c.otherAudio);
        am->setMode(tAudioManagerMode(c.mode));
        EXPECT_EQ(am->audioSessionCategory(), c.category);
        EXPECT_EQ(CDAudioSession::sharedInstance().category(), c.category);
        EXPECT_EQ(am->willPlayBackgroundMusic(), c.music);
    }
}

// Music is off, yet playBackgroundMusic still builds a player. Pause and resume on that player
// must not start any sound.
TEST_F(AudioManagerTest, WithOtherAudioPlayingMusicLoadsButStaysSilent) {
    CDAudioSession::sharedInstance().setOtherAudioIsPlaying(true);
    CDAudioManager* am = manager();
    EXPECT_FALSE(am->willPlayBackgroundMusic());
    am->playBackgroundMusic(file("theme.xx"), true);
    ASSERT_NE(player(), nullptr);
    EXPECT_FALSE(am->isBackgroundMusicPlaying());
    am->pauseBackgroundMusic();
    am->resumeBackgroundMusic();
    EXPECT_FALSE(am->isBackgroundMusicPlaying());
    // The decision was taken when the mode was set; it does not follow later.
    CDAudioSession::sharedInstance().setOtherAudioIsPlaying(false);
    EXPECT_FALSE(am->willPlayBackgroundMusic());
}

// Playing the loaded path again keeps the same player object and rewinds it. The second call's
// loop flag also takes effect, with -1 loops meaning endless.
TEST_F(AudioManagerTest, PlayingTheLoadedPathAgainRewindsTheSamePlayer) {
    CDAudioManager* am = manager();
    am->playBackgroundMusic(file("theme.xx"), false);
    LongAudioPlayer* first = player();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(waitFor([&] { return first->currentTime() > 0.2; }));
    const double before = first->currentTime();
    const auto rewound = std::chrono::steady_clock::now();
    am->playBackgroundMusic(file("theme.xx"), true);
    EXPECT_EQ(player(), first);
    // Rewound, the player is as far on as the time since; one that kept its
    // place would be `before` further.
    const double at = first->currentTime();
    // Worked example: say the wait ended at before = 0.25 s and 0.01 s pass after the rewind. A
    // rewound player reads about 0.01, under the bound of 0.01 + 0.125. One that kept its place
    // reads about 0.26. Half of `before` is the margin.
    EXPECT_LT(at, secondsSince(rewound) + before / 2) << "from " << before;
    EXPECT_EQ(first->numberOfLoops(), -1);
    EXPECT_TRUE(am->isBackgroundMusicPlaying());
    // Another path replaces the player.
    am->playBackgroundMusic(file("jingle.xx"), false);
    EXPECT_EQ(manager()->backgroundMusic()->audioSourceFilePath(), file("jingle.xx"));
}

// Resume restarts music only from a pause. After a stop it leaves the music silent.
TEST_F(AudioManagerTest, ResumeContinuesPausedMusicOnly) {
    CDAudioManager* am = manager();
    am->playBackgroundMusic(file("theme.xx"), false);
    ASSERT_TRUE(waitFor([&] { return player()->currentTime() > 0.3; }));
    am->pauseBackgroundMusic();
    EXPECT_FALSE(am->isBackgroundMusicPlaying());
    const double pausedAt = player()->currentTime();
    sleepMs(200);
    // Over 200 ms of sleep, a paused position may drift at most 10 ms.
    EXPECT_NEAR(player()->currentTime(), pausedAt, 0.01);
    const auto resumed = std::chrono::steady_clock::now();
    am->resumeBackgroundMusic();
    EXPECT_TRUE(am->isBackgroundMusicPlaying());
    sleepMs(100);
    const double at = player()->currentTime();
    EXPECT_GE(at, pausedAt - 0.01);
    // The position after resume never falls below the pause point. It may have moved on by at most
    // the real time since resume plus 0.5 s of slack.
    EXPECT_LT(at, pausedAt + secondsSince(resumed) + 0.5);

    am->stopBackgroundMusic();
    am->resumeBackgroundMusic();
    EXPECT_FALSE(am->isBackgroundMusicPlaying());
}

// Muting at play time keeps the music silent. An unreadable file leaves no player at all. Each
// music operation on that empty slot must then do nothing and must not start playback.
TEST_F(AudioManagerTest, MutedOrUnreadableMusicStaysSilent) {
    CDAudioManager* am = manager();
    am->setMute(true);
    am->playBackgroundMusic(file("theme.xx"), true);
    EXPECT_FALSE(am->isBackgroundMusicPlaying());
    am->setMute(false);

    writeBytes(file("broken.xx"), "not music");
    am->playBackgroundMusic(file("broken.xx"), true);
    EXPECT_EQ(player(), nullptr);
    EXPECT_FALSE(am->isBackgroundMusicPlaying());
    am->backgroundMusic()->setVolume(0.5f);
    am->pauseBackgroundMusic();
    am->resumeBackgroundMusic();
    am->rewindBackgroundMusic();
    EXPECT_FALSE(am->isBackgroundMusicPlaying());
}

// Runs once looping and once not. The listener must fire exactly once for a single play and never
// while looping. CDAudioManager::end() closes each pass, so the next pass's manager() builds a new
// manager with its own listener.
TEST_F(AudioManagerTest, LoopsDecideWhetherMusicEndsAndTheListenerRunsOnce) {
    const struct {
        bool loop;
        bool playingAfterEnd;
        int completions;
    } cases[] = {{true, true, 0}, {false, false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loop ? "looping" : "once");
        CDAudioManager* am = manager();
        int completions = 0;
        am->setBackgroundMusicCompletionListener([&] { ++completions; });
        am->playBackgroundMusic(file("jingle.xx"), c.loop);
        ASSERT_TRUE(am->isBackgroundMusicPlaying());
        // Once, the end comes after the file's 0.1 s; a loop has gone round
        // several times in 0.7 s with no end.
        waitFor([&] { return completions > 0; }, c.completions ? 10000 : 700);
        // The wait's result is deliberately left unchecked, since for the loop it is meant to time
        // out. The extra five pumps of 20 ms let a late second completion event arrive, where the
        // count check would catch it.
        for (int i = 0; i < 5; ++i) {
            LongAudioPlayer::pumpEvents();
            sleepMs(20);
        }
        EXPECT_EQ(am->isBackgroundMusicPlaying(), c.playingAfterEnd);
        EXPECT_EQ(completions, c.completions);
        CDAudioManager::end();
    }
}

// The sleep function records each requested wait instead of sleeping, so the retry schedule can be
// read out. When activation keeps failing, the end of an interruption waits ten times at 0.5 s and
// then makes the manager's context current anyway.
TEST_F(AudioManagerTest, FailingReactivationRetriesTenTimesThenTakesTheContext) {
    std::vector<double> waits;
    CDAudioManager::setSleepFunction([&](double s) { waits.push_back(s); });
    CDAudioManager* am = manager();
    ALCcontext* context = am->soundEngine()->openALContext();
    CDAudioSession& session = CDAudioSession::sharedInstance();

    const int before = session.activationAttempts();
    session.beginInterruption();
    session.beginInterruption();  // already interrupted: nothing more
    // Only the first beginInterruption counts an activation attempt, and it also clears the
    // current OpenAL context.
    EXPECT_EQ(session.activationAttempts(), before + 1);
    EXPECT_EQ(alcGetCurrentContext(), nullptr);

    session.setActivationFails(true);
    session.endInterruption();
    EXPECT_EQ(waits, std::vector<double>(10, 0.5));
    // One attempt comes from the begin. Eleven come from the end: a first try plus one retry after
    // each of the ten waits.
    EXPECT_EQ(session.activationAttempts(), before + 1 + 11);
    EXPECT_EQ(alcGetCurrentContext(), context);

    // A second end has nothing to end.
    session.endInterruption();
    // With no interruption under way, a second end neither retries nor waits.
    EXPECT_EQ(waits.size(), 10u);
}

// The sleep function is a no-op, so any retries are instant. The interruption is begun and never
// ended, and the effects path must bring the context back by itself.
TEST_F(AudioManagerTest, PlayWithoutContextRecoversFromUnfinishedInterruption) {
    CDAudioManager::setSleepFunction([](double) {});
    ASSERT_TRUE(writeTone(file("hit.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 0.2));
    KiteAudio::SimpleAudioEngine* engine = KiteAudio::SimpleAudioEngine::sharedEngine();
    engine->preloadEffect(file("hit.wav").c_str());
    CDAudioManager* am = manager();
    am->playBackgroundMusic(file("theme.xx"), true);
    ASSERT_TRUE(am->isBackgroundMusicPlaying());

    // The interruption's end never comes; the first effect finds no context.
    CDAudioSession::sharedInstance().beginInterruption();
    EXPECT_FALSE(am->isBackgroundMusicPlaying());
    // The first effect finds no context and returns kPlayResultNoSource. As a side effect it makes
    // the manager's context current again, so the second effect gets a real source id, which is
    // below kPlayResultMuted.
    EXPECT_EQ(engine->playEffect(file("hit.wav").c_str()), KiteAudio::kPlayResultNoSource);
    EXPECT_EQ(alcGetCurrentContext(), am->soundEngine()->openALContext());
    EXPECT_LT(engine->playEffect(file("hit.wav").c_str()), KiteAudio::kPlayResultMuted);
}

// In an allowed mode, the end of an interruption restarts the music. Switching to kAMM_FxOnly
// during the interruption makes the end leave it stopped.
TEST_F(AudioManagerTest, InterruptionEndResumesMusicOnlyWhenAllowed) {
    CDAudioManager::setSleepFunction([](double) {});
    CDAudioManager* am = manager();
    am->playBackgroundMusic(file("theme.xx"), true);
    CDAudioSession& session = CDAudioSession::sharedInstance();
    session.beginInterruption();
    EXPECT_FALSE(am->isBackgroundMusicPlaying());
    session.endInterruption();
    EXPECT_TRUE(am->isBackgroundMusicPlaying());

    session.beginInterruption();
    am->setMode(kAMM_FxOnly);
    session.endInterruption();
    EXPECT_FALSE(am->isBackgroundMusicPlaying());
}

// With kAMRBStopPlay, resigning stops the music, saves its place in systemPauseLocation and drops
// the session to Ambient. Becoming active resumes from that place and restores SoloAmbient.
// Terminating stops the music again. The checks follow each post directly, so delivery must be
// synchronous.
TEST_F(AudioManagerTest, ResignBehaviourStopsAndResumesMusic) {
    CDAudioManager* am = manager();
    am->setResignBehavior(kAMRBStopPlay, true);
    am->playBackgroundMusic(file("theme.xx"), true);
    ASSERT_TRUE(waitFor([&] { return player()->currentTime() > 0.2; }));
    CDNotificationCenter::postNotification(UIApplicationWillResignActiveNotification);
    EXPECT_FALSE(am->isBackgroundMusicPlaying());
    EXPECT_EQ(CDAudioSession::sharedInstance().category(), AVAudioSessionCategoryAmbient);
    const double stoppedAt = am->backgroundMusic()->systemPauseLocation();
    EXPECT_GT(stoppedAt, 0.2);
    CDNotificationCenter::postNotification(UIApplicationDidBecomeActiveNotification);
    EXPECT_TRUE(am->isBackgroundMusicPlaying());
    EXPECT_GE(player()->currentTime(), stoppedAt - 0.01);
    EXPECT_EQ(CDAudioSession::sharedInstance().category(), AVAudioSessionCategorySoloAmbient);
    CDNotificationCenter::postNotification(UIApplicationWillTerminateNotification);
    EXPECT_FALSE(am->isBackgroundMusicPlaying());
}

}  // namespace

namespace {

using namespace audiotest;

// Creation runs on another thread, so the counter is atomic and both state and announcement are
// polled. A second initAsynchronously while the first is under way is ignored, so the mode stays
// kAMM_FxOnly and exactly one announcement is made.
TEST_F(AudioManagerTest, AsynchronousCreationUsesTheGivenModeAndAnnouncesIt) {
    std::atomic<int> announced{0};
    int token = 0;
    CDNotificationCenter::addObserver(&token, kCDN_AudioManagerInitialised, [&] { ++announced; });
    CDAudioManager::initAsynchronously(kAMM_FxOnly);
    CDAudioManager::initAsynchronously(kAMM_MediaPlayback);  // already under way: ignored
    ASSERT_TRUE(waitFor([] { return CDAudioManager::sharedManagerState() == kAMStateInitialised; }));
    EXPECT_EQ(manager()->mode(), kAMM_FxOnly);
    EXPECT_FALSE(manager()->willPlayBackgroundMusic());
    EXPECT_TRUE(waitFor([&] { return announced.load() == 1; }));
    CDNotificationCenter::removeObserver(&token);
    // Sets the configured mode back to kAMM_FxPlusMusicIfNoOtherAudio, the mode a new manager is
    // expected to start in.
    CDAudioManager::configure(kAMM_FxPlusMusicIfNoOtherAudio);
}

}  // namespace
