// Helpers for the audio tests: sound files written with libsndfile into a
// fresh folder per test, tones, and measures of decoded sound (RMS, the
// strongest frequency). The OpenAL output is chosen by the ALSOFT_CONF file
// that CTest sets for each test executable (null output, or wave capture).
#pragma once

#include <gtest/gtest.h>
#include <math.h>
#include <sndfile.h>
#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "KiteAudio/SimpleAudioEngine.h"
#include "KiteAudio/linux/CDAudioManager.h"
#include "KiteAudio/linux/CDAudioSession.h"
#include "KiteAudio/linux/CDOpenALSupport.h"
#include "tests/support/scratch_dir.h"

namespace audiotest {

using kite::test::ScratchDir;

inline std::vector<short> tone(double hz, int rate, double seconds, int channels = 1, double amplitude = 12000) {
    const int frames = int(rate * seconds);
    std::vector<short> samples(size_t(frames) * size_t(channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[size_t(i * channels + c)] = short(amplitude * sin(2 * M_PI * hz * i / rate));
    return samples;
}

// Writes interleaved 16-bit samples in the given libsndfile format.
inline bool writeSound(const std::string& path, int format, int rate, int channels, const std::vector<short>& samples) {
    SF_INFO info = {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) {
        ADD_FAILURE() << "cannot write " << path << ": " << sf_strerror(nullptr);
        return false;
    }
    sf_writef_short(f, samples.data(), sf_count_t(samples.size() / size_t(channels)));
    sf_close(f);
    return true;
}

inline bool writeTone(const std::string& path, int format, int rate = 44100, int channels = 1, double seconds = 0.5,
                      double hz = 440) {
    return writeSound(path, format, rate, channels, tone(hz, rate, seconds, channels));
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

inline std::string readBytes(const std::string& path) {
    std::string out;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    fclose(f);
    return out;
}

// The frequency (1 Hz steps) with the most energy in lo..hi, over mono samples.
inline int dominantFrequency(const short* samples, size_t count, int rate, int lo = 100, int hi = 2000) {
    int best = 0;
    double bestPower = -1;
    for (int hz = lo; hz <= hi; ++hz) {
        // Goertzel filter at hz.
        const double w = 2 * M_PI * hz / rate, coeff = 2 * cos(w);
        double s1 = 0, s2 = 0;
        for (size_t i = 0; i < count; ++i) {
            double s0 = samples[i] + coeff * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
        if (power > bestPower) {
            bestPower = power;
            best = hz;
        }
    }
    return best;
}

inline void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Real seconds since `start`: the players run on the device's clock, so a
// position is held to the time that passed around it, however busy the
// machine.
inline double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Polls (pumping the music player's events) until cond holds or time runs
// out; the default is a hang guard, many times what a busy machine needs.
inline bool waitFor(const std::function<bool()>& cond, int timeoutMs = 10000) {
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        LongAudioPlayer::pumpEvents();
        if (cond()) return true;
        sleepMs(10);
    }
    LongAudioPlayer::pumpEvents();
    return cond();
}

// A fresh session, no bundle folder and a scratch folder for each test; the
// whole audio layer is ended afterwards, so the next test opens a new device.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(scratch.path().empty());
        CDAudioSession::sharedInstance().reset();
        CDUtilities::setBundlePath("");
    }
    void TearDown() override {
        KiteAudio::SimpleAudioEngine::end();
        CDAudioManager::setSleepFunction(nullptr);
        CDAudioSession::sharedInstance().reset();
    }
    std::string file(const std::string& name) const { return scratch / name; }

    ScratchDir scratch;
};

}  // namespace audiotest
