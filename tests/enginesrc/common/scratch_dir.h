// A fresh folder per test below the system's temporary folder, removed with
// everything in it when the test ends.
#pragma once

#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

class ScratchDir {
public:
    ScratchDir() {
        char pattern[] = "/tmp/kite_test_XXXXXX";
        if (mkdtemp(pattern)) m_path = pattern;
    }
    ~ScratchDir() {
        if (!m_path.empty()) nftw(m_path.c_str(), &RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& rest) const { return m_path + "/" + rest; }

private:
    static int RemoveOne(const char* p, const struct stat*, int, struct FTW*) { return remove(p); }
    std::string m_path;
};
