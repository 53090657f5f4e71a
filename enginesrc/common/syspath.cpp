#include "enginesrc/common/syspath.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

void SysPath::Down(std::string& path, const char* name) {
    path += '/';
    if (name) path += name;
}

bool SysPath::Up(std::string& path) {
    size_t at = path.find_last_of("/\\");
    if (at == std::string::npos) return false;
    path.erase(at);
    return true;
}

bool SysPath::SplitFileName(const std::string& path, std::string& name, std::string& extension) {
    size_t dot = path.rfind('.');
    if (dot == std::string::npos) return false;
    name = path.substr(0, dot);
    extension = path.substr(dot + 1);
    return true;
}

int SysPath::GetFilesByDir(const char* folder, std::string* files, int fileCapacity,
                           std::string* folders, int folderCapacity, int* folderCount) {
    if (!folder) return 0;
    DIR* dir = opendir(folder);
    if (!dir) return 0;
    if (!files) fileCapacity = 0;
    if (!folders) folderCapacity = 0;

    int fileNum = 0;
    int folderNum = 0;
    std::string full;
    while (dirent* entry = readdir(dir)) {
        full.assign(folder).append("/").append(entry->d_name);
        struct stat st;
        // An entry whose status cannot be read (a dangling link) is listed as
        // a file: its name is there, it just leads nowhere.
        bool isFolder = stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        if (isFolder) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
            if (folderNum < folderCapacity) folders[folderNum++] = entry->d_name;
        } else if (fileNum < fileCapacity) {
            files[fileNum++] = entry->d_name;
        }
    }
    closedir(dir);
    if (folderCount) *folderCount = folderNum;
    return fileNum;
}

bool SysPath::CreateDir(const char* path) {
    if (!path) return false;
    std::string chain = path[0] == '/' ? "/" : "";
    const char* p = path;
    while (*p) {
        while (IsPathSpliter(*p)) ++p;
        const char* end = p;
        while (*end && !IsPathSpliter(*end)) ++end;
        if (end == p) break;
        chain.append(p, end - p);
        if (mkdir(chain.c_str(), 0777) != 0) {
            // The usual failure is a folder that exists already; anything
            // else standing there, or nothing at all (no permission, name too
            // long), means the chain cannot be completed.
            struct stat st;
            if (stat(chain.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
        }
        chain += '/';
        p = end;
    }
    return true;
}

bool SysPath::CreateFileByPath(const char* path) {
    if (!path) return false;
    // CreateDir reads '\' as a separator, so the file is opened the same way:
    // otherwise it would be looked for beside the folders just made.
    std::string file = path;
    std::replace(file.begin(), file.end(), '\\', '/');
    std::string folder = file;
    if (Up(folder) && !folder.empty() && !CreateDir(folder.c_str())) return false;
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    return close(fd) == 0;
}
