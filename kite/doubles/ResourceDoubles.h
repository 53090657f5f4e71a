// Stand-in double of the resource service, until the resource system lands.
// It records what the director does to it (see Record.h) and serves nothing.
#pragma once

#include <set>
#include <string>

#include "kite/cocoa/CCObject.h"

namespace kite {

// mempool-roster: stand-in double
class ResService : public CCObject {
public:
    explicit ResService(int nLocalWorkers);
    ~ResService() override;

    static ResService* sharedResService();

    bool Start();
    void Stop();
    void update(float dt) override;
    // True for the names given to AddFileForTest.
    bool IsFileExist(const char* path);

    void AddFileForTest(const std::string& path) { m_files.insert(path); }

private:
    std::set<std::string> m_files;
};

}  // namespace kite
