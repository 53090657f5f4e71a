// TexDecoder: decodes encoded pictures (PNG, JPEG, a csprite's colour and
// alpha JPEG pair) on one worker thread and hands them back on the main
// thread, so that the main thread never decodes.
//
//   main thread                    worker                     main thread
//   DecodeMultiTextureAsync ─► queue ─► decode every ─► finished ─► update():
//   (id, priority)             (key)    source, in order   list       listeners,
//                                                                     8 ms a frame
//
// The queue key is ((255 - priority) << 24) | (id & 0xFFFFFF): the higher
// priority first, then the earlier request. Only the low byte of a priority
// counts (0x01FF orders as 0xFF). The worker pauses 1 ms after each request
// and decodes all sources of a request, even after one fails.
//
// The hand-out of a frame calls listeners until 8001 µs have passed since it
// began (the director's clock, through Timer), so the first finished request
// of a frame always goes. A listener gets OnDecodeCompleted (unless the
// request was aborted) and then Free(), in which it may end its own life;
// the decoded images live only during OnDecodeCompleted. A listener may
// submit, abort, stop the decoder or drop its last reference: update holds
// the decoder until it returns, and a request being delivered is already out
// of the decoder's books, so Stop does not free it twice.
//
// Stop() joins the worker and frees every request not yet handed out: their
// listeners get Free() without delivery.
//
// Submit, abort, update and Stop belong to the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "enginesrc/common/platform/thread/event.h"
#include "enginesrc/common/platform/thread/thread.h"
#include "kite/cocoa/CCObject.h"
#include "kite/platform/CCImage.h"
#include "kite/resource/ByteBuffer.h"

namespace kite {

class TexDecoder : public CCObject {
public:
    struct SrcImageInfo {
        std::string name;  // for logs
        uint32_t id = 0;   // copied into the result
        ByteBuffer colorData;
        ByteBuffer alphaData;  // empty: no separate alpha picture
        // A lone picture decoded with straight channels
        // (CCImage::initWithStraightImageData): a picture that is data.
        bool straight = false;
    };

    struct TextureDecoderResult {
        uint32_t width = 0;
        uint32_t height = 0;
        CCImage* image = nullptr;  // owned by the decoder; set even when decoding failed
        std::string name;
        uint32_t id = 0;
        bool ok = false;
    };

    enum DecodeStatus { kDecodePending = 0, kDecodeDone = 1 };

    class Listner {
    public:
        // Main thread; results in source order.
        virtual void OnDecodeCompleted(const std::vector<TextureDecoderResult>& results, bool allOk) = 0;
        // Called once, after delivery or instead of it; the listener may
        // delete itself here.
        virtual void Free() = 0;

    protected:
        ~Listner() = default;
    };

    struct TextureDecoderRequestInfo {
        std::vector<SrcImageInfo> sources;
        std::vector<TextureDecoderResult> results;
        DecodeStatus status = kDecodePending;
        int cursor = 0;
        uint32_t id = 0;
        uint8_t priority = 0;
        std::atomic<bool> aborted{false};
        Listner* listener = nullptr;
        bool allOk = true;
    };

    // Decodes one source into its result and says whether it succeeded. The
    // default is DecodeImageImpl; tests replace it to hold the worker.
    using DecodeFunction = std::function<bool(TexDecoder& decoder, const SrcImageInfo& source,
                                              TextureDecoderResult& result)>;

    static TexDecoder* sharedTexDecoder();

    TexDecoder();
    ~TexDecoder() override;

    bool Start();
    void Stop();
    // Tells the worker to end and returns at once: it ends after the picture
    // it is decoding, also in the middle of a request of several. Stop, which
    // must follow, waits for it.
    void RequestStop();
    void update(float dt) override;

    uint32_t DecodeMultiTextureAsync(const std::vector<SrcImageInfo>& sources, Listner* listener, uint8_t priority);
    uint32_t DecodeOneTextureAsync(const char* name, const void* color, uint32_t colorSize, const void* alpha,
                                   uint32_t alphaSize, Listner* listener, uint8_t priority);
    void BeginMultiDecode();
    void AppendMultiDecode(const char* name, uint32_t id, const void* color, uint32_t colorSize, const void* alpha,
                           uint32_t alphaSize, bool straight = false);
    uint32_t EndMultiDecode(Listner* listener, uint8_t priority);
    void AbortDecode(uint32_t id);

    static uint32_t GetCombinePriorityValue(uint32_t id, uint8_t priority);
    static CCImage::EImageFormat GetImageFormatFromData(const unsigned char* data, uint32_t length);
    static bool IsValidDataPtr(const ByteBuffer& buffer) { return !buffer.empty(); }

    // The real decode of one source (worker thread).
    bool DecodeImageImpl(const SrcImageInfo& source, TextureDecoderResult& result);
    bool RunDecodeWithTimeout(TextureDecoderRequestInfo* request, DecodeStatus target, int stepLimit, int* steps);

    // Set before Start; null puts the real decode back.
    void SetDecodeFunction(DecodeFunction decode);

    // Requests known by id (queued, decoding, finished or waiting for their
    // hand-out), and those of them the worker has finished.
    size_t PendingCount() const { return m_requests.size(); }
    size_t FinishedCount();

private:
    static void* TextureDecoderHandleFunc(void* self);
    void ThreadFun();
    void FreeRequest(TextureDecoderRequestInfo* request);

    std::atomic<bool> m_stop{false};
    Thread m_threads[1];
    bool m_started = false;
    uint32_t m_requestCounter = 0;
    Event m_wake;
    std::map<uint32_t, TextureDecoderRequestInfo*> m_requests;
    std::multimap<uint32_t, TextureDecoderRequestInfo*> m_queue;
    std::mutex m_queueLock;
    std::vector<TextureDecoderRequestInfo*> m_finished;
    std::mutex m_finishedLock;
    std::vector<SrcImageInfo> m_staging;
    bool m_staging_on = false;

    std::vector<TextureDecoderRequestInfo*> m_handOut;
    size_t m_handOutCursor = 0;
    DecodeFunction m_decode;
    std::set<std::string> m_unsupportedLogged;  // worker only
};

bool validateTga(const unsigned char* data, uint32_t length);
bool isTARGA20(const unsigned char* data, uint32_t length);

}  // namespace kite
