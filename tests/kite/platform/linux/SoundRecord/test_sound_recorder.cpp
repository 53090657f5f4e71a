// The voice-clip service as scripts use it: recordings from an injected tone
// on a clock of the test's own, the clips saved below the caches folder, the
// script handler called by the callback convention, playback and its end,
// and what happens without input, without a writable folder, or with clip
// names that would leave the clip folder.
#include <AL/alc.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "kite/platform/CCPlatformPaths.h"
#include "kite/platform/linux/SoundRecord/AmrFileCodecPrivate.h"
#include "kite/platform/linux/SoundRecord/RecordAudio.h"
#include "kite/platform/linux/SoundRecord/RecordClock.h"
#include "kite/platform/linux/SoundRecorder.h"
#include "tests/support/log_capture.h"
#include "tests/support/recording_script_engine.h"
#include "voice_test_support.h"

namespace {

using namespace voicetest;
using kite::SoundRecorder;
using kite::test::ScriptArg;
using kite::test::ScratchDir;
namespace fs = std::filesystem;

// Collects each status the platform recorder reports, in order; in the tests below a 1 arrives
// each time a playing clip stops, whether PlayRecord, a new StartRecord or the end of the clip
// stopped it.
class StatusLog : public kite::RecordAudioDelegate {
public:
    void RecordStatus(int status) override { statuses.push_back(status); }
    std::vector<int> statuses;
};

AudioBytes ReadFile(const std::string& path) {
    const std::string s = ScratchDir::ReadAll(path);
    return AudioBytes(s.begin(), s.end());
}

class SoundRecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(scratch.path().empty());
        cache = scratch / "cache";
        tmp = scratch / "tmp";
        fs::create_directories(cache);
        fs::create_directories(tmp);
        kite::PlatformPaths::SetCachesPath(cache);
        setenv("TMPDIR", tmp.c_str(), 1);
        // The clock answers `now`, so time moves only when a test adds to it. Clip names are that
        // time in milliseconds: 700000000.0 s names the temporary recording 700000000000.caf.
        kite::SetRecordClock([this] { return now; });
        // Each call fills `count` samples starting at absolute sample `first`, so reads that
        // follow one another continue the 1000 Hz tone with no jump in phase.
        kite::VoiceInput::SetSampleSource([](uint64_t first, short* out, size_t count) {
            for (size_t i = 0; i < count; ++i) out[i] = ToneSample(1000, first + i);
        });
        recorder = SoundRecorder::Instance();
        // Every status the platform recorder reports after this lands in `status`.
        audio()->setDelegate(&status);
    }
    // Each global that SetUp changed is put back, so the next test starts from a fresh singleton,
    // no sample source, the system clock and no caches path.
    void TearDown() override {
        SoundRecorder::Free();
        kite::VoiceInput::Clear();
        kite::SetRecordClock(nullptr);
        kite::PlatformPaths::SetCachesPath("");
        unsetenv("TMPDIR");
    }

    kite::RecordAudio* audio() const { return SoundRecorder::PlatformRecorder(); }

    // Records `seconds` by the test's clock; answers the clip name reported.
    std::string Record(int handler, double seconds) {
        recorder->StartRecord(handler);
        now += seconds;
        recorder->StopRecord();
        const auto calls = engine->CallsTo("CallFunctionInStackTop");
        return calls.empty() || calls.back().args.size() < 2 ? std::string() : calls.back().args[1].s;
    }

    // A missing record folder leaves the iterator empty through `ignored` instead of throwing, so
    // this answers an empty list. The names are sorted so that comparisons do not depend on
    // directory order.
    std::vector<std::string> Clips() const {
        std::vector<std::string> names;
        std::error_code ignored;
        for (const auto& e : fs::directory_iterator(cache + "/record", ignored))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    kite::test::ScopedRecordingEngine engine;
    ScratchDir scratch;
    std::string cache, tmp;
    // Every test starts from this instant. Tests that record several times let it build up, so
    // each clip gets its own name.
    double now = 700000000.0;  // seconds since 2001
    StatusLog status;
    SoundRecorder* recorder = nullptr;
};

TEST_F(SoundRecorderTest, RecordingIsSavedReportedAndPlayed) {
    // At 8 kHz, 2.9 s is 23200 samples, which is 145 frames of 160 samples; the sizes checked
    // below follow from these numbers.
    EXPECT_FALSE(recorder->StartRecord(7));
    now += 2.9;
    EXPECT_TRUE(recorder->StopRecord());
    // Asked before the slow checks below: on a loaded machine the 2.9 s clip
    // may already have ended by the time they finish.
    EXPECT_TRUE(audio()->isPlaying()) << "a new clip is played at once";

    const auto calls = engine->CallsTo("CallFunctionInStackTop");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "SoundRecorder::OnRecordFinish");
    EXPECT_EQ(calls[0].format, "bsi");
    // The arguments are the ok flag, the name from the stop time (700000002.9 s gives
    // 700000002900) and the length cut to whole seconds (2).
    EXPECT_EQ(calls[0].args, (std::vector<ScriptArg>{ScriptArg::Bool(true), ScriptArg::Text("700000002900.amr"),
                                                     ScriptArg::Int(2)}));
    EXPECT_EQ(engine->CallsTo("pushFunction")[0].args, std::vector<ScriptArg>{ScriptArg::Int(7)});
    EXPECT_TRUE(engine->CallsTo("removeScriptHandler").empty()) << "the handler stays registered";
    EXPECT_TRUE(engine->Balanced()) << engine->Problems();

    // The temporary recording is laid out as the phone lays it out: samples
    // from byte 4096, the edit count just before them.
    const AudioBytes caf = ReadFile(tmp + "/700000000000.caf");
    // 23200 samples of two bytes each follow a head of 4096 bytes. The offset of 4092 points at
    // the four-byte edit count just before the samples.
    EXPECT_EQ(caf.size(), 4096u + 2 * 23200);
    EXPECT_EQ(kite::SkipCaffHead(caf.data(), caf.size()), 4092u);

    // The clip holds the tone, not silence.
    EXPECT_EQ(Clips(), std::vector<std::string>{"700000002900.amr"});
    const AudioBytes clip = ReadFile(cache + "/record/700000002900.amr");
    // The six-byte magic, then 145 frames of 32 bytes each.
    EXPECT_EQ(clip.size(), 6u + 145 * 32);
    const Sound heard = Measure(WaveSamples(kite::DecodeAMRToWAVE(clip)));
    EXPECT_NEAR(heard.hz, 1000, 20);
    // A sine that peaks at 8000 has an RMS of 8000/√2; the decoded clip must be within 3 dB of
    // that.
    EXPECT_NEAR(Db(heard.rms / (8000 / std::sqrt(2.0))), 0.0, 3.0) << heard.rms;
}

TEST_F(SoundRecorderTest, LengthIsTruncatedToWholeSeconds) {
    const struct {
        double seconds;
        int reported;
    } cases[] = {{2.9, 2}, {0.5, 0}, {3.0, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        engine->ClearCalls();
        Record(7, c.seconds);
        const auto calls = engine->CallsTo("CallFunctionInStackTop");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].args[2], ScriptArg::Int(c.reported));
    }
}

// The handler from the first start is removed as soon as the second start comes, and only handler
// 8 is called. Handler 8 itself stays registered until Free.
TEST_F(SoundRecorderTest, NewStartReleasesThePreviousHandler) {
    recorder->StartRecord(7);
    recorder->StartRecord(8);
    now += 1;
    recorder->StopRecord();
    EXPECT_EQ(engine->CallsTo("removeScriptHandler").size(), 1u);
    EXPECT_EQ(engine->CallsTo("removeScriptHandler")[0].args, std::vector<ScriptArg>{ScriptArg::Int(7)});
    ASSERT_EQ(engine->CallsTo("pushFunction").size(), 1u);
    EXPECT_EQ(engine->CallsTo("pushFunction")[0].args, std::vector<ScriptArg>{ScriptArg::Int(8)});
    EXPECT_EQ(engine->CallsTo("CallFunctionInStackTop").size(), 1u);

    SoundRecorder::Free();
    EXPECT_EQ(engine->CallsTo("removeScriptHandler").size(), 2u);
    EXPECT_EQ(engine->CallsTo("removeScriptHandler")[1].args, std::vector<ScriptArg>{ScriptArg::Int(8)});
    EXPECT_TRUE(engine->Balanced()) << engine->Problems();
}

// Playing the clip that is already playing stops it and reports 1. Playing it again starts it.
// Starting a new recording stops playback with a second 1.
TEST_F(SoundRecorderTest, PlayingAClipAgainStopsItAndNewRecordingsStopIt) {
    const std::string name = Record(7, 3.0);
    ASSERT_TRUE(audio()->isPlaying());

    recorder->PlayRecord(name.c_str());
    EXPECT_FALSE(audio()->isPlaying());
    EXPECT_EQ(status.statuses, std::vector<int>{1});

    recorder->PlayRecord(name.c_str());
    EXPECT_TRUE(audio()->isPlaying());

    recorder->StartRecord(8);
    EXPECT_FALSE(audio()->isPlaying());
    EXPECT_EQ(status.statuses, (std::vector<int>{1, 1}));
}

// The context is made current for the whole process. The other thread sees it too, so playback
// must leave that current context in place before, during and after its end.
TEST_F(SoundRecorderTest, EndOfPlaybackIsReportedByThePumpWithoutTouchingOtherContexts) {
    // A context current for the whole process, as the sound engine keeps one.
    ALCdevice* device = alcOpenDevice(nullptr);
    ASSERT_NE(device, nullptr);
    ALCcontext* context = alcCreateContext(device, nullptr);
    alcMakeContextCurrent(context);

    Record(7, 0.1);
    ASSERT_TRUE(audio()->isPlaying());
    EXPECT_EQ(alcGetCurrentContext(), context);
    ALCcontext* seenElsewhere = nullptr;
    std::thread([&] { seenElsewhere = alcGetCurrentContext(); }).join();
    EXPECT_EQ(seenElsewhere, context);

    // Pumps events every 10 ms for up to 10 s of waiting, until the end of the 0.1 s clip (five
    // frames) is reported.
    for (int waited = 0; waited < 10000 && status.statuses.empty(); waited += 10) {
        SoundRecorder::PumpEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(status.statuses, std::vector<int>{1});
    EXPECT_FALSE(audio()->isPlaying());
    EXPECT_EQ(alcGetCurrentContext(), context);

    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}

// With no start before it, StopRecord makes no script call and does not create the record folder.
TEST_F(SoundRecorderTest, StopWithoutItsOwnStartDoesNothing) {
    recorder->StopRecord();
    EXPECT_TRUE(engine->Calls().empty());
    EXPECT_FALSE(fs::exists(cache + "/record"));

    Record(7, 1.0);
    ASSERT_TRUE(audio()->isPlaying());
    engine->ClearCalls();
    // This second stop belongs to no running recording: it answers true but makes no call, saves
    // no clip and does not play the clip again.
    now += 5;
    EXPECT_TRUE(recorder->StopRecord());
    EXPECT_TRUE(engine->Calls().empty());
    EXPECT_EQ(Clips().size(), 1u);
    EXPECT_TRUE(audio()->isPlaying()) << "the first clip plays on, nothing was played again";
    EXPECT_TRUE(status.statuses.empty());
}

// With the sample source cleared, neither attempt writes a temporary file or a clip, and the fact
// is logged for the first attempt only.
TEST_F(SoundRecorderTest, WithoutInputNothingIsRecordedAndThatIsLoggedOnce) {
    kite::VoiceInput::Clear();
    kite::test::LogCapture log;
    for (int i = 0; i < 2; ++i) {
        recorder->StartRecord(7);
        now += 1;
        recorder->StopRecord();
    }
    EXPECT_TRUE(engine->CallsTo("CallFunctionInStackTop").empty());
    EXPECT_FALSE(fs::exists(cache + "/record"));
    EXPECT_TRUE(fs::is_empty(tmp));
    int told = 0;
    for (const auto& line : log.Lines())
        told += line.text.find("voice recording is unavailable on Linux") != std::string::npos;
    EXPECT_EQ(told, 1);
}

// Each case keeps the clip from being saved: a plain file stands where the record folder should
// be, or there is no caches path. The report still comes, with ok false and 1.5 s cut to 1.
TEST_F(SoundRecorderTest, ClipThatCannotBeSavedIsReportedNotOk) {
    const struct {
        const char* name;
        std::function<void(const std::string& cache)> spoil;
        const char* logged;
    } cases[] = {
        {"record is a file", [](const std::string& c) { std::ofstream(c + "/record") << "x"; },
         "cannot write"},
        {"no caches folder", [](const std::string&) { kite::PlatformPaths::SetCachesPath(""); }, "no caches folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil(cache);
        engine->ClearCalls();
        kite::test::LogCapture log;
        Record(7, 1.5);
        const auto calls = engine->CallsTo("CallFunctionInStackTop");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].args[0], ScriptArg::Bool(false));
        EXPECT_EQ(calls[0].args[2], ScriptArg::Int(1));
        EXPECT_TRUE(log.Contains(c.logged));
        EXPECT_FALSE(fs::is_directory(cache + "/record"));
    }
}

// The copy outside the clip folder has to survive every refused RemoveRecord. Names that climb out
// of the folder, empty names and names in a subfolder are all refused.
TEST_F(SoundRecorderTest, ClipNamesMustStayInTheClipFolder) {
    const std::string name = Record(7, 1.0);
    recorder->PlayRecord(name.c_str());  // stops the clip played after recording
    ASSERT_FALSE(audio()->isPlaying());
    fs::copy_file(cache + "/record/" + name, cache + "/victim.amr");
    fs::create_directories(cache + "/record/sub");

    for (const char* bad : {"../victim.amr", "sub/../../victim.amr", "..", "", "sub/x.amr"}) {
        SCOPED_TRACE(bad);
        kite::test::LogCapture log;
        recorder->PlayRecord(bad);
        EXPECT_FALSE(audio()->isPlaying());
        recorder->RemoveRecord(bad);
        EXPECT_TRUE(fs::exists(cache + "/victim.amr"));
        EXPECT_TRUE(log.Contains("refused"));
    }
    // A null name is accepted and has no visible effect.
    recorder->PlayRecord(nullptr);
    recorder->RemoveRecord(nullptr);

    // A missing clip: nothing to see, nothing logged.
    kite::test::LogCapture log;
    recorder->RemoveRecord("123.amr");
    recorder->PlayRecord("123.amr");
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_FALSE(audio()->isPlaying());
    EXPECT_EQ(Clips(), (std::vector<std::string>{name, "sub"}));

    recorder->RemoveRecord(name.c_str());
    EXPECT_EQ(Clips(), std::vector<std::string>{"sub"});
}

// An 8 kHz WAV and raw 16-bit PCM are accepted as input. A 44.1 kHz WAV and a missing file are
// refused, and the refusal is logged with the path.
TEST_F(SoundRecorderTest, MicrophoneFileStandsInForTheDevice) {
    const std::string wav8k = scratch / "tone8k.wav", wav44k = scratch / "tone44k.wav", raw = scratch / "tone.raw";
    ASSERT_TRUE(audiotest::writeSound(wav8k, SF_FORMAT_WAV | SF_FORMAT_PCM_16, kRate, 1, Tone(600, 1.0)));
    ASSERT_TRUE(audiotest::writeTone(wav44k, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 1.0, 600));
    const AudioBytes rawPcm = PcmBytes(Tone(700, 1.0));
    scratch.Write("tone.raw", std::string(rawPcm.begin(), rawPcm.end()));

    const struct {
        const std::string& path;
        bool accepted;
        int hz;
    } cases[] = {{wav8k, true, 600}, {raw, true, 700}, {wav44k, false, 0}, {scratch / "missing.wav", false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        kite::test::LogCapture log;
        ASSERT_EQ(kite::VoiceInput::SetInputFile(c.path), c.accepted);
        if (!c.accepted) {
            EXPECT_TRUE(log.Contains(c.path)) << "the refusal names the file";
            continue;
        }
        // Longer than the file: the rest is silence, the tone still dominates.
        const std::string name = Record(7, 1.5);
        const std::vector<short> heard = WaveSamples(kite::DecodeAMRToWAVE(ReadFile(cache + "/record/" + name)));
        // 1.5 s is 75 frames of 160 samples, so 12000 samples. Samples 9000 to 10999 lie past the
        // 8000 samples of the file, where only silence is left.
        ASSERT_EQ(heard.size(), size_t(75 * 160));
        EXPECT_NEAR(Measure(heard).hz, c.hz, 20);
        EXPECT_LT(Rms(heard.data() + 9000, 2000), 200) << "silence after the end of the file";
    }
}

TEST(VoicePlayer, TakesOnlyLinearPcmWaveFiles) {
    // "RIFF" size "WAVE" "fmt " 16 tag channels rate bytes/s align bits "data" size samples
    auto wave = [](int tag, int channels, int bits, uint32_t dataBytes, uint32_t declared) {
        AudioBytes w;
        auto le = [&w](uint32_t v, int n) {
            for (int i = 0; i < n; ++i) w.push_back(uint8_t(v >> (8 * i)));
        };
        PutTag(w, "RIFF");
        le(36 + dataBytes, 4);
        PutTag(w, "WAVE");
        PutTag(w, "fmt ");
        le(16, 4);
        le(uint32_t(tag), 2);
        le(uint32_t(channels), 2);
        le(8000, 4);
        le(uint32_t(8000 * channels * bits / 8), 4);
        le(uint32_t(channels * bits / 8), 2);
        le(uint32_t(bits), 2);
        PutTag(w, "data");
        le(declared, 4);
        w.resize(w.size() + dataBytes, 0);
        return w;
    };
    const struct {
        const char* name;
        AudioBytes bytes;
        double seconds;  // 0: refused
    } cases[] = {
        {"mono 16-bit", wave(1, 1, 16, 1600, 1600), 0.1},
        {"stereo 8-bit", wave(1, 2, 8, 1600, 1600), 0.1},
        {"odd byte dropped", wave(1, 1, 16, 1601, 1601), 0.1},
        {"float samples", wave(3, 1, 32, 1600, 1600), 0},
        {"24-bit", wave(1, 1, 24, 1200, 1200), 0},
        {"three channels", wave(1, 3, 16, 1200, 1200), 0},
        {"data past the end", wave(1, 1, 16, 1600, 1602), 0},
        {"no samples", wave(1, 1, 16, 0, 0), 0},
        {"an AMR clip", AudioBytes(kite::EncodePCMToAMR(nullptr, 0, 1, 16)), 0},
        {"nothing", AudioBytes(), 0},
    };
    kite::VoiceOutput output;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(kite::VoicePlayer::durationOf(c.bytes), c.seconds, 1e-9);
        // A player is created exactly when the duration is above zero.
        EXPECT_EQ(kite::VoicePlayer::createWithData(output, c.bytes) != nullptr, c.seconds > 0);
    }
}

}  // namespace
