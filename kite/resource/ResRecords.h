// The records of the resource service and the listener that receives them.
//
// A request is described once and then handed on: through the queues, a
// worker, the pack that fills it, the completed list and finally to the
// listeners on the main thread. The records hold no pointers into each other
// and no owning members, so a bitwise copy is a valid copy; texts are fixed,
// NUL-terminated character arrays. The one heap block a result may carry
// (its data) is owned through MemTool and travels by pointer inside the
// record.
//
// A ResLoadInfo is about 6.5 KB, almost all of it the CGI description it
// embeds. The service therefore moves records in queue nodes, never by
// value, and a file request travels as a smaller record of its own that is
// filled into a ResLoadInfo only for its listeners. The workers run on 100 KB
// stacks: keep few ResLoadInfo records on a worker's stack at once.
#pragma once

#include <cstdint>
#include <type_traits>

#include "kite/resource/pathtool.h"

namespace kite {

// Load result codes (ResLoadInfo::load_result).
enum ResLoadResult {
    kResLoadOk = 0,
    // No pack serves the path, the read failed, or a download failed with no
    // finer code.
    kResLoadFailed = 1,
    // What a queued record starts with; as a result: the remote version is 0,
    // or a current file could not be read from its pack.
    kResLoadQueued = 2,
    kResLoadNoMemory = 4,
    kResLoadHttpFailed = 5,
    kResLoadWriteFailed = 8,
};

// The kind of a request (ResLoadInfo::request_type).
enum ResRequestType {
    // Read from the pack; failing that (or outdated while the HTTP workers
    // run), fetch over HTTP.
    RES_REQUEST_LOCAL = 0,
    // CGI request whose reply body is the result.
    RES_REQUEST_HTTP_CGI = 1,
    // Versioned fetch, always decided by an HTTP worker.
    RES_REQUEST_HTTP = 2,
    // CGI request whose reply body is saved to a file.
    RES_REQUEST_HTTP_CGI_FILE = 3,
};

// How many further attempts a failed download may have (0, 3 and 6 in use).
typedef int32_t ResHttpRetryType;

// A resolved resource path. All zero bytes before its fields are written.
struct RealPathInfo {
    // The normalised path text; for a CGI request its URL with "\" turned
    // into "/".
    char path[256];
    // The digest a downloaded body must have, as text; not terminated, and
    // meaningful only when check_md5 is set.
    char md5[32];
    uint8_t check_md5;
    // Set when a downloaded body must be exactly expected_size bytes (the
    // size the update's difference list declares).
    uint8_t check_size;
    PathHashInfo hash;
    // Hash of the directory without its trailing "/".
    PathHashInfo parent_hash;
    // The version a download asks for; 0 when unknown.
    int32_t version;
    uint32_t expected_size;
};

// The description of a CGI request: a GET of `url` + `cgi_name` with query
// parameters. Its last two fields carry the retry state of every request.
struct HttpRequestInfo {
    static constexpr int kMaxParams = 10;

    uint8_t flag = 0;
    char url[256] = {};
    char cgi_name[64] = {};
    uint8_t param_count = 0;
    char param_names[kMaxParams][64] = {};
    char param_values[kMaxParams][512] = {};
    // Queue priority of a CGI request; callers leave it 0.
    uint8_t priority = 0;
    // The time-out of each exchange of the request, in milliseconds; -1 (or
    // any value below 1) leaves the service's own, kHttpTimeoutMillis.
    int32_t reserved_setting = -1;
    int32_t retry_type = 0;
    int32_t cur_retry_count = 0;
};

// One request on its way through the service and, in the end, its result.
struct ResLoadInfo {
    int32_t load_result = 0;
    RealPathInfo path_info = {};
    // Owned through MemTool; holds data_len bytes and a terminating zero.
    unsigned char* data = nullptr;
    int32_t data_len = 0;
    // Zeroed whenever the buffer is allocated or freed; nothing reads it.
    uint32_t data_mark = 0;
    // The caller flag of AsyncHttpRequest, carried into the result.
    uint8_t caller_flag = 0;
    int32_t request_type = RES_REQUEST_LOCAL;
    HttpRequestInfo http_info;
};

static_assert(std::is_trivially_copyable<RealPathInfo>::value, "records are copied bitwise");
static_assert(std::is_trivially_copyable<ResLoadInfo>::value, "records are copied bitwise");

// The receiver of one request's result. The service owns a listener from the
// request on and ends its life with Free, exactly once.
class IResourceLoadListner {
public:
    // On the local worker, before delivery, for a file the local worker read
    // successfully, and only for the request's first listener when that one
    // is not cancelled. May decode the bytes and keep what it builds; must not
    // touch the scene graph or scripts.
    virtual void ParserResource(ResLoadInfo& info) = 0;
    // On the main thread with the handle the request returned. The data is
    // freed after the last listener of the result: copy what you keep.
    virtual void OperationCompleted(uint64_t handle, ResLoadInfo& info) = 0;
    // After OperationCompleted, instead of it when cancelled, or when the
    // service stops with the request pending.
    virtual void Free() = 0;

protected:
    ~IResourceLoadListner() = default;
};

}  // namespace kite
