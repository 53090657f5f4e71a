// The texture decoder: the worker's order (priority, then arrival), every
// source of a request decoded even after a failure, aborts, the 8 ms a frame
// hand-out measured on the stepped clock, Stop freeing what was never handed
// out, a stop request ending the worker between two pictures, listeners that
// release the decoder or stop it from inside their callbacks, and the
// recognition of picture kinds from their first bytes.
// The worker is held on a latch through the decode seam while requests
// queue up behind it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kite/decoda/TexDecoder.h"
#include "kite/platform/linux/ImageCodec.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace {

using Result = TexDecoder::TextureDecoderResult;
using Source = TexDecoder::SrcImageInfo;

// Every byte of the w × h RGBA buffer starts at 200, then each fourth byte from index 3 is set to
// `alpha`, so Png(8, 4, 128) encodes 128 bytes of pixels whose alpha is 128. A failed encode only
// marks the test failed through EXPECT_TRUE; the output, possibly empty, is still returned.
std::vector<uint8_t> Png(uint32_t w, uint32_t h, uint8_t alpha) {
    std::vector<uint8_t> rgba(size_t(w) * h * 4, 200);
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = alpha;
    std::vector<uint8_t> out;
    EXPECT_TRUE(EncodePng(rgba.data(), w, h, true, &out));
    return out;
}

// The RGB buffer holds one grey level, three bytes per pixel, and is passed to EncodeJpeg with 90.
// As with Png, a failed encode only marks the test failed.
std::vector<uint8_t> Jpeg(uint32_t w, uint32_t h, uint8_t grey) {
    std::vector<uint8_t> rgb(size_t(w) * h * 3, grey);
    std::vector<uint8_t> out;
    EXPECT_TRUE(EncodeJpeg(rgb.data(), w, h, 90, &out));
    return out;
}

// An empty colour or alpha vector leaves that part of the source untouched, so the default
// argument gives a source with no alpha data.
Source MakeSource(const std::string& name, uint32_t id, const std::vector<uint8_t>& color,
                  const std::vector<uint8_t>& alpha = {}) {
    Source s;
    s.name = name;
    s.id = id;
    if (!color.empty()) s.colorData.append(color.data(), uint32_t(color.size()));
    if (!alpha.empty()) s.alphaData.append(alpha.data(), uint32_t(alpha.size()));
    return s;
}

// A latch the worker waits on inside the decode seam.
class Latch {
public:
    // The flag is set under the mutex before the notify, so a Wait that starts afterwards sees it
    // and returns at once instead of blocking.
    void Open() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_cv.notify_all();
    }
    // m_entered is set and signalled before blocking, so AwaitEntered can tell the test the worker
    // is parked in the seam. The flag is never cleared, so one Latch serves one hold, and the
    // fixture replaces it for each case.
    void Wait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_entered = true;
        m_enteredCv.notify_all();
        m_cv.wait(lock, [this] { return m_open; });
    }
    // Until the worker sits in Wait.
    bool AwaitEntered() {
        // Returns false if no Wait has started within 30 seconds, so the caller's ASSERT fails
        // instead of hanging.
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_enteredCv.wait_for(lock, std::chrono::seconds(30), [this] { return m_entered; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv, m_enteredCv;
    bool m_open = false, m_entered = false;
};

// Notes what it is given; deletes itself in Free.
struct Listener final : TexDecoder::Listner {
    // results and allOk gain one entry per OnDecodeCompleted, in delivery order; premultiplied
    // gains one entry per result, flattened across every delivery.
    struct Log {
        std::vector<std::string> calls;
        std::vector<std::vector<Result>> results;  // images dropped
        std::vector<bool> allOk;
        std::vector<bool> premultiplied;
    };
    Listener(Log* log, std::string name) : log(log), name(std::move(name)) {}
    // The call is logged before onDone runs, so a callback that stops or releases the decoder
    // leaves its own ".done" ahead of whatever that reaction causes.
    void OnDecodeCompleted(const std::vector<Result>& results, bool ok) override {
        log->calls.push_back(name + ".done");
        log->results.push_back(results);
        log->allOk.push_back(ok);
        // A result without an image counts as not premultiplied.
        for (const Result& r : results) log->premultiplied.push_back(r.image && r.image->isPremultipliedAlpha());
        if (onDone) onDone();
    }
    // The name is logged before `delete this` because the members cannot be touched afterwards;
    // every Listener is created with new for that reason.
    void Free() override {
        log->calls.push_back(name + ".free");
        delete this;
    }
    Log* log;
    std::string name;
    std::function<void()> onDone;
};

class TexDecoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        decoder = new TexDecoder();
        // The seam runs on the worker thread. It records each source name under orderMutex and
        // parks on the latch for a source named "hold". Then it either fakes the result, copying
        // the id and failing any name containing "bad", or runs the real DecodeImageImpl.
        // fakeDecode and latch are read at call time, so a test may change them after SetUp.
        decoder->SetDecodeFunction([this](TexDecoder& d, const Source& s, Result& r) {
            {
                std::lock_guard<std::mutex> lock(orderMutex);
                order.push_back(s.name);
            }
            if (s.name == "hold") latch->Wait();
            ++decoded;
            if (fakeDecode) {
                r.id = s.id;
                return s.name.find("bad") == std::string::npos;
            }
            return d.DecodeImageImpl(s, r);
        });
        ASSERT_TRUE(decoder->Start());
    }
    void TearDown() override {
        // The latch is opened first so a worker still parked in the seam can leave it before Stop
        // runs. decoder is checked for null because the listener test clears it after a release.
        latch->Open();
        if (decoder) {
            decoder->Stop();
            decoder->release();
        }
    }

    // Holds the worker on a request of its own until latch->Open().
    void HoldWorker() {
        // The request goes in at priority 255, the largest a uint8_t holds, and the helper waits
        // until the worker is parked on it, so every later submission queues behind it.
        decoder->DecodeMultiTextureAsync({MakeSource("hold", 0, {1})}, new Listener(&log, "hold"), 255);
        ASSERT_TRUE(latch->AwaitEntered());
    }
    // Waits (real time, generously) until the worker has finished `n` requests.
    bool AwaitFinished(size_t n) {
        // Polls FinishedCount once a millisecond for up to 30000 rounds, about 30 seconds, before
        // giving up.
        for (int i = 0; i < 30000; ++i) {
            if (decoder->FinishedCount() >= n) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    std::vector<std::string> Order() {
        // A copy is taken under the lock because the worker may still be appending.
        std::lock_guard<std::mutex> lock(orderMutex);
        return order;
    }
    uint32_t Submit(const std::string& name, uint8_t priority) {
        // Each submission carries one one-byte source with id 0 and a listener named after it; the
        // return value is the request id the decoder assigns.
        return decoder->DecodeMultiTextureAsync({MakeSource(name, 0, {1})}, new Listener(&log, name), priority);
    }

    // Listeners in the hand-out tests advance this clock inside their callbacks, and the per-frame
    // budget is measured on it.
    test::FakeClock clock;
    TexDecoder* decoder = nullptr;
    // Replaced with a fresh Latch for each case because its entered flag never resets.
    std::unique_ptr<Latch> latch{new Latch()};
    std::mutex orderMutex;
    std::vector<std::string> order;
    // Atomic because the seam increments it on the worker thread.
    std::atomic<int> decoded{0};
    bool fakeDecode = true;
    Listener::Log log;
};

TEST_F(TexDecoderTest, TheWorkerTakesTheHighestPriorityThenTheEarliest) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, unsigned>> queued;  // name, priority as the caller holds it
        std::vector<std::string> decoded;
    };
    // In the third case the cast to uint8_t keeps only the low byte, so 0x01FF becomes 0xFF and
    // ties with "FF". The tie goes to arrival, which gives "1FF", then "FF", then "FE".
    const Case cases[] = {
        {"higher first", {{"DF", 0xDF}, {"FF", 0xFF}, {"10", 0x10}}, {"FF", "DF", "10"}},
        {"equal in submission order", {{"a", 7}, {"b", 7}, {"c", 7}}, {"a", "b", "c"}},
        {"only the low byte counts", {{"1FF", 0x01FF}, {"FE", 0xFE}, {"FF", 0xFF}}, {"1FF", "FF", "FE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // TearDown followed by SetUp gives each case a fresh decoder. log, order and latch are
        // reset in between so the next hold waits on a closed latch.
        TearDown();
        log = Listener::Log();
        order.clear();
        latch.reset(new Latch());
        SetUp();
        HoldWorker();
        for (const auto& q : c.queued) Submit(q.first, static_cast<uint8_t>(q.second));
        latch->Open();
        // One more than the queued count, to include the hold request.
        ASSERT_TRUE(AwaitFinished(c.queued.size() + 1));
        // "hold" leads because the worker took it before any queued request existed.
        std::vector<std::string> expected = {"hold"};
        expected.insert(expected.end(), c.decoded.begin(), c.decoded.end());
        EXPECT_EQ(Order(), expected);
    }
}

TEST_F(TexDecoderTest, EverySourceIsDecodedAndAFailureMakesTheRequestNotOk) {
    fakeDecode = false;
    // An alpha below 255 gives the picture real alpha, which arrives premultiplied.
    const std::vector<uint8_t> png = Png(8, 4, 128);
    std::vector<uint8_t> corrupt = png;
    // Every byte from 16 on is XORed with 0x5A, leaving the first 16 intact, including the
    // eight-byte PNG signature. The copy is therefore still recognised as PNG but cannot be
    // decoded.
    for (size_t i = 16; i < corrupt.size(); ++i) corrupt[i] ^= 0x5A;
    const std::vector<uint8_t> colour = Jpeg(16, 8, 90), alpha = Jpeg(16, 8, 200);
    test::LogCapture logged;
    decoder->DecodeMultiTextureAsync(
        {MakeSource("first", 11, png), MakeSource("second", 12, corrupt), MakeSource("third", 13, colour, alpha)},
        new Listener(&log, "r"), 5);
    ASSERT_TRUE(AwaitFinished(1));
    // The finished request is handed out by update, on the test's thread.
    decoder->update(0);
    ASSERT_EQ(log.calls, (std::vector<std::string>{"r.done", "r.free"}));
    const std::vector<Result>& results = log.results[0];
    ASSERT_EQ(results.size(), 3u);
    // The request as a whole is not ok because its second source failed, yet the third source,
    // after that failure, is still decoded.
    EXPECT_FALSE(log.allOk[0]);
    EXPECT_TRUE(results[0].ok);
    EXPECT_EQ(results[0].id, 11u);
    EXPECT_EQ(results[0].width, 8u);
    EXPECT_EQ(results[0].height, 4u);
    EXPECT_FALSE(results[1].ok);
    EXPECT_TRUE(results[2].ok);
    EXPECT_EQ(results[2].id, 13u);
    EXPECT_EQ(results[2].width, 16u);
    // A PNG with alpha arrives premultiplied; the JPEG pair straight.
    EXPECT_EQ(log.premultiplied, (std::vector<bool>{true, false, false}));
    EXPECT_TRUE(logged.Contains("cannot decode second"));
    EXPECT_EQ(decoder->PendingCount(), 0u);
}

TEST_F(TexDecoderTest, AnAbortedRequestIsFreedWithoutDelivery) {
    HoldWorker();
    // Both requests queue behind the hold at the same priority, so "aborted" would come first.
    const uint32_t aborted = Submit("aborted", 1);
    Submit("kept", 1);
    // The abort arrives while the request is queued and the worker is parked.
    decoder->AbortDecode(aborted);
    decoder->AbortDecode(999);  // unknown: ignored
    latch->Open();
    // Three requests finish because the aborted one is still decoded and counted.
    ASSERT_TRUE(AwaitFinished(3));
    decoder->update(0);
    // "aborted" receives only Free, never OnDecodeCompleted.
    EXPECT_EQ(log.calls,
              (std::vector<std::string>{"hold.done", "hold.free", "aborted.free", "kept.done", "kept.free"}));
    EXPECT_EQ(Order(), (std::vector<std::string>{"hold", "aborted", "kept"})) << "an aborted request is still decoded";
}

// Listeners that take `each` µs of the stepped clock: how many go a frame.
TEST_F(TexDecoderTest, TheHandOutStopsAfterEightMillisecondsAFrame) {
    struct Case {
        const char* name;
        int requests;
        int64_t each;
        std::vector<int> perFrame;
    };
    // Each listener advances the clock by `each` µs, and the frame stops once the elapsed time
    // passes 8000 µs, checked after each listener. With 4000, two listeners reach exactly 8000 and
    // a third still goes (12000). With 4001, two reach 8002 and the frame stops. A 20000 µs
    // listener still goes alone. Six 10 µs listeners total 60 µs, so all go.
    const Case cases[] = {
        {"4000 us: three a frame", 7, 4000, {3, 3, 1}},
        {"4001 us: two a frame", 5, 4001, {2, 2, 1}},
        {"5 ms: ten over five frames", 10, 5000, {2, 2, 2, 2, 2}},
        {"a lone 20 ms listener still goes", 2, 20000, {1, 1}},
        {"quick listeners all go", 6, 10, {6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log = Listener::Log();
        for (int i = 0; i < c.requests; ++i) {
            Listener* listener = new Listener(&log, "r" + std::to_string(i));
            // The clock moves inside the callback, during update's hand-out, so the decoder sees
            // each listener's time.
            listener->onDone = [this, &c] { clock.AdvanceMicros(c.each); };
            decoder->DecodeMultiTextureAsync({MakeSource("r", 0, {1})}, listener, 9);
        }
        ASSERT_TRUE(AwaitFinished(size_t(c.requests)));
        std::vector<int> perFrame;
        size_t delivered = 0;
        // At most 20 frames, ending once every request of the case is delivered; each frame
        // records how many deliveries it added.
        for (int frame = 0; frame < 20 && delivered < size_t(c.requests); ++frame) {
            decoder->update(0.016f);
            perFrame.push_back(int(log.results.size() - delivered));
            delivered = log.results.size();
        }
        EXPECT_EQ(perFrame, c.perFrame);
        EXPECT_EQ(decoder->PendingCount(), 0u);
    }
}

TEST_F(TexDecoderTest, StopFreesEveryRequestWithoutDelivery) {
    // Three finished: the first frame hands out one, two wait in the list.
    for (int i = 0; i < 3; ++i) {
        Listener* listener = new Listener(&log, "f" + std::to_string(i));
        // 9000 µs alone exceeds the 8000 µs budget, so each update hands out exactly one request.
        listener->onDone = [this] { clock.AdvanceMicros(9000); };
        decoder->DecodeMultiTextureAsync({MakeSource("f", 0, {1})}, listener, 200);
    }
    ASSERT_TRUE(AwaitFinished(3));
    decoder->update(0);
    ASSERT_EQ(log.calls, (std::vector<std::string>{"f0.done", "f0.free"}));
    // Two more queued behind a held one.
    HoldWorker();
    Submit("q1", 3);
    Submit("q2", 3);
    // Stop follows the opening of the latch at once, so the hold and queued requests may or may
    // not have been decoded; either way none is delivered.
    latch->Open();
    decoder->Stop();
    EXPECT_EQ(decoder->PendingCount(), 0u);
    // The first two entries are f0's delivery. The rest are sorted because the test fixes which
    // requests are freed, not their order.
    std::vector<std::string> frees(log.calls.begin() + 2, log.calls.end());
    std::sort(frees.begin(), frees.end());
    EXPECT_EQ(frees, (std::vector<std::string>{"f1.free", "f2.free", "hold.free", "q1.free", "q2.free"}));
    decoder->update(0);
    // Seven calls: f0's two plus five frees, with nothing added by the later update.
    EXPECT_EQ(log.calls.size(), 7u) << "nothing is handed out after Stop";
}

// Asked to end while it decodes the first picture of a request of several,
// the worker stops there: the rest would be freed undelivered anyway, and
// the engine's end would wait for every one of them.
TEST_F(TexDecoderTest, AStopRequestEndsTheWorkerAfterThePictureInHand) {
    // The first of the three sources is named "hold", so the worker parks on the request's first
    // picture.
    decoder->DecodeMultiTextureAsync({MakeSource("hold", 0, {1}), MakeSource("b", 1, {1}), MakeSource("c", 2, {1})},
                                     new Listener(&log, "multi"), 255);
    ASSERT_TRUE(latch->AwaitEntered());
    Submit("queued", 1);
    // RequestStop only asks. The worker is still parked, and nothing is freed until Stop.
    decoder->RequestStop();
    EXPECT_EQ(log.calls.size(), 0u) << "a request to stop frees nothing yet";
    latch->Open();
    decoder->Stop();
    // Only "hold" reached the seam: the worker ended after it, never starting "b", "c" or the
    // queued request.
    EXPECT_EQ(Order(), (std::vector<std::string>{"hold"}));
    std::vector<std::string> frees = log.calls;
    std::sort(frees.begin(), frees.end());
    // Both requests are freed once each, and neither is delivered.
    EXPECT_EQ(frees, (std::vector<std::string>{"multi.free", "queued.free"}));
    EXPECT_EQ(decoder->PendingCount(), 0u);
}

// Listeners may end the decoder's life or stop it from inside a callback.
TEST_F(TexDecoderTest, ListenersMayReleaseOrStopTheDecoder) {
    struct Case {
        const char* name;
        bool stop;  // else drop the last reference
        std::vector<std::string> calls;
    };
    // Released, the decoder lives to the end of the frame's hand-out; stopped,
    // the request being delivered is freed once and its successor is freed
    // without delivery.
    const Case cases[] = {
        {"release", false, {"a.done", "a.free", "b.done", "b.free"}},
        {"stop", true, {"a.done", "b.free", "a.free"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log = Listener::Log();
        Listener* first = new Listener(&log, "a");
        // Runs inside update's hand-out of "a". It either stops the decoder, or drops the
        // fixture's reference and nulls the pointer.
        first->onDone = [this, &c] {
            if (c.stop) {
                decoder->Stop();
            } else {
                decoder->release();
                decoder = nullptr;
            }
        };
        decoder->DecodeMultiTextureAsync({MakeSource("a", 0, {1})}, first, 9);
        decoder->DecodeMultiTextureAsync({MakeSource("b", 0, {1})}, new Listener(&log, "b"), 9);
        ASSERT_TRUE(AwaitFinished(2));
        // update is called through a copy because the callback may null `decoder` during the call.
        TexDecoder* held = decoder;
        held->update(0);
        EXPECT_EQ(log.calls, c.calls);
        // After a release, the next case and TearDown still need a decoder. The new one uses a
        // plain seam that copies the id and succeeds, with no latch and no order record.
        if (!decoder) {
            decoder = new TexDecoder();
            decoder->SetDecodeFunction([](TexDecoder&, const Source& s, Result& r) {
                r.id = s.id;
                return true;
            });
            ASSERT_TRUE(decoder->Start());
        } else {
            // A stopped decoder holds no pending request and can be started again.
            EXPECT_EQ(decoder->PendingCount(), 0u);
            ASSERT_TRUE(decoder->Start());
        }
    }
}

TEST_F(TexDecoderTest, PictureKindsAreRecognisedByTheirFirstBytes) {
    // Builds a 26-byte all-zero header with byte 2 set to the picture type and bytes 12, 14 and 16
    // set to 4, 4 and 32; only the type differs between cases.
    auto tgaHeader = [](uint8_t type) {
        std::vector<uint8_t> b(26, 0);
        b[2] = type;
        b[12] = 4;
        b[14] = 4;
        b[16] = 32;
        return b;
    };
    std::vector<uint8_t> footer(40, 0);
    // The last 18 bytes receive the literal, including its terminating zero.
    std::memcpy(footer.data() + footer.size() - 18, "TRUEVISION-XFILE.", 18);
    footer[2] = 99;  // no type the header test takes
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        CCImage::EImageFormat kind;
    };
    // A seven-byte input starting FF D8 is unknown, while an eight-byte one is JPEG whatever
    // follows FF D8. The PNG signature must match in all eight bytes. Header types 2, 3 and 10 are
    // TGA; types 1 and 9 are not.
    const Case cases[] = {
        {"seven bytes", {0xFF, 0xD8, 0, 0, 0, 0, 0}, CCImage::kFmtUnKnown},
        {"FF D8 whatever follows", {0xFF, 0xD8, 'P', 'N', 'G', 0, 0, 0}, CCImage::kFmtJpg},
        {"PNG signature", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, CCImage::kFmtPng},
        {"PNG signature cut", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0B}, CCImage::kFmtUnKnown},
        {"TIFF, Intel order", {0x49, 0x49, 0x2A, 0x00, 8, 0, 0, 0}, CCImage::kFmtTiff},
        {"TIFF, Motorola order", {0x4D, 0x4D, 0x00, 0x2A, 0, 0, 0, 8}, CCImage::kFmtTiff},
        {"TGA footer", footer, CCImage::kFmtTga},
        {"TGA colour-mapped", tgaHeader(1), CCImage::kFmtUnKnown},
        {"TGA true colour", tgaHeader(2), CCImage::kFmtTga},
        {"TGA greyscale", tgaHeader(3), CCImage::kFmtTga},
        {"TGA run-length", tgaHeader(10), CCImage::kFmtTga},
        {"TGA run-length colour-mapped", tgaHeader(9), CCImage::kFmtUnKnown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TexDecoder::GetImageFormatFromData(c.bytes.data(), uint32_t(c.bytes.size())), c.kind);
    }
}

// TIFF and TGA pictures are recognised but not decoded on this platform:
// they fail, said once per name.
TEST_F(TexDecoderTest, TiffAndTgaPicturesFailWithOneLinePerName) {
    fakeDecode = false;
    test::LogCapture logged;
    // A ten-byte TIFF header in Intel order, as in the recognition cases.
    const std::vector<uint8_t> tiff = {0x49, 0x49, 0x2A, 0x00, 8, 0, 0, 0, 0, 0};
    std::vector<uint8_t> tga(26, 0);
    // Type 2, which the recognition test accepts as TGA.
    tga[2] = 2;
    // The same two names are submitted twice, so a single warning line per name shows the message
    // is not repeated for the second request.
    for (int round = 0; round < 2; ++round)
        decoder->DecodeMultiTextureAsync({MakeSource("pic.tif", 1, tiff), MakeSource("pic.tga", 2, tga)},
                                         new Listener(&log, "r"), 1);
    ASSERT_TRUE(AwaitFinished(2));
    decoder->update(0);
    ASSERT_EQ(log.results.size(), 2u);
    for (const auto& results : log.results) {
        EXPECT_FALSE(results[0].ok);
        EXPECT_FALSE(results[1].ok);
    }
    EXPECT_EQ(log.allOk, (std::vector<bool>{false, false}));
    size_t tiffLines = 0, tgaLines = 0;
    for (const auto& line : logged.Lines()) {
        if (line.text.find("pic.tif is a TIFF picture") != std::string::npos && line.level == kLogWarning) ++tiffLines;
        if (line.text.find("pic.tga is a TGA picture") != std::string::npos && line.level == kLogWarning) ++tgaLines;
    }
    EXPECT_EQ(tiffLines, 1u);
    EXPECT_EQ(tgaLines, 1u);
}

TEST_F(TexDecoderTest, StagedSourcesMakeOneRequest) {
    fakeDecode = false;
    const std::vector<uint8_t> png = Png(4, 4, 255);
    // Begin, the two Appends and End gather the sources into one request, whose id EndMultiDecode
    // returns.
    decoder->BeginMultiDecode();
    decoder->AppendMultiDecode("x_embed_tex_0", 0, png.data(), uint32_t(png.size()), nullptr, 0);
    decoder->AppendMultiDecode("x_embed_tex_1", 1, png.data(), uint32_t(png.size()), nullptr, 0);
    const uint32_t id = decoder->EndMultiDecode(new Listener(&log, "m"), 0xDF);
    const uint32_t one =
        decoder->DecodeOneTextureAsync("single", png.data(), uint32_t(png.size()), nullptr, 0, new Listener(&log, "s"), 1);
    // The next request's id is one higher, so staged and single requests draw ids from the same
    // sequence.
    EXPECT_EQ(one, id + 1);
    ASSERT_TRUE(AwaitFinished(2));
    decoder->update(0);
    ASSERT_EQ(log.results.size(), 2u);
    // The staged request carries both sources, each keeping the id given in its Append.
    EXPECT_EQ(log.results[0].size(), 2u);
    EXPECT_EQ(log.results[0][1].id, 1u);
    EXPECT_TRUE(log.allOk[0]);
    EXPECT_EQ(log.results[1].size(), 1u);
}

}  // namespace
}  // namespace kite
