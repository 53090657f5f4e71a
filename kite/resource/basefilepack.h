// BaseFilePack: one named store of resource files under one or more virtual
// roots. The resource service keeps its packs by name and hands a request to
// the first pack, in name order, whose roots prefix the path; that pack then
// reports the file's local and remote versions, reads it, or stores a
// downloaded copy.
//
// Root matching: a path belongs to the pack when it begins with one of the
// roots. Only the path is lower-cased for the comparison (as many characters
// as the root has), so roots must be stored in lower case: a root holding an
// upper-case letter, or an empty root, matches nothing.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "kite/resource/ResRecords.h"

namespace kite {

struct DbFileInfo;

class BaseFilePack {
public:
    explicit BaseFilePack(const std::string& name);
    virtual ~BaseFilePack();
    BaseFilePack(const BaseFilePack&) = delete;
    BaseFilePack& operator=(const BaseFilePack&) = delete;

    // True when the normalised path text begins with one of the roots.
    virtual bool IsFileInPack(const std::string& path) = 0;
    // What the pack holds of the path and what its remote list says of it;
    // remote_list_loaded tells whether the pack holds any remote list at all.
    virtual void QueryVersionInfo(const RealPathInfo& info, bool& local_exist, int& local_version,
                                  std::string& local_md5, bool& remote_exist, int& remote_version,
                                  bool& remote_list_loaded) = 0;
    // The file's bytes in a load record: 0 read, 1 unreadable, 2 not here.
    virtual ResLoadInfo ReadFile(const RealPathInfo& info) = 0;
    virtual bool WriteFile(const RealPathInfo& info, const unsigned char* data, int length,
                           int version, const std::string& md5) = 0;
    // Appends the pack's outdated files; false when it has none to offer.
    virtual bool CheckNeedUpdateFiles(std::vector<RealPathInfo>& out) = 0;

    virtual bool IsNeedTryRemote() { return true; }
    virtual void RefreshRemoteVersionInfo() {}
    virtual void QueryVersionInfo(const RealPathInfo& info, bool& remote_exist, int& remote_version) {
        (void)info, (void)remote_exist, (void)remote_version;
    }
    virtual void QueryLocalFileInfo(std::map<PathHashInfo, DbFileInfo>& out) { (void)out; }
    virtual void UpdateFileVersionInfo(const RealPathInfo& info, int version,
                                       const std::string& md5) {
        (void)info, (void)version, (void)md5;
    }
    virtual void CleanFireVersionInfo() {}

    void SetVirtualRootPathList(const std::vector<std::string>& roots) { m_roots = roots; }
    const std::vector<std::string>& GetVirtualRootPathList() const { return m_roots; }
    const std::string& GetName() const { return m_name; }

protected:
    // The root test every pack shares.
    bool MatchesVirtualRoot(const std::string& path) const;

    // Taken by the versioned packs around their remote version data.
    std::mutex m_lock;
    std::vector<std::string> m_roots;
    std::string m_name;
};

}  // namespace kite
