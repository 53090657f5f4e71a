// PlatFormAdapter: the engine-side front of the channel platform.
//
// For now a least stand-in: Logout is noted in the doubles' record
// ("PlatFormAdapter::Logout") and the identifiers are empty. The channel
// adapter issue replaces it in place. Main thread only.
#pragma once

#include <string>

namespace kite {

class PlatFormAdapter {
public:
    static PlatFormAdapter* sharedInstance();

    void Logout();
    std::string getPlatformAppId() const { return std::string(); }
    std::string getChannelId() const { return std::string(); }

private:
    PlatFormAdapter() {}
};

}  // namespace kite
