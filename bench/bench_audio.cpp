// Audio costs on the main thread: the first playEffect of a file (which
// decodes it) against a bare libsndfile decode of the same file, and one play
// of a loaded buffer. Runs on OpenAL Soft's null output unless ALSOFT_DRIVERS
// or ALSOFT_CONF says otherwise.
#include <benchmark/benchmark.h>
#include <math.h>
#include <sndfile.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "KiteAudio/SimpleAudioEngine.h"
#include "KiteAudio/linux/CDAudioManager.h"
#include "KiteAudio/linux/CDSoundEngine.h"

namespace {

const int kUseNullOutput = setenv("ALSOFT_DRIVERS", "null", 0);

// One second of a 440 Hz stereo tone at 44.1 kHz, as WAV and as Ogg Vorbis.
const std::string& fixture(bool ogg) {
    static std::string folder;
    if (folder.empty()) {
        char pattern[] = "/tmp/kite_bench_audio_XXXXXX";
        folder = mkdtemp(pattern);
        std::vector<short> pcm(44100 * 2);
        for (int i = 0; i < 44100; ++i) pcm[size_t(2 * i)] = pcm[size_t(2 * i + 1)] = short(12000 * sin(2 * M_PI * 440 * i / 44100));
        for (int k = 0; k < 2; ++k) {
            SF_INFO info = {};
            info.samplerate = 44100;
            info.channels = 2;
            info.format = k ? (SF_FORMAT_OGG | SF_FORMAT_VORBIS) : (SF_FORMAT_WAV | SF_FORMAT_PCM_16);
            SNDFILE* f = sf_open((folder + (k ? "/tone.ogg" : "/tone.wav")).c_str(), SFM_WRITE, &info);
            sf_writef_short(f, pcm.data(), 44100);
            sf_close(f);
        }
    }
    static const std::string wav = folder + "/tone.wav", oggPath = folder + "/tone.ogg";
    return ogg ? oggPath : wav;
}

void BM_FirstPlayEffect(benchmark::State& state) {
    (void)kUseNullOutput;
    const std::string& path = fixture(state.range(0) != 0);
    KiteAudio::SimpleAudioEngine* engine = KiteAudio::SimpleAudioEngine::sharedEngine();
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine->playEffect(path.c_str()));
        state.PauseTiming();
        engine->stopAllEffects();
        engine->unloadEffect(path.c_str());
        state.ResumeTiming();
    }
    KiteAudio::SimpleAudioEngine::end();
}
BENCHMARK(BM_FirstPlayEffect)->ArgName("ogg")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_BareDecode(benchmark::State& state) {
    const std::string& path = fixture(state.range(0) != 0);
    std::vector<short> samples(44100 * 2 + 4096);
    for (auto _ : state) {
        SF_INFO info = {};
        SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
        benchmark::DoNotOptimize(sf_readf_short(f, samples.data(), info.frames));
        sf_close(f);
    }
}
BENCHMARK(BM_BareDecode)->ArgName("ogg")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PlayLoadedSound(benchmark::State& state) {
    CDSoundEngine* engine = CDAudioManager::sharedManager()->soundEngine();
    std::vector<short> pcm(4410, 1000);
    engine->loadBufferFromData(0, pcm.data(), AL_FORMAT_MONO16, ALsizei(pcm.size() * 2), 44100);
    for (auto _ : state) benchmark::DoNotOptimize(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false));
    engine->stopAllSounds();
    CDAudioManager::end();
}
BENCHMARK(BM_PlayLoadedSound)->Unit(benchmark::kMicrosecond);

}  // namespace
