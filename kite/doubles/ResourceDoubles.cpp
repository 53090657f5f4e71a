/*
 * Records the director's use of the resource service and answers file checks from names added for
 * tests.
 */
#include "kite/doubles/ResourceDoubles.h"

#include "kite/doubles/Record.h"

namespace kite {

namespace {
ResService* s_resService = nullptr;
}

ResService::ResService(int nLocalWorkers) {
    doubles::Note("ResService(" + std::to_string(nLocalWorkers) + ")");
    // The newest instance becomes the shared one; sharedResService returns null before any exists.
    s_resService = this;
}

ResService::~ResService() {
    doubles::Note("~ResService");
    // Only the current shared instance clears the pointer, so destroying an older one leaves the
    // newer registered.
    if (s_resService == this) s_resService = nullptr;
}

ResService* ResService::sharedResService() { return s_resService; }

bool ResService::Start() {
    doubles::Note("ResService::Start");
    return true;
}

void ResService::Stop() { doubles::Note("ResService::Stop"); }

void ResService::update(float) { doubles::Note("ResService::update"); }

bool ResService::IsFileExist(const char* path) {
    doubles::Note(std::string("ResService::IsFileExist ") + (path ? path : "(null)"));
    // A null path is noted as (null) and reports false.
    return path && m_files.count(path) > 0;
}

}  // namespace kite
