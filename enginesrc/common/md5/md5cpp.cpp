/*
 * Computes MD5 digests with libmd's MD5Init, MD5Update and MD5Final over a memory block, a stretch
 * of a file or a stream, and converts digests to and from hexadecimal text. The descriptor and
 * stream versions zero the digest, seek to the offset, then share DigestChunks. DigestChunks pulls
 * at most 1024 bytes at a time through a read callback and returns how many went in. The path
 * version only opens the file and delegates to the descriptor version.
 */
#include "enginesrc/common/md5/md5cpp.h"

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <sys/types.h>
#include <unistd.h>

#include <md5.h>

#include <cstring>
#include <limits>

namespace {

const size_t kChunk = 1024;

// Feeds up to `length` bytes from `read` (which returns the bytes it got, 0 at
// the end or on an error) into a fresh digest.
template <typename ReadFn>
unsigned long long DigestChunks(unsigned char digest[16], unsigned long long length, ReadFn read) {
    MD5_CTX ctx;
    MD5Init(&ctx);
    unsigned char chunk[kChunk];
    unsigned long long total = 0;
    while (total < length) {
        // The last request is cut to what remains: a length of 2500 asks for 1024, 1024, then 452.
        size_t want = length - total < kChunk ? static_cast<size_t>(length - total) : kChunk;
        size_t got = read(chunk, want);
        MD5Update(&ctx, chunk, got);
        total += got;
        // A short read means end of data or an error, so the loop stops instead of spinning on
        // empty reads; the digest then covers only the bytes counted in total.
        if (got < want) break;
    }
    MD5Final(digest, &ctx);
    return total;
}

}  // namespace

unsigned int MD5_buffer(unsigned char digest[16], const void* data, unsigned int length) {
    std::memset(digest, 0, 16);
    if (length == 0 || !data) return 0;
    MD5_CTX ctx;
    MD5Init(&ctx);
    MD5Update(&ctx, static_cast<const uint8_t*>(data), length);
    MD5Final(digest, &ctx);
    return length;
}

unsigned long long MD5_file64(unsigned char digest[16], int fd, unsigned long long offset,
                              unsigned long long length) {
    std::memset(digest, 0, 16);
    if (length == 0) return 0;
    // An offset beyond what off_t holds would turn negative in the cast, so it is refused up front
    // and the digest stays zero.
    if (offset > static_cast<unsigned long long>(std::numeric_limits<off_t>::max())) return 0;
    if (lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) return 0;
    return DigestChunks(digest, length, [fd](unsigned char* buf, size_t want) -> size_t {
        size_t got = 0;
        while (got < want) {
            ssize_t n = read(fd, buf + got, want - got);
            // A read interrupted by a signal is retried; end of file or any other error returns
            // what was gathered so far.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        return got;
    });
}

unsigned long long MD5_file64(unsigned char digest[16], const char* path, unsigned long long offset,
                              unsigned long long length) {
    if (!path) return 0;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    unsigned long long n = MD5_file64(digest, fd, offset, length);
    // The descriptor is closed whatever the digest call returned.
    close(fd);
    return n;
}

unsigned long long MD5_stream(unsigned char digest[16], std::istream& stream, unsigned long long offset,
                              unsigned long long length) {
    std::memset(digest, 0, 16);
    unsigned long long total = 0;
    if (length != 0 &&
        offset <= static_cast<unsigned long long>(std::numeric_limits<std::streamoff>::max()) &&
        stream.seekg(static_cast<std::streamoff>(offset), std::ios::beg)) {
        total = DigestChunks(digest, length, [&stream](unsigned char* buf, size_t want) -> size_t {
            stream.read(reinterpret_cast<char*>(buf), static_cast<std::streamsize>(want));
            return static_cast<size_t>(stream.gcount());
        });
    }
    // Clearing the state lets the caller keep using a stream that a short read or a failed seek
    // left in eof or fail state.
    stream.clear();
    return total;
}

void MD52String(const unsigned char digest[16], std::string& text) {
    static const char kDigits[] = "0123456789ABCDEF";
    // Resizing to 32 overwrites whatever text held before.
    text.resize(32);
    for (int i = 0; i < 16; ++i) {
        text[2 * i] = kDigits[digest[i] >> 4];
        text[2 * i + 1] = kDigits[digest[i] & 0x0F];
    }
}

bool String2MD5(unsigned char digest[16], const std::string& text) {
    if (text.size() != 32) return false;
    // Decodes into a local array, so a bad digit found midway leaves digest untouched.
    unsigned char bytes[16];
    for (int i = 0; i < 16; ++i) {
        int high = hex_char_value(text[2 * i]);
        int low = hex_char_value(text[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        bytes[i] = static_cast<unsigned char>(high * 16 + low);
    }
    std::memcpy(digest, bytes, 16);
    return true;
}

int hex_char_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::ostream& operator<<(std::ostream& os, const MD5Digest& digest) {
    std::string text;
    MD52String(digest.bytes, text);
    return os << std::uppercase << text;
}

std::istream& operator>>(std::istream& is, MD5Digest& digest) {
    std::string word;
    if (!(is >> word)) return is;
    // A longer word is cut to 32 characters; a shorter one is padded with NUL, which
    // hex_char_value rejects, so it fails.
    word.resize(32, '\0');
    if (!String2MD5(digest.bytes, word)) is.setstate(std::ios::failbit);
    return is;
}
