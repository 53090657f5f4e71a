#include "kite/support/StandInRecord.h"

namespace kite {
namespace doubles {

namespace {
std::vector<std::string>& Calls() {
    static auto* calls = new std::vector<std::string>();
    return *calls;
}
}  // namespace

void detail::Append(const std::string& call) { Calls().push_back(call); }

void detail::Append(const char* call) { Calls().emplace_back(call); }

const std::vector<std::string>& Record() { return Calls(); }

void ClearRecord() { Calls().clear(); }

}  // namespace doubles
}  // namespace kite
