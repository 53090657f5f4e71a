// ZipUtils over zlib (memory inflation, gzip files, CCZ) and ZipFile over
// minizip's unzip interface.
#include "kite/support/zip_support/ZipUtils.h"

#include <minizip/unzip.h>
#include <sys/stat.h>
#include <zlib.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>

#include "kite/platform/CCCommon.h"
#include "kite/platform/CCFileUtils.h"

namespace kite {

namespace {
// Typical inflated resources fit this; larger outputs double from here.
constexpr unsigned int kDefaultInflateHint = 256 * 1024;
// The gzip file reader's first buffer and first step.
constexpr unsigned int kGZipFirstStep = 512 * 1024;
constexpr std::size_t kCCZHeaderSize = 16;
// deflate cannot expand data by more than about 1,032 to 1, so a CCZ header
// that promises more than this per input byte is a lie.
constexpr uint64_t kMaxInflateRatio = 1032;

uint32_t LoadBE32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
uint16_t LoadBE16(const unsigned char* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
}  // namespace

// ------------------------------------------------------------ memory inflation

int ZipUtils::ccInflateMemoryWithHint(const unsigned char* in, unsigned int inLength,
                                      unsigned char** out, unsigned int* outLength,
                                      unsigned int outLengthHint, unsigned int outLengthCap) {
    if (!out || !outLength) return Z_STREAM_ERROR;
    *out = nullptr;
    *outLength = 0;
    if (!in && inLength > 0) return Z_STREAM_ERROR;
    if (outLengthCap == 0) outLengthCap = 1;

    unsigned int bufferSize = outLengthHint ? outLengthHint : 1;
    if (bufferSize > outLengthCap) bufferSize = outLengthCap;
    unsigned char* buffer = new (std::nothrow) unsigned char[bufferSize];
    if (!buffer) return Z_MEM_ERROR;

    z_stream stream{};
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = inLength;
    stream.next_out = buffer;
    stream.avail_out = bufferSize;

    // 15 + 32: the largest window, with zlib or gzip told apart by the header.
    int err = inflateInit2(&stream, 15 + 32);
    if (err != Z_OK) {
        delete[] buffer;
        return err;
    }

    for (;;) {
        err = inflate(&stream, Z_NO_FLUSH);
        if (err == Z_STREAM_END) {
            *out = buffer;
            *outLength = bufferSize - stream.avail_out;
            return inflateEnd(&stream);
        }
        if (err == Z_NEED_DICT) err = Z_DATA_ERROR;
        if (err != Z_OK && err != Z_BUF_ERROR) {
            inflateEnd(&stream);
            delete[] buffer;
            return err;
        }
        // All input was offered at once, so output room left without the end
        // marker means the stream stops early: doubling would never help.
        if (stream.avail_out != 0) {
            inflateEnd(&stream);
            delete[] buffer;
            return Z_BUF_ERROR;
        }

        // Output full: double the buffer and go on writing behind the bytes
        // inflated so far.
        if (bufferSize > UINT_MAX / 2) {
            inflateEnd(&stream);
            delete[] buffer;
            return Z_MEM_ERROR;
        }
        const unsigned int grownSize = bufferSize * 2 < outLengthCap ? bufferSize * 2 : outLengthCap;
        if (grownSize <= bufferSize) {
            inflateEnd(&stream);
            delete[] buffer;
            return Z_BUF_ERROR;
        }
        unsigned char* grown = new (std::nothrow) unsigned char[grownSize];
        if (!grown) {
            inflateEnd(&stream);
            delete[] buffer;
            return Z_MEM_ERROR;
        }
        std::memcpy(grown, buffer, bufferSize);
        delete[] buffer;
        buffer = grown;
        stream.next_out = buffer + bufferSize;
        stream.avail_out = grownSize - bufferSize;
        bufferSize = grownSize;
    }
}

int ZipUtils::ccInflateMemoryWithHint(const unsigned char* in, unsigned int inLength,
                                      unsigned char** out, unsigned int outLengthHint) {
    if (!out) return 0;
    unsigned int outLength = 0;
    const int err = ccInflateMemoryWithHint(in, inLength, out, &outLength, outLengthHint);
    if (err != Z_OK || !*out) {
        CCLog(kLogError, "ZipUtils: inflating %u bytes failed with zlib code %d", inLength, err);
        delete[] *out;
        *out = nullptr;
        return 0;
    }
    return static_cast<int>(outLength);
}

int ZipUtils::ccInflateMemory(const unsigned char* in, unsigned int inLength, unsigned char** out) {
    return ccInflateMemoryWithHint(in, inLength, out, kDefaultInflateHint);
}

// ------------------------------------------------------------ files

int ZipUtils::ccInflateGZipFile(const char* path, unsigned char** out) {
    if (!KITE_ASSERT(out, "")) return -1;
    if (!KITE_ASSERT(&*out, "")) return -1;
    *out = nullptr;
    if (!path) return -1;

    gzFile file = gzopen(path, "rb");
    if (!file) return -1;

    unsigned int step = kGZipFirstStep;
    unsigned int total = kGZipFirstStep;
    unsigned int offset = 0;
    unsigned char* buffer = static_cast<unsigned char*>(std::malloc(total));
    bool failed = buffer == nullptr;

    while (!failed) {
        const int count = gzread(file, buffer + offset, step);
        if (count < 0) {
            failed = true;
            break;
        }
        if (count == 0) break;
        offset += static_cast<unsigned int>(count);
        if (static_cast<unsigned int>(count) < step) break;

        // A full step: the next one is twice as large, and the buffer grows
        // by it. Past 2 GiB the answer (an int) could not hold the length.
        if (step > (INT_MAX - total) / 2) {
            failed = true;
            break;
        }
        step *= 2;
        total += step;
        void* grown = std::realloc(buffer, total);
        if (!grown) {
            failed = true;
            break;
        }
        buffer = static_cast<unsigned char*>(grown);
    }

    // gzread hands out what it has when the file stops before the gzip
    // trailer and keeps the error for later: ask for it, so that a cut file
    // is not taken for a whole one.
    int gzErr = Z_OK;
    gzerror(file, &gzErr);
    if (!failed && gzErr != Z_OK && gzErr != Z_STREAM_END) failed = true;
    gzclose(file);

    if (failed) {
        CCLog(kLogError, "ZipUtils: cannot inflate gzip file %s (zlib code %d)", path, gzErr);
        std::free(buffer);
        return -1;
    }
    *out = buffer;
    return static_cast<int>(offset);
}

int ZipUtils::ccInflateCCZFile(const char* path, unsigned char** out) {
    if (!KITE_ASSERT(out, "")) return -1;
    if (!KITE_ASSERT(&*out, "")) return -1;
    *out = nullptr;

    unsigned long fileLength = 0;
    unsigned char* data = CCFileUtils::sharedFileUtils()->getFileData(path, "rb", &fileLength);
    if (!data || fileLength == 0) {
        delete[] data;
        return -1;
    }
    if (fileLength < kCCZHeaderSize) {
        CCLog(kLogError, "ZipUtils: CCZ file %s holds %lu bytes, less than its header", path,
              fileLength);
        delete[] data;
        return -1;
    }

    const bool signature = std::memcmp(data, "CCZ!", 4) == 0;
    const uint16_t type = LoadBE16(data + 4);
    const uint16_t version = LoadBE16(data + 6);
    const uint32_t length = LoadBE32(data + 12);
    const uint64_t compressed = fileLength - kCCZHeaderSize;
    if (!signature || type != 0 || version >= 3) {
        CCLog(kLogError, "ZipUtils: %s is no CCZ file this reader knows (type %u, version %u)", path,
              type, version);
        delete[] data;
        return -1;
    }
    if (length == 0 || length > INT_MAX || length > compressed * kMaxInflateRatio) {
        CCLog(kLogError, "ZipUtils: CCZ file %s claims %u bytes from %llu compressed", path, length,
              static_cast<unsigned long long>(compressed));
        delete[] data;
        return -1;
    }

    unsigned char* buffer = static_cast<unsigned char*>(std::malloc(length));
    if (!buffer) {
        delete[] data;
        return -1;
    }
    uLongf produced = length;
    const int err = uncompress(buffer, &produced, data + kCCZHeaderSize,
                               static_cast<uLong>(compressed));
    delete[] data;
    if (err != Z_OK || produced != length) {
        CCLog(kLogError, "ZipUtils: CCZ file %s inflated to %lu of %u bytes (zlib code %d)", path,
              static_cast<unsigned long>(produced), length, err);
        std::free(buffer);
        return -1;
    }
    *out = buffer;
    return static_cast<int>(length);
}

int ZipUtils::CompressToGZipFile(const char* text, const char* path) {
    if (!text || !path) return -1;
    gzFile file = gzopen(path, "wb");
    if (!file) return -1;
    const unsigned int length = static_cast<unsigned int>(std::strlen(text));
    const int written = length ? gzwrite(file, text, length) : 0;
    // The close flushes the last block: if that fails, the file is short too.
    const int closed = gzclose(file);
    return written == static_cast<int>(length) && closed == Z_OK ? 0 : -2;
}

bool ZipUtils::ZipEntrySizePossible(unsigned long method, unsigned long compressedSize,
                                    unsigned long uncompressedSize, unsigned long long archiveBytes) {
    if (compressedSize > archiveBytes) return false;
    // Stored: the bytes themselves (an encrypted entry adds its header).
    if (method == 0) return uncompressedSize <= compressedSize;
    if (method == Z_DEFLATED) return uint64_t(uncompressedSize) <= uint64_t(compressedSize) * kMaxInflateRatio;
    return true;  // minizip refuses to open what it cannot inflate
}

// ------------------------------------------------------------ ZipFile

namespace {
struct ZipEntryInfo {
    unz_file_pos pos;
    uLong uncompressed_size;
};
}  // namespace

struct ZipFilePrivate {
    unzFile zipFile = nullptr;
    // The archive's length when opened: what an entry may claim is measured
    // against it.
    unsigned long long archiveBytes = 0;
    std::map<std::string, ZipEntryInfo> fileList;
};

ZipFile::ZipFile(const std::string& zipFile, const std::string& filter)
    : m_data(new ZipFilePrivate) {
    struct stat st;
    if (::stat(zipFile.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        m_data->archiveBytes = static_cast<unsigned long long>(st.st_size);
        m_data->zipFile = unzOpen(zipFile.c_str());
    }
    if (m_data->zipFile) setFilter(filter);
}

ZipFile::~ZipFile() {
    if (m_data->zipFile) unzClose(m_data->zipFile);
}

bool ZipFile::setFilter(const std::string& filter) {
    m_data->fileList.clear();
    if (!m_data->zipFile) return false;

    // minizip leaves a name that fills the buffer unterminated.
    char name[256];
    name[sizeof name - 1] = '\0';
    unz_file_info info;
    for (int err = unzGoToFirstFile(m_data->zipFile); err == UNZ_OK;
         err = unzGoToNextFile(m_data->zipFile)) {
        unz_file_pos pos;
        if (unzGetFilePos(m_data->zipFile, &pos) != UNZ_OK) continue;
        if (unzGetCurrentFileInfo(m_data->zipFile, &info, name, sizeof name - 1, nullptr, 0,
                                  nullptr, 0) != UNZ_OK)
            continue;
        const std::string entry(name);
        if (filter.empty() || entry.compare(0, filter.size(), filter) == 0)
            m_data->fileList[entry] = ZipEntryInfo{pos, info.uncompressed_size};
    }
    return true;
}

bool ZipFile::fileExists(const std::string& fileName) const {
    return m_data->fileList.count(fileName) != 0;
}

unsigned char* ZipFile::getFileData(const std::string& fileName, unsigned long* size) {
    if (size) *size = 0;
    if (!m_data->zipFile || fileName.empty()) return nullptr;
    auto it = m_data->fileList.find(fileName);
    if (it == m_data->fileList.end()) return nullptr;

    ZipEntryInfo& entry = it->second;
    unz_file_info info;
    if (unzGoToFilePos(m_data->zipFile, &entry.pos) != UNZ_OK ||
        unzGetCurrentFileInfo(m_data->zipFile, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return nullptr;
    // The size comes from the archive's directory: a size the archive cannot
    // hold is refused before anything is allocated.
    if (!ZipUtils::ZipEntrySizePossible(info.compression_method, info.compressed_size, entry.uncompressed_size,
                                        m_data->archiveBytes)) {
        CCLog(kLogError, "ZipFile: %s claims %lu bytes, more than the archive can hold", fileName.c_str(),
              entry.uncompressed_size);
        return nullptr;
    }
    if (unzOpenCurrentFile(m_data->zipFile) != UNZ_OK) return nullptr;

    // Refuse rather than throw when the memory cannot be had, and when the
    // entry holds fewer bytes than it says, hand out nothing rather than
    // unfilled memory.
    unsigned char* buffer = new (std::nothrow) unsigned char[entry.uncompressed_size];
    if (!buffer) {
        unzCloseCurrentFile(m_data->zipFile);
        CCLog(kLogError, "ZipFile: no memory for %lu bytes of %s", entry.uncompressed_size,
              fileName.c_str());
        return nullptr;
    }
    const int read =
        unzReadCurrentFile(m_data->zipFile, buffer, static_cast<unsigned>(entry.uncompressed_size));
    unzCloseCurrentFile(m_data->zipFile);
    const bool whole = read >= 0 && static_cast<uLong>(read) == entry.uncompressed_size;
    if (!KITE_ASSERT(whole, "the file size is wrong")) {
        delete[] buffer;
        return nullptr;
    }
    if (size) *size = entry.uncompressed_size;
    return buffer;
}

}  // namespace kite
