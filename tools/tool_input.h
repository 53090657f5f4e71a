// How the programs of tools/ take the files and folders they are given to
// read, so that one that cannot be read fails the job (exit status 1, one
// line on stderr naming the program, the path and the reason) instead of
// reading as an empty input that the job then runs on:
//
//   std::string spec, why;
//   if (!kite_tools::ReadInput(path, &spec, &why)) return kite_tools::Failed("kite_x", why);
//   if (!kite_tools::IsFile(package, &why)) return kite_tools::Failed("kite_x", why);
//   if (!kite_tools::IsFolder(root, &why)) return kite_tools::Failed("kite_x", why);
//
// IsFile is for an input the engine reads itself: it is looked at, not read.
//
// A folder named where a file is wanted is the case streams get wrong: it
// opens as a file does, then its first read fails, which a getline loop takes
// for an empty file and a stream iterator throws out of the program. Hence
// the look at the path before it is opened.
//
// Header-only, as tool_usage.h: the tools share no library of their own.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace kite_tools {

namespace detail {

// The file at `path` opened for reading, or null with *why "cannot read
// PATH: REASON" when there is no such file, it is a folder, or it may not be
// read.
inline std::FILE* OpenInput(const std::string& path, std::string* why) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        *why = "cannot read " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    if (S_ISDIR(st.st_mode)) {
        *why = "cannot read " + path + ": it is a folder, not a file";
        return nullptr;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) *why = "cannot read " + path + ": " + std::strerror(errno);
    return file;
}

}  // namespace detail

// True when `path` is a file that may be read; else false, with *why as
// ReadInput says it.
inline bool IsFile(const std::string& path, std::string* why) {
    std::FILE* file = detail::OpenInput(path, why);
    if (!file) return false;
    std::fclose(file);
    return true;
}

// The whole file at `path` into *bytes; false, with *why "cannot read PATH:
// REASON", when there is no such file, it is a folder, or a read fails.
inline bool ReadInput(const std::string& path, std::string* bytes, std::string* why) {
    std::FILE* file = detail::OpenInput(path, why);
    if (!file) return false;
    bytes->clear();
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes->append(buffer, n);
    const int error = std::ferror(file) ? errno : 0;
    std::fclose(file);
    if (error != 0) {
        *why = "cannot read " + path + ": " + std::strerror(error);
        return false;
    }
    return true;
}

// True when `path` is a folder; else false, with *why "no folder PATH:
// REASON" or "PATH is not a folder".
inline bool IsFolder(const std::string& path, std::string* why) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        *why = "no folder " + path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        *why = path + " is not a folder";
        return false;
    }
    return true;
}

// `why` on one line after the program's name; returns the exit status of a
// failed job.
inline int Failed(const char* program, const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", program, why.c_str());
    return 1;
}

}  // namespace kite_tools
