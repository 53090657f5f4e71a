// A device that grants only 20 sources (ALSOFT_CONF sets "sources = 20").
#include <AL/al.h>

#include <set>

#include "KiteAudio/linux/CDSoundEngine.h"
#include "audio_test_support.h"

namespace {

using namespace audiotest;

class SourceLimitTest : public AudioTest {};

TEST_F(SourceLimitTest, EngineMakesDoWithTheSourcesItGets) {
    ASSERT_TRUE(writeTone(file("hit.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 0.2));
    KiteAudio::SimpleAudioEngine* engine = KiteAudio::SimpleAudioEngine::sharedEngine();
    CDSoundEngine* soundEngine = CDAudioManager::sharedManager()->soundEngine();
    ASSERT_TRUE(soundEngine->functioning());
    // ALSOFT_CONF grants 20 sources, fewer than CD_SOURCE_LIMIT, and the engine counts only those.
    EXPECT_EQ(soundEngine->sourceTotal(), 20);
    EXPECT_EQ(soundEngine->sourceGroupTotal(), 1);
    // 10 + 11 = 21 exceeds the 20 sources there are.
    EXPECT_FALSE(soundEngine->defineSourceGroups({10, 11}));

    std::vector<unsigned> ids;
    // The 21st looping effect finds all 20 sources busy and reuses the first; playEffect's ids are
    // AL source names.
    for (int i = 0; i < 21; ++i) ids.push_back(engine->playEffect(file("hit.wav").c_str(), true));
    EXPECT_EQ(std::set<unsigned>(ids.begin(), ids.begin() + 20).size(), 20u);
    EXPECT_EQ(ids[20], ids[0]);
    ALint state = 0;
    alGetSourcei(ids[1], AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PLAYING);
}

}  // namespace
