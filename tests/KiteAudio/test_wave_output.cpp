// What the engine plays reaches the output: OpenAL Soft writes its mix to a
// wave file (ALSOFT_CONF selects the wave output), read back when the device
// closes.
#include <sndfile.h>
#include <sys/stat.h>

#include "KiteAudio/linux/CDSimpleAudioEngine.h"
#include "audio_test_support.h"

namespace {

using namespace audiotest;

double rmsOfFile(const char* path) {
    SF_INFO info = {};
    SNDFILE* f = sf_open(path, SFM_READ, &info);
    if (!f) {
        ADD_FAILURE() << "no wave output at " << path;
        return -1;
    }
    std::vector<double> samples(size_t(info.frames) * size_t(info.channels));
    sf_readf_double(f, samples.data(), info.frames);
    sf_close(f);
    double sum = 0;
    for (double s : samples) sum += s * s;
    return samples.empty() ? 0 : sqrt(sum / double(samples.size()));
}

// Bytes the device has written to its file so far.
long long bytesWritten(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 ? static_cast<long long>(st.st_size) : 0;
}

class WaveOutputTest : public AudioTest {};

TEST_F(WaveOutputTest, PlayedEffectIsHeardAndMutedEngineIsSilent) {
    ASSERT_TRUE(writeTone(file("tone.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 0.5));
    const struct {
        bool muted;
        bool audible;
    } cases[] = {{false, true}, {true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.muted ? "muted" : "unmuted");
        // Each start opens the device anew, which starts the file afresh.
        ::SimpleAudioEngine* platform = ::SimpleAudioEngine::sharedEngine();
        platform->setMute(c.muted);
        EXPECT_LT(KiteAudio::SimpleAudioEngine::sharedEngine()->playEffect(file("tone.wav").c_str(), true),
                  KiteAudio::kPlayResultMuted);
        // Until the device has written 128 KiB of mix after the effect began
        // (a third of a second or more in any format it picks): the mixer
        // thread's progress, which a busy machine may slow, not a sleep.
        const long long begun = bytesWritten(KITE_AUDIO_WAVE_FILE);
        for (int waited = 0; waited < 10000 && bytesWritten(KITE_AUDIO_WAVE_FILE) < begun + (128 << 10); waited += 10)
            sleepMs(10);
        KiteAudio::SimpleAudioEngine::end();
        const double rms = rmsOfFile(KITE_AUDIO_WAVE_FILE);
        if (c.audible)
            EXPECT_GT(rms, 0.05);  // the tone's amplitude is 12000 / 32768
        else
            EXPECT_LT(rms, 1e-4);
    }
}

}  // namespace
