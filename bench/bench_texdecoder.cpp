// The texture decoder against the baselines doing the same work:
//   hand-out: 20 csprites of four 1024 x 1024 pictures each, decoded by the
//     worker and uploaded by their listeners during update(); the longest
//     and the 99th-percentile update of a frame, against uploading one
//     csprite's four decoded pictures directly (what one listener call must
//     do at least);
//   worker throughput: PNG, JPEG and JPEG-pair pictures through the worker,
//     against the same decodes in a one-thread CCImage loop;
//   small requests: 1 x 1 pictures one a request, where the worker's 1 ms
//     pause after each request bounds the rate, against the same decodes in
//     a loop.
// Each reports its figures as counters; ratios are worker / baseline.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kite/decoda/TexDecoder.h"
#include "kite/platform/CCImage.h"
#include "kite/platform/linux/ImageCodec.h"
#include "kite/textures/CCTexture2D.h"
#include "linux/gl/GLContext.h"

namespace {

using kite::CCImage;
using kite::TexDecoder;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kSide = 1024;

// Builds side x side pixels of 3 or 4 channels: red from x / 4, green from y / 4, blue from (x +
// y) / 8 and alpha from (x * y) >> 12. At side 1024 each reaches 255 without wrapping (1023 / 4 =
// 255, 2046 / 8 = 255, 1046529 >> 12 = 255), and the seed makes the picture repeatable.
std::vector<uint8_t> Picture(uint32_t side, int channels, uint32_t seed) {
    std::vector<uint8_t> px(size_t(side) * side * channels);
    size_t i = 0;
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // The top four bits of the linear congruential state, 0 to 15, less 8 give noise in
            // -8..7 that is added to red and green and then clamped, so x = 1023 with noise 7
            // gives 262, stored as 255.
            const int noise = int(seed >> 28) - 8;
            px[i++] = uint8_t(std::min(255, std::max(0, int(x / 4) + noise)));
            px[i++] = uint8_t(std::min(255, std::max(0, int(y / 4) + noise)));
            px[i++] = uint8_t((x + y) / 8);
            if (channels == 4) px[i++] = uint8_t((x * y) >> 12);
        }
    return px;
}

// Encoded forms of one picture set: png is RGBA, jpeg is the colour picture, and alpha is a second
// JPEG used only as the alpha half of a JPEG pair.
struct Encoded {
    std::vector<uint8_t> png, jpeg, alpha;
};

// Two sets are cached for the process, chosen only by side == kSide. An empty png marks a set not
// yet encoded, so the first call for a side pays for all three encodes and later calls return the
// same bytes. Seeds 1, 2 and 3 keep the three pictures distinct.
const Encoded& Pictures(uint32_t side) {
    static Encoded big, small;
    Encoded& e = side == kSide ? big : small;
    if (e.png.empty()) {
        kite::EncodePng(Picture(side, 4, 1).data(), side, side, true, &e.png);
        kite::EncodeJpeg(Picture(side, 3, 2).data(), side, side, 90, &e.jpeg);
        kite::EncodeJpeg(Picture(side, 3, 3).data(), side, side, 90, &e.alpha);
    }
    return e;
}

// Packs encoded bytes into a decoder request: the colour bytes always, the alpha bytes only for a
// JPEG pair, and a null alpha leaves alphaData as it was made.
TexDecoder::SrcImageInfo Source(const std::vector<uint8_t>& color, const std::vector<uint8_t>* alpha, uint32_t id) {
    TexDecoder::SrcImageInfo s;
    s.name = "bench";
    s.id = id;
    s.colorData.append(color.data(), uint32_t(color.size()));
    if (alpha) s.alphaData.append(alpha->data(), uint32_t(alpha->size()));
    return s;
}

// Makes a new texture from the image's bytes, passed to GL as RGBA unsigned bytes with 4-byte row
// alignment; the caller owns the returned name and must delete it.
GLuint Upload(CCImage* image) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image->getWidth(), image->getHeight(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image->getData());
    return name;
}

// Uploads each result when the decoder hands it out, then calls glFinish, so the upload's cost
// falls inside the update() call that delivers it. Free deletes the textures, counts one
// completion and deletes the object, so an Uploader must come from new and its counter must
// outlive it.
struct Uploader final : TexDecoder::Listner {
    explicit Uploader(std::atomic<int>* done) : done(done) {}
    void OnDecodeCompleted(const std::vector<TexDecoder::TextureDecoderResult>& results, bool) override {
        for (const auto& r : results) names.push_back(Upload(r.image));
        glFinish();
    }
    void Free() override {
        glDeleteTextures(GLsizei(names.size()), names.data());
        ++*done;
        delete this;
    }
    std::atomic<int>* done;
    std::vector<GLuint> names;
};

// Listener for the throughput runs: it ignores the results, and Free only counts the completion
// and deletes itself, so it too must be made with new.
struct Counter final : TexDecoder::Listner {
    explicit Counter(std::atomic<int>* done) : done(done) {}
    void OnDecodeCompleted(const std::vector<TexDecoder::TextureDecoderResult>&, bool) override {}
    void Free() override {
        ++*done;
        delete this;
    }
    std::atomic<int>* done;
};

std::unique_ptr<kite::GLContext> g_context;

// Creates the shared context on first use; if that fails, it marks the run skipped with the reason
// and returns false. Every success makes the context current on the calling thread.
bool EnsureContext(benchmark::State& state) {
    if (!g_context) {
        std::string error;
        g_context = kite::GLContext::Create(kite::GLContextConfig(), &error);
        if (!g_context) {
            state.SkipWithError(("no GL context: " + error).c_str());
            return false;
        }
    }
    g_context->MakeCurrent();
    return true;
}

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

void BM_HandOutWhileCspritesLoad(benchmark::State& state) {
    if (!EnsureContext(state)) return;
    const Encoded& e = Pictures(kSide);
    for (auto _ : state) {
        // Baseline: one csprite's four pictures, decoded beforehand, uploaded.
        std::vector<std::unique_ptr<CCImage>> images;
        // Even slots decode the PNG and odd slots the JPEG pair: the same two-and-two mix that
        // each request below carries.
        for (int i = 0; i < 4; ++i) {
            images.emplace_back(new CCImage());
            if (i % 2) {
                images.back()->initWithTwoJpgForCsprite(e.jpeg.data(), int(e.jpeg.size()), e.alpha.data(),
                                                        int(e.alpha.size()));
            } else {
                images.back()->initWithImageData(e.png.data(), int(e.png.size()));
            }
        }
        std::vector<double> direct;
        // Five timed uploads of the same four images, sorted, so direct[2] is the median that the
        // counters report.
        for (int round = 0; round < 5; ++round) {
            const auto start = Clock::now();
            std::vector<GLuint> names;
            for (auto& image : images) names.push_back(Upload(image.get()));
            glFinish();
            direct.push_back(Micros(Clock::now() - start));
            glDeleteTextures(GLsizei(names.size()), names.data());
        }
        std::sort(direct.begin(), direct.end());

        TexDecoder* decoder = new TexDecoder();
        decoder->Start();
        std::atomic<int> done{0};
        for (int c = 0; c < 20; ++c) {
            std::vector<TexDecoder::SrcImageInfo> sources;
            for (uint32_t i = 0; i < 4; ++i)
                sources.push_back(i % 2 ? Source(e.jpeg, &e.alpha, i) : Source(e.png, nullptr, i));
            decoder->DecodeMultiTextureAsync(sources, new Uploader(&done), 100);
        }
        std::vector<double> frames;
        // Runs until every Uploader has been freed, since only Free raises done; each pass calls
        // update() once, then waits 16 ms as a frame would.
        while (done < 20) {
            const auto start = Clock::now();
            decoder->update(0.016f);
            const double took = Micros(Clock::now() - start);
            if (took > 1.0) frames.push_back(took);  // frames that handed something out
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
        decoder->Stop();
        decoder->release();
        std::sort(frames.begin(), frames.end());
        const double longest = frames.empty() ? 0 : frames.back();
        // The index is the smaller of the last slot and floor(size * 0.99): with 20 frames, 19.8
        // gives 19, the longest frame itself; with 200 frames it is slot 198, the second longest.
        const double p99 = frames.empty() ? 0 : frames[std::min(frames.size() - 1, size_t(frames.size() * 0.99))];
        state.counters["handout_longest_us"] = longest;
        state.counters["handout_p99_us"] = p99;
        state.counters["direct_upload_us"] = direct[direct.size() / 2];
        state.counters["longest_over_direct"] = longest / direct[direct.size() / 2];
        state.counters["frames_with_handout"] = double(frames.size());
    }
}
// One iteration only, measured on wall-clock time, since the decoding runs on the worker thread.
BENCHMARK(BM_HandOutWhileCspritesLoad)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Kind 0 PNG, 1 JPEG, 2 JPEG pair; images a second through the worker and
// through a plain loop.
void BM_WorkerThroughput(benchmark::State& state) {
    const int kind = int(state.range(0));
    const uint32_t side = uint32_t(state.range(1));
    const int count = side == kSide ? 8 : 400;
    const Encoded& e = Pictures(side);
    auto source = [&](uint32_t id) {
        return kind == 0 ? Source(e.png, nullptr, id) : kind == 1 ? Source(e.jpeg, nullptr, id) : Source(e.jpeg, &e.alpha, id);
    };
    for (auto _ : state) {
        int decodedOk = 0;
        auto start = Clock::now();
        for (int i = 0; i < count; ++i) {
            CCImage image;
            // The one-thread baseline: each successful init adds one, so decodedOk equals count
            // only if every decode worked.
            if (kind == 2) {
                decodedOk += image.initWithTwoJpgForCsprite(e.jpeg.data(), int(e.jpeg.size()), e.alpha.data(),
                                                            int(e.alpha.size()));
            } else {
                const auto& bytes = kind == 0 ? e.png : e.jpeg;
                decodedOk += image.initWithImageData(bytes.data(), int(bytes.size()));
            }
        }
        if (decodedOk != count) state.SkipWithError("the baseline's pictures do not decode");
        const double loopRate = count / std::chrono::duration<double>(Clock::now() - start).count();

        TexDecoder* decoder = new TexDecoder();
        decoder->Start();
        std::atomic<int> done{0};
        start = Clock::now();
        // One request per picture, each with a single source and its own Counter; the ids run from
        // 0 to count - 1.
        for (int i = 0; i < count; ++i) decoder->DecodeMultiTextureAsync({source(uint32_t(i))}, new Counter(&done), 1);
        while (decoder->FinishedCount() < size_t(count)) std::this_thread::sleep_for(std::chrono::microseconds(200));
        const double workerRate = count / std::chrono::duration<double>(Clock::now() - start).count();
        while (done < count) decoder->update(0);
        decoder->Stop();
        decoder->release();
        state.counters["worker_images_per_s"] = workerRate;
        state.counters["loop_images_per_s"] = loopRate;
        state.counters["worker_over_loop"] = workerRate / loopRate;
    }
}
// Three kinds at 1024 x 1024, plus PNG at 1 x 1 as the small-request case, which also takes the
// 400-decode count; one iteration each, on wall-clock time.
BENCHMARK(BM_WorkerThroughput)
    ->ArgNames({"kind", "side"})
    ->Args({0, kSide})
    ->Args({1, kSide})
    ->Args({2, kSide})
    ->Args({0, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
