// The service's bookkeeping of pending requests. Private to kite/resource.
//
// One ResRequest per pending path hash, shared by every caller that asked
// for it while it was pending; each caller has a ResCallbackInfo in it, in
// the order the callers came. Both live until the result is delivered (or
// the service stops).
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "kite/resource/ResRecords.h"

namespace kite {

struct ResCallbackInfo {
    IResourceLoadListner* listener = nullptr;
    uint64_t handle = 0;
    // Set on the main thread, read by the local worker for the parse step.
    std::atomic<bool> cancelled{false};
};

class ResRequest {
public:
    ResRequest() = default;
    virtual ~ResRequest() = default;
    ResRequest(const ResRequest&) = delete;
    ResRequest& operator=(const ResRequest&) = delete;

    int32_t request_type = RES_REQUEST_LOCAL;
    RealPathInfo path_info = {};
    // As the first caller gave it.
    uint16_t priority = 0;
    // 0, or the reserved setting of a CGI request's description.
    int32_t reserved = 0;
    ResHttpRetryType retry = 0;
    uint8_t caller_flag = 0;
    std::vector<ResCallbackInfo*> callbacks;
};

// A pending CGI request.
class ResRequestOnlyHttp : public ResRequest {
public:
    HttpRequestInfo http_info;
    // Kept, not used: a saved reply goes below the game root at its URL path.
    char file_path[256] = {};
};

}  // namespace kite
