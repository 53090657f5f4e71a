// ZipUtils: inflation into buffers it allocates itself (zlib or gzip memory,
// gzip files, CCZ files) and a gzip writer; ZipFile: single entries of a zip
// archive through minizip.
//
// Ownership, by function:
//   ccInflateMemory, ccInflateMemoryWithHint  array new   -> delete[]
//   ccInflateGZipFile, ccInflateCCZFile       malloc      -> free
//   ZipFile::getFileData                      array new   -> delete[]
//
// A CCZ file is a 16-byte big-endian header and a zlib stream:
//
//   0       4         6         8          12                16
//   +-------+---------+---------+----------+-----------------+------------
//   | CCZ!  | type=0  | version | reserved | inflated length | zlib ...
//   |       | (u16)   | (u16<3) | (u32)    | (u32)           |
//   +-------+---------+---------+----------+-----------------+------------
#pragma once

#include <climits>
#include <memory>
#include <string>

namespace kite {

class ZipUtils {
public:
    // Inflates a zlib or gzip buffer (told apart by its header), starting
    // with `outLengthHint` bytes of output and doubling. Answers a zlib code;
    // on success *out holds *outLength bytes, on failure *out is null. A
    // stream that would inflate past `outLengthCap` bytes fails with
    // Z_BUF_ERROR before the buffer grows past the cap, so a reader that
    // knows how much it wants is safe from a small stream that inflates to
    // gigabytes.
    static int ccInflateMemoryWithHint(const unsigned char* in, unsigned int inLength,
                                       unsigned char** out, unsigned int* outLength,
                                       unsigned int outLengthHint, unsigned int outLengthCap = UINT_MAX);
    // The output length; 0 with a null output on any failure.
    static int ccInflateMemoryWithHint(const unsigned char* in, unsigned int inLength,
                                       unsigned char** out, unsigned int outLengthHint);
    // As above with a hint of 256 KiB.
    static int ccInflateMemory(const unsigned char* in, unsigned int inLength, unsigned char** out);

    // A whole gzip file; the output length, or -1 (also for a file that ends
    // before its gzip trailer).
    static int ccInflateGZipFile(const char* path, unsigned char** out);
    // A whole CCZ file; the output length, or -1.
    static int ccInflateCCZFile(const char* path, unsigned char** out);

    // Writes the text (without its terminator) as a gzip file: 0 when written
    // whole, -1 when the file cannot be opened, -2 when it fell short.
    static int CompressToGZipFile(const char* text, const char* path);

    // Whether a zip entry's directory can be true in an archive of
    // `archiveBytes` bytes: a stored entry holds no more than its compressed
    // bytes, deflate makes at most about 1,032 bytes of each, and no entry
    // holds more compressed bytes than the archive. The zip readers test it
    // before allocating the size an entry claims.
    static bool ZipEntrySizePossible(unsigned long method, unsigned long compressedSize,
                                     unsigned long uncompressedSize, unsigned long long archiveBytes);
};

struct ZipFilePrivate;

class ZipFile {
public:
    // Opens the archive and records the entries whose names begin with
    // `filter` (all of them when it is empty).
    explicit ZipFile(const std::string& zipFile, const std::string& filter = std::string());
    ~ZipFile();
    ZipFile(const ZipFile&) = delete;
    ZipFile& operator=(const ZipFile&) = delete;

    // Rebuilds the entry list; false when no archive is open. Names compare
    // byte by byte; a later entry of the same name replaces the earlier.
    bool setFilter(const std::string& filter);
    bool fileExists(const std::string& fileName) const;
    // The entry's bytes, or null (size 0) when it is unknown, claims more
    // than the archive can hold, or cannot be read whole.
    unsigned char* getFileData(const std::string& fileName, unsigned long* size);

private:
    std::unique_ptr<ZipFilePrivate> m_data;
};

}  // namespace kite
