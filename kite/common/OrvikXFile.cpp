// Byte streams: string form, XFile, the memory streams and XFileHelper.
#include "kite/common/OrvikXFile.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kite {

namespace {
// The string reader grows its text by at most this much per read, so a
// length field that promises more than the stream holds costs at most one
// step of memory beyond the bytes really there.
constexpr uint32_t kStringReadStep = 64 * 1024;
// ReadAll's step; a read never goes past the size measured at Open anyway.
constexpr uint32_t kReadAllStep = 128 * 1024;
// XFileHelper::CopyFile copies no more than this.
constexpr long kCopyLimit = 10 * 1024 * 1024;
}  // namespace

// ---------------------------------------------------------------- strings

uint32_t XReadStream::Read(std::string& text) {
    text.clear();
    uint32_t length = 0;
    // A length field cut short is no length: the same as the empty string.
    if (Read(&length, sizeof length) != sizeof length || length == 0) return 4;

    uint32_t got = 0;
    while (got < length) {
        const uint32_t step = std::min(length - got, kStringReadStep);
        text.resize(std::size_t(got) + step);
        const uint32_t r = Read(&text[got], step);
        got += r;
        if (r < step) break;
    }
    text.resize(got);
    return got + 4;
}

uint32_t XWriteStream::Write(const std::string& text) {
    const uint32_t length = static_cast<uint32_t>(text.size());
    Write(&length, sizeof length);
    if (length > 0) Write(text.data(), length);
    return length + 4;
}

// ---------------------------------------------------------------- XFile

bool XFile::Open(const char* path, const char* mode) {
    Close();
    if (!path || !mode) return false;
    m_file = std::fopen(path, mode);
    if (!m_file) return false;
    m_size = -1;
    if (std::fseek(m_file, 0, SEEK_END) == 0) {
        const long end = std::ftell(m_file);
        // Sizes are signed 32-bit; a larger file is read as its first 2 GiB.
        if (end >= 0) m_size = static_cast<int32_t>(std::min<long>(end, INT32_MAX));
    }
    std::fseek(m_file, 0, SEEK_SET);
    return true;
}

void XFile::Close() {
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
    m_size = -1;
}

uint32_t XFile::Read(void* dst, uint32_t count) {
    if (!m_file || !dst) return 0;
    const int32_t pos = GetCurrentPos();
    // Compared unsigned: a position past the kept size leaves the count as
    // asked, and the short block below answers 0.
    const uint32_t left = static_cast<uint32_t>(m_size - pos);
    const uint32_t n = std::min(count, left);
    if (n == 0) return 0;
    return std::fread(dst, n, 1, m_file) == 1 ? n : 0;
}

uint32_t XFile::ReadAll(void* dst) {
    if (!m_file || !dst) return 0;
    SeektoBegin();
    uint8_t* out = static_cast<uint8_t*>(dst);
    uint32_t total = 0;
    for (;;) {
        const uint32_t r = Read(out + total, kReadAllStep);
        if (r == 0) break;
        total += r;
    }
    return total;
}

uint32_t XFile::Write(const void* src, uint32_t count) {
    if (!m_file || !src || count == 0) return 0;
    return std::fwrite(src, count, 1, m_file) == 1 ? count : 0;
}

bool XFile::SeektoBegin() { return m_file && std::fseek(m_file, 0, SEEK_SET) == 0; }

bool XFile::Seek(uint32_t offset) {
    return m_file && std::fseek(m_file, static_cast<long>(offset), SEEK_SET) == 0;
}

bool XFile::SeektoEnd() { return m_file && std::fseek(m_file, 0, SEEK_END) == 0; }

int32_t XFile::GetFileSize() {
    if (!m_file) return -1;
    if (m_size >= 0) return m_size;
    const long here = std::ftell(m_file);
    if (here < 0 || std::fseek(m_file, 0, SEEK_END) != 0) return -1;
    const long end = std::ftell(m_file);
    std::fseek(m_file, here, SEEK_SET);
    return end < 0 ? -1 : static_cast<int32_t>(std::min<long>(end, INT32_MAX));
}

int32_t XFile::GetCurrentPos() {
    if (!m_file) return -1;
    return static_cast<int32_t>(std::ftell(m_file));
}

// ---------------------------------------------------------------- memory views

void XMemFileReadOnly::SetBufferInfo(const void* buffer, uint32_t size) {
    m_buffer = static_cast<uint8_t*>(const_cast<void*>(buffer));
    m_pos = m_buffer;
    m_size = buffer ? size : 0;
}

uint32_t XMemFileReadOnly::Read(void* dst, uint32_t count) {
    if (!m_buffer || !dst) return 0;
    const uint32_t n = std::min(count, GetSpace());
    if (n == 0) return 0;
    std::memcpy(dst, m_pos, n);
    m_pos += n;
    return n;
}

bool XMemFileReadOnly::SeektoBegin() {
    m_pos = m_buffer;
    return true;
}

bool XMemFileReadOnly::Seek(uint32_t offset) {
    if (offset > m_size) return false;
    m_pos = m_buffer + offset;
    return true;
}

bool XMemFileReadOnly::SeektoEnd() {
    m_pos = m_buffer + m_size;
    return true;
}

// ---------------------------------------------------------------- XMemFile

XMemFile::~XMemFile() { std::free(m_buffer); }

bool XMemFile::AllocMemory(uint32_t capacity) {
    if (m_buffer) {
        if (capacity < m_capacity) return true;
        const std::size_t offset = m_pos - m_buffer;
        void* grown = std::realloc(m_buffer, capacity);
        if (!grown) return false;
        m_buffer = static_cast<uint8_t*>(grown);
        m_pos = m_buffer + offset;
        m_capacity = capacity;
        return true;
    }
    // malloc(0) may answer null; one byte keeps "a buffer" meaningful.
    void* fresh = std::malloc(capacity ? capacity : 1);
    if (!fresh) return false;
    m_buffer = static_cast<uint8_t*>(fresh);
    m_pos = m_buffer;
    m_capacity = capacity;
    return true;
}

uint32_t XMemFile::Write(const void* src, uint32_t count) {
    if (!src || count == 0) return 0;
    const uint32_t pos = GetCurrentPos();
    if (m_capacity - pos < count) {
        if (count > UINT32_MAX - pos || !AllocMemory(pos + count)) return 0;
    }
    std::memcpy(m_pos, src, count);
    m_pos += count;
    const uint32_t end = GetCurrentPos();
    if (end > m_size) m_size = end;
    return count;
}

bool XMemFile::LoadFromFile(const char* path) {
    XFile file;
    if (!file.Open(path, "rb")) return false;
    const int32_t size = file.GetFileSize();
    if (size < 0 || !AllocMemory(static_cast<uint32_t>(size))) return false;
    // The size is what was really read, so a file that shrank under us never
    // exposes bytes that were not filled.
    m_size = file.ReadAll(m_buffer);
    // The position stays, unless the new contents end before it.
    if (m_pos > m_buffer + m_size) m_pos = m_buffer + m_size;
    return true;
}

void XMemFile::Reset() {
    m_pos = m_buffer;
    m_size = 0;
}

// ---------------------------------------------------------------- XFileHelper

namespace {
std::size_t LastSeparator(const std::string& path) { return path.find_last_of("/\\"); }
}  // namespace

std::string XFileHelper::GetFileName(const std::string& path) {
    const std::size_t sep = LastSeparator(path);
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string XFileHelper::GetFilePath(const std::string& path) {
    const std::size_t sep = LastSeparator(path);
    if (sep == std::string::npos || sep == 0) return std::string();
    return path.substr(0, sep);
}

std::string XFileHelper::GetFileType(const std::string& path) {
    const std::string name = GetFileName(path);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

bool XFileHelper::MatchString(const std::string& path, const std::string& text) {
    return GetFileType(path).find(text) != std::string::npos;
}

bool XFileHelper::IsExist(const std::string&) { return false; }

bool XFileHelper::CreateFile(const std::string& path) {
    if (IsExist(path)) return true;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    std::fclose(file);
    return true;
}

bool XFileHelper::CopyFile(const std::string& source, const std::string& destination) {
    XFile in;
    if (!in.Open(source, "rb")) return false;
    XFile out;
    if (!CreateFile(destination) || !out.Open(destination, "w+b")) return false;
    const uint32_t size = static_cast<uint32_t>(std::min<long>(in.GetFileSize(), kCopyLimit));
    if (size == 0) return true;
    std::vector<uint8_t> bytes(size);
    const uint32_t got = in.ReadAll(bytes.data());
    return out.Write(bytes.data(), got) == got;
}

std::string XFileHelper::ChangeExtension(const std::string& path, const std::string& extension) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos) return path + extension;
    return path.substr(0, dot) + extension;
}

}  // namespace kite
