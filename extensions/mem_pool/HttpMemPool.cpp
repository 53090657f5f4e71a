// Pools of the HTTP client's classes. Requests and responses are made on one
// thread and released on another, so their pools are locked.
#include "enginesrc/common/memory/classmempool.h"
#include "extensions/network/HttpClient.h"
#include "extensions/network/HttpManager.h"
#include "extensions/network/HttpRequest.h"
#include "extensions/network/HttpResponse.h"

namespace kite {
namespace extension {

KITE_MEM_POOL_DEFINE(CCHttpClient, 8);
KITE_MEM_POOL_DEFINE(HttpManager, 8);
KITE_MEM_POOL_DEFINE_LOCKED(CCHttpRequest, 8);
KITE_MEM_POOL_DEFINE_LOCKED(CCHttpResponse, 8);

}  // namespace extension
}  // namespace kite
