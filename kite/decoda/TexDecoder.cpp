/*
 * Decodes pictures away from the main thread for one shared decoder. The owner thread builds a
 * request from one or more sources, directly or through the Begin/Append/EndMultiDecode staging
 * list. It records the request by id in m_requests and queues it by a combined priority key under
 * m_queueLock. A worker takes the queue's first entry, decodes its sources one at a time through
 * m_decode or DecodeImageImpl, and moves it to m_finished under m_finishedLock. update, on the
 * owner thread, takes the finished list, calls each listener within a time budget and frees the
 * request. m_requests and the hand-out list are used without a lock, so submitting, aborting,
 * update and Stop belong on one thread.
 */
#include "kite/decoda/TexDecoder.h"

#include <cstring>

#include "enginesrc/common/platform/system.h"
#include "kite/platform/CCCommon.h"
#include "kite/support/CCTime.h"
#include "kite/support/TGAImage.h"

namespace kite {

namespace {

// Set by the constructor and cleared by the destructor; sharedTexDecoder relies on the constructor
// registering the new object, not on the value of the new expression.
TexDecoder* g_sharedTexDecoder = nullptr;

// The worker's stack. Sanitizer builds grow every frame several times over,
// and libjpeg and libpng keep sizeable locals; give them room.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr unsigned int kWorkerStack = 1024 * 1024;
#else
// Bytes of each worker thread's stack, 100 KiB in ordinary builds.
constexpr unsigned int kWorkerStack = 102400;
#endif

// A frame's hand-out stops once this much has passed; the first request of
// a frame is always handed out.
constexpr uint32_t kHandOutBudgetMicros = 8001;

// Replaces the buffer's contents; a null pointer or a size of 0 leaves it empty, which is how a
// missing color or alpha part is recorded.
void Copy(ByteBuffer& to, const void* bytes, uint32_t size) {
    to.clear();
    if (bytes && size) to.append(bytes, size);
}

}  // namespace

// Recognises a TGA 2.0 file by its footer: the last 18 bytes must be the signature and its NUL, so
// any buffer shorter than 18 bytes is rejected.
bool isTARGA20(const unsigned char* data, uint32_t length) {
    static const char kFooter[18] = "TRUEVISION-XFILE.";  // 17 letters and the NUL
    if (!data || length < sizeof kFooter) return false;
    return std::memcmp(data + length - sizeof kFooter, kFooter, sizeof kFooter) == 0;
}

// Without the footer, the header must parse and name image type 2, 3 or 10 (uncompressed
// true-colour, uncompressed grey-scale, run-length true-colour); any other type is not taken for
// TGA.
bool validateTga(const unsigned char* data, uint32_t length) {
    if (isTARGA20(data, length)) return true;
    sImageTGA info = {};
    if (!data || !tgaLoadHeader(data, length, &info)) return false;
    return info.type == 2 || info.type == 3 || info.type == 10;
}

TexDecoder* TexDecoder::sharedTexDecoder() {
    if (!g_sharedTexDecoder) new TexDecoder();
    return g_sharedTexDecoder;
}

TexDecoder::TexDecoder() {
    KITE_ASSERT(g_sharedTexDecoder == 0, "TexDecoder:Attempted to allocate a second instance of a singleton.");
    g_sharedTexDecoder = this;
}

TexDecoder::~TexDecoder() {
    Stop();
    if (g_sharedTexDecoder == this) g_sharedTexDecoder = nullptr;
}

void TexDecoder::SetDecodeFunction(DecodeFunction decode) { m_decode = std::move(decode); }

// m_stop is cleared before any worker runs, or a worker would see the flag left by an earlier Stop
// and leave at once; on a failed start the call returns false with m_started still false.
bool TexDecoder::Start() {
    if (m_started) return true;
    m_stop.store(false);
    for (Thread& thread : m_threads) {
        if (!thread.Run(&TexDecoder::TextureDecoderHandleFunc, this, kWorkerStack)) {
            CCLog(kLogError, "TexDecoder: cannot start the worker thread");
            return false;
        }
    }
    m_started = true;
    return true;
}

// Only asks: a worker sees the flag between pictures or when its wait ends, at most 1000 ms later,
// and the signal just cuts that wait short.
void TexDecoder::RequestStop() {
    m_stop.store(true);
    if (m_started) m_wake.Signal();
}

// Joins the workers first so no thread touches the queues or a request while they are emptied; the
// queue and finished lists hold only pointers, and each request is freed once, through the id map.
void TexDecoder::Stop() {
    RequestStop();
    if (m_started) {
        for (Thread& thread : m_threads) thread.Join();
        m_started = false;
    }
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        m_queue.clear();
    }
    {
        std::lock_guard<std::mutex> lock(m_finishedLock);
        m_finished.clear();
    }
    // Every request still alive is in the id map, including those waiting in
    // the hand-out list: the list goes too, or the next update would hand out
    // freed requests.
    m_handOut.clear();
    m_handOutCursor = 0;
    // The map is moved out before freeing, so it is already empty while listeners' Free runs.
    std::map<uint32_t, TextureDecoderRequestInfo*> requests;
    requests.swap(m_requests);
    for (auto& entry : requests) FreeRequest(entry.second);
}

// Requests decoded but not yet given to their listener: those in the workers' finished list plus
// the rest of the current hand-out list.
size_t TexDecoder::FinishedCount() {
    std::lock_guard<std::mutex> lock(m_finishedLock);
    return m_finished.size() + (m_handOut.size() - m_handOutCursor);
}

// Releases every decoded image, failed pictures' included, then deletes the request; the
// listener's Free is called last, after the request is gone.
void TexDecoder::FreeRequest(TextureDecoderRequestInfo* request) {
    for (TextureDecoderResult& result : request->results) {
        if (result.image) result.image->release();
        result.image = nullptr;
    }
    Listner* listener = request->listener;
    request->listener = nullptr;
    delete request;
    if (listener) listener->Free();
}

// Sort key of the queue: the top byte is 255 minus the priority, the low 24 bits the id. Priority
// 200 and id 5 give 0x37000005, priority 255 and id 5 give 0x00000005, so higher priority means a
// smaller key and, within one priority, a smaller id a smaller key until ids pass 24 bits.
uint32_t TexDecoder::GetCombinePriorityValue(uint32_t id, uint8_t priority) {
    return (static_cast<uint32_t>(255 - priority) << 24) | (id & 0xFFFFFFu);
}

uint32_t TexDecoder::DecodeMultiTextureAsync(const std::vector<SrcImageInfo>& sources, Listner* listener,
                                             uint8_t priority) {
    // The sources are copied, so the caller's vector may go at once; one result slot is made per
    // source.
    TextureDecoderRequestInfo* request = new TextureDecoderRequestInfo();
    request->sources = sources;
    request->results.resize(sources.size());
    request->id = ++m_requestCounter;
    request->priority = priority;
    request->listener = listener;
    // Recorded in the id map before it is queued, so AbortDecode, update and Stop find it from
    // this call on.
    m_requests[request->id] = request;
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        m_queue.emplace(GetCombinePriorityValue(request->id, priority), request);
    }
    // Wakes a waiting worker instead of leaving it to its 1000 ms wait.
    m_wake.Signal();
    return request->id;
}

uint32_t TexDecoder::DecodeOneTextureAsync(const char* name, const void* color, uint32_t colorSize,
                                           const void* alpha, uint32_t alphaSize, Listner* listener,
                                           uint8_t priority) {
    std::vector<SrcImageInfo> sources(1);
    sources[0].name = name ? name : "";
    Copy(sources[0].colorData, color, colorSize);
    Copy(sources[0].alphaData, alpha, alphaSize);
    return DecodeMultiTextureAsync(sources, listener, priority);
}

// Starts a fresh staging list, dropping any pictures appended since the last EndMultiDecode.
void TexDecoder::BeginMultiDecode() {
    m_staging_on = true;
    m_staging.clear();
}

// The bytes are copied now, so the caller's buffers need not outlive the call; id reaches the
// result only when the picture decodes.
void TexDecoder::AppendMultiDecode(const char* name, uint32_t id, const void* color, uint32_t colorSize,
                                   const void* alpha, uint32_t alphaSize, bool straight) {
    m_staging.emplace_back();
    SrcImageInfo& source = m_staging.back();
    source.name = name ? name : "";
    source.id = id;
    Copy(source.colorData, color, colorSize);
    Copy(source.alphaData, alpha, alphaSize);
    source.straight = straight;
}

// Submits the staged pictures as one request and empties the list for the next batch.
uint32_t TexDecoder::EndMultiDecode(Listner* listener, uint8_t priority) {
    const uint32_t id = DecodeMultiTextureAsync(m_staging, listener, priority);
    m_staging.clear();
    m_staging_on = false;
    return id;
}

// Only marks the request: its decoding still runs, and update frees it without calling the
// listener. An unknown or already delivered id is ignored.
void TexDecoder::AbortDecode(uint32_t id) {
    auto found = m_requests.find(id);
    if (found != m_requests.end()) found->second->aborted.store(true);
}

// Sniffs the leading bytes: the JPEG start marker, the PNG signature, TIFF in either byte order,
// and TGA last because its header check is the loosest; fewer than 8 bytes is unknown.
CCImage::EImageFormat TexDecoder::GetImageFormatFromData(const unsigned char* data, uint32_t length) {
    static const unsigned char kPng[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    static const unsigned char kTiffIntel[4] = {0x49, 0x49, 0x2A, 0x00};
    static const unsigned char kTiffMotorola[4] = {0x4D, 0x4D, 0x00, 0x2A};
    if (!data || length < 8) return CCImage::kFmtUnKnown;
    if (data[0] == 0xFF && data[1] == 0xD8) return CCImage::kFmtJpg;
    if (std::memcmp(data, kPng, 8) == 0) return CCImage::kFmtPng;
    if (std::memcmp(data, kTiffIntel, 4) == 0 || std::memcmp(data, kTiffMotorola, 4) == 0) return CCImage::kFmtTiff;
    if (validateTga(data, length)) return CCImage::kFmtTga;
    return CCImage::kFmtUnKnown;
}

// The image is stored in the result before decoding, so FreeRequest releases it whether or not the
// decode worked. With both parts, the color data is read with a separate alpha picture; with one
// part, that part is decoded alone; with neither, nothing is decoded and the empty image fails.
bool TexDecoder::DecodeImageImpl(const SrcImageInfo& source, TextureDecoderResult& result) {
    bool ok = false;
    CCImage* image = new CCImage();
    result.image = image;
    const bool hasColor = IsValidDataPtr(source.colorData);
    const bool hasAlpha = IsValidDataPtr(source.alphaData);
    if (hasColor && hasAlpha) {
        image->initWithTwoJpgForCsprite(source.colorData.contents(), static_cast<int>(source.colorData.size()),
                                        source.alphaData.contents(), static_cast<int>(source.alphaData.size()));
    } else if (hasColor || hasAlpha) {
        const ByteBuffer& data = hasColor ? source.colorData : source.alphaData;
        const CCImage::EImageFormat format = GetImageFormatFromData(data.contents(), data.size());
        // The image decoder here reads PNG and JPEG only: a TIFF or TGA picture
        // goes through (and fails there), said once per name.
        if ((format == CCImage::kFmtTiff || format == CCImage::kFmtTga) &&
            m_unsupportedLogged.insert(source.name).second) {
            CCLog(kLogWarning, "TexDecoder: %s is a %s picture, which this build cannot decode", source.name.c_str(),
                  format == CCImage::kFmtTiff ? "TIFF" : "TGA");
        }
        if (source.straight) {
            image->initWithStraightImageData(data.contents(), static_cast<int>(data.size()));
        } else {
            image->initWithImageData(data.contents(), static_cast<int>(data.size()), format, 0, 0, 8);
        }
    }
    // Success is judged by the decoded image's size, not by the init calls; only then are size and
    // id filled in.
    if (image->getWidth() != 0 && image->getHeight() != 0) {
        result.width = image->getWidth();
        result.height = image->getHeight();
        result.id = source.id;
        ok = true;
    } else {
        CCLog(kLogError, "TexDecoder: cannot decode %s", source.name.c_str());
    }
    result.ok = ok;
    return ok;
}

// Decodes sources in order from request->cursor until the request is done or *steps reaches
// stepLimit (negative: no limit). Each step decodes one source and folds its result into allOk. An
// empty request is done without a step. Returns whether the status reached target.
bool TexDecoder::RunDecodeWithTimeout(TextureDecoderRequestInfo* request, DecodeStatus target, int stepLimit,
                                      int* steps) {
    while (request->status == kDecodePending) {
        if (stepLimit >= 0 && steps && *steps >= stepLimit) break;
        const size_t at = static_cast<size_t>(request->cursor);
        if (at < request->sources.size()) {
            const SrcImageInfo& source = request->sources[at];
            TextureDecoderResult& result = request->results[at];
            const bool ok = m_decode ? m_decode(*this, source, result) : DecodeImageImpl(source, result);
            result.ok = ok;
            request->allOk = request->allOk && ok;
            ++request->cursor;
            if (steps) ++*steps;
        }
        // cursor goes back to 0 once every source is decoded.
        if (static_cast<size_t>(request->cursor) >= request->sources.size()) {
            request->cursor = 0;
            request->status = kDecodeDone;
        }
    }
    return request->status == target;
}

void* TexDecoder::TextureDecoderHandleFunc(void* self) {
    static_cast<TexDecoder*>(self)->ThreadFun();
    return nullptr;
}

void TexDecoder::ThreadFun() {
    CCLog(kLogInfo, "[threadid]TexDecoder::ThreadFun %lu\n", static_cast<unsigned long>(Thread::GetCurrentThreadID()));
    while (!m_stop.load()) {
        TextureDecoderRequestInfo* request = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_queueLock);
            if (!m_queue.empty()) {
                request = m_queue.begin()->second;
                m_queue.erase(m_queue.begin());
            }
        }
        if (!request) {
            m_wake.Wait(1000);
            continue;
        }
        // A picture at a time: the decoder's end waits for one, not for the
        // rest of a request it frees undelivered (it stays in the books, and
        // Stop frees it with the others).
        int steps = 0;
        bool done = false;
        // Each call allows exactly one more step: for three sources the calls return false, false,
        // true, and m_stop is checked between pictures.
        while (!(done = RunDecodeWithTimeout(request, kDecodeDone, steps + 1, &steps)) && !m_stop.load()) {
        }
        if (!done) break;
        {
            std::lock_guard<std::mutex> lock(m_finishedLock);
            m_finished.push_back(request);
        }
        PISleep(1);
    }
}

void TexDecoder::update(float) {
    // A listener may drop the decoder's last reference; it goes when this
    // hand-out is over.
    retain();
    // A new batch is taken only when the previous one is fully handed out; otherwise this frame
    // continues the leftover list, so delivery keeps its order.
    if (m_handOutCursor >= m_handOut.size()) {
        m_handOut.clear();
        {
            std::lock_guard<std::mutex> lock(m_finishedLock);
            m_handOut.swap(m_finished);
        }
        m_handOutCursor = 0;
    }
    Timer timer;
    while (m_handOutCursor < m_handOut.size()) {
        // The timer starts just before the loop, so the first request goes out before the 8,001 µs
        // budget can run out; the rest wait for the next update.
        if (timer.getMicroseconds() >= kHandOutBudgetMicros) break;
        TextureDecoderRequestInfo* request = m_handOut[m_handOutCursor++];
        // Out of the books before any call: a listener that stops the decoder
        // must not see this request freed under it.
        m_requests.erase(request->id);
        // Aborted requests and those without a listener are freed without a callback.
        if (!request->aborted.load() && request->listener)
            request->listener->OnDecodeCompleted(request->results, request->allOk);
        FreeRequest(request);
    }
    release();
}

}  // namespace kite
