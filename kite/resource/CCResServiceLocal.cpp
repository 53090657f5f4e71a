// ResService: the local worker.
//
// Takes the waiting request of highest priority (smallest key), reads the
// file from the pack that claims its path, inflates the compressed kinds and
// lets the first listener parse the bytes here, off the main thread; then
// files the result for delivery. What it cannot serve it hands, under the
// same key, to the HTTP workers while they run; without them it completes
// the request as a failure. The kinds 1 to 3 only pass through.
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <memory>

#include "kite/platform/CCCommon.h"
#include "kite/platform/CCThread.h"
#include "kite/resource/CCResService.h"
#include "kite/resource/ResRequest.h"
#include "kite/resource/basefilepack.h"
#include "kite/resource/memtool.h"
#include "kite/resource/respathtext.h"
#include "kite/support/zip_support/ZipUtils.h"

namespace kite {

namespace {
// Compressed data up to this size inflates with the default first guess of
// the output size; above it the guess is 30 times the input.
constexpr int32_t kSmallCompressedSize = 10240;
constexpr unsigned int kInflateRatioHint = 30;
}  // namespace

void* ResService::SimpleResourceHandleFunc(void* arg) {
    auto* data = static_cast<ThreadData*>(arg);
    CCLog(kLogInfo, "[threadid] SimpleResourceHandleFunc %lu\n",
          static_cast<unsigned long>(pthread_self()));
    CCThread thread;
    thread.createAutoreleasePool();
    data->service->ThreadFunSimpleResourceHandle();
    return nullptr;
}

void ResService::ThreadFunSimpleResourceHandle() {
    // The worker's one full record, for the read and the parse step: on the
    // heap, as the worker's stack is small.
    std::unique_ptr<ResLoadInfo> record(new ResLoadInfo());
    while (!m_stop_local.load(std::memory_order_relaxed)) {
        LocalNode node;
        {
            std::unique_lock<std::mutex> lock(m_local_lock);
            if (m_local_queue.empty()) {
                // Stop raises the flag before it takes this lock to wake us,
                // so looking again here means its wake-up cannot be missed.
                if (m_stop_local.load(std::memory_order_relaxed)) break;
                m_local_waiting = true;
                m_local_wake.wait_for(lock, std::chrono::milliseconds(kLocalWaitMillis));
                m_local_waiting = false;
                continue;
            }
            node = m_local_queue.extract(m_local_queue.begin());
        }
        LocalLoad& load = node.mapped();

        if (load.request_type == RES_REQUEST_LOCAL) {
            ResLoadInfo& info = *record;
            FillRecord(load, info);
            if (ExcuteSimpleResRequest(&info)) {
                if (IResourceLoadListner* parser = FindParseListener(load.request))
                    parser->ParserResource(info);
                TakeResult(info, load);
                FileCompleted(std::move(node));
            } else if (m_http_running.load(std::memory_order_relaxed)) {
                CCLog(kLogInfo, "m_out_local_res_request_map insert [%d] path[%s] ",
                      info.request_type, info.path_info.path);
                TakeResult(info, load);
                HandToHttpQueue(ToFullNode(std::move(node)));
            } else {
                CCLog(kLogInfo, "res_load_info->request_type[%d] path[%s]  Error",
                      info.request_type, info.path_info.path);
                TakeResult(info, load);
                FileCompleted(std::move(node));
            }
        } else if (m_http_running.load(std::memory_order_relaxed)) {
            HandToHttpQueue(ToFullNode(std::move(node)));
        } else {
            // Completes with the code it was queued with (2): a failure.
            CCLog(kLogInfo, "res_load_info->request_type[%d] path[%s]  Error", load.request_type,
                  load.path_info.path);
            FileCompleted(std::move(node));
        }
    }
}

bool ResService::ExcuteSimpleResRequest(ResLoadInfo* info) {
    info->load_result = kResLoadFailed;
    bool served = false;
    BaseFilePack* pack =
        info->request_type == RES_REQUEST_LOCAL ? FindExpectFilePack(info->path_info) : nullptr;
    if (pack) {
        bool outdated = false;
        if (m_http_running.load(std::memory_order_relaxed)) {
            bool localExist = false, remoteExist = false, remoteListLoaded = false;
            int localVersion = 0, remoteVersion = 0;
            std::string localMd5;
            pack->QueryVersionInfo(info->path_info, localExist, localVersion, localMd5,
                                   remoteExist, remoteVersion, remoteListLoaded);
            // Temporary files are never fetched, whatever the lists say.
            outdated = localVersion != 0 && remoteVersion != 0 && localVersion != remoteVersion &&
                       remoteListLoaded && !respath::HasTempMarker(info->path_info.path);
        }
        if (!outdated) {
            ResLoadInfo read = pack->ReadFile(info->path_info);
            if (read.load_result == kResLoadOk) {
                info->load_result = kResLoadOk;
                info->data = read.data;
                info->data_len = read.data_len;
                info->data_mark = 0;
                DecommpressFile(info);
                served = info->load_result == kResLoadOk;
            }
        }
    }
    if (!served) {
        info->load_result = kResLoadFailed;
        info->data = nullptr;
        info->data_len = 0;
        CCLog(kLogInfo, "res_load_info->request_type[%d] path[%s] ExcuteSimpleResRequest   Error",
              info->request_type, info->path_info.path);
    }
    return served;
}

bool ResService::IsNeedDecompressFile(const std::string& path) {
    const std::string ext = PathTool::GetFileExtName(path);
    return ext == "xml" || ext == "layout";
}

void ResService::DecommpressFile(ResLoadInfo* info) {
    if (info->load_result != kResLoadOk || !IsNeedDecompressFile(info->path_info.path)) return;
    // An empty file has nothing to inflate: it stays an empty success.
    if (info->data_len <= 0 || !info->data) return;

    unsigned char* inflated = nullptr;
    int length = 0;
    const auto inLength = static_cast<unsigned int>(info->data_len);
    if (info->data_len <= kSmallCompressedSize) {
        length = ZipUtils::ccInflateMemory(info->data, inLength, &inflated);
    } else {
        const unsigned long long hint =
            std::min<unsigned long long>(1ULL * inLength * kInflateRatioHint, UINT_MAX);
        length = ZipUtils::ccInflateMemoryWithHint(info->data, inLength, &inflated,
                                                   static_cast<unsigned int>(hint));
    }
    MemTool::FreeResLoadInfo(*info);

    if (!inflated) {
        CCLog(kLogInfo, "ResService::DecommpressFile: %s cannot be inflated", info->path_info.path);
        info->load_result = kResLoadFailed;
        return;
    }
    // The inflater's buffer is as large as its guess (256 KB for a small
    // file) and has no terminating zero: keep the bytes in a buffer of our
    // own, sized to fit, like every other result.
    if (!MemTool::MallocResLoadInfo(*info, length)) {
        CCLog(kLogInfo, "ResService::DecommpressFile: no memory for %d inflated bytes of %s",
              length, info->path_info.path);
        info->load_result = kResLoadFailed;
    } else if (length > 0) {
        std::memcpy(info->data, inflated, static_cast<std::size_t>(length));
    }
    delete[] inflated;
}

IResourceLoadListner* ResService::FindParseListener(const ResRequest* request) {
    if (!request) return nullptr;
    // The main thread appends callbacks of merged requests under this lock.
    std::lock_guard<std::mutex> lock(m_request_lock);
    if (request->callbacks.empty()) return nullptr;
    const ResCallbackInfo* first = request->callbacks.front();
    if (!first || first->cancelled.load(std::memory_order_relaxed)) return nullptr;
    return first->listener;
}

void ResService::FileCompleted(LoadNode node) {
    Finished finished;
    finished.full = std::move(node);
    std::lock_guard<std::mutex> lock(m_completed_lock);
    m_completed.push_back(std::move(finished));
    m_completed_any.store(true, std::memory_order_release);
}

void ResService::FileCompleted(LocalNode node) {
    Finished finished;
    finished.local = std::move(node);
    std::lock_guard<std::mutex> lock(m_completed_lock);
    m_completed.push_back(std::move(finished));
    m_completed_any.store(true, std::memory_order_release);
}

void ResService::HandToHttpQueue(LoadNode node) {
    {
        std::lock_guard<std::mutex> lock(m_http_lock);
        m_out_local_res_request_map.insert(std::move(node));
    }
    m_http_event.Signal();
}

}  // namespace kite
