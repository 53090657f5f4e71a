// The engine's byte streams: XReadStream and XWriteStream, with XFile over a
// C file, XMemFileReadOnly as a view of a caller's buffer and XMemFile as a
// growable buffer of its own.
//
// Binary formats read through these streams are little-endian and packed; a
// string is a u32 length followed by that many bytes, no terminator:
//
//   +----+----+----+----+---------------------+
//   |  length (u32 LE)  | length bytes ...    |
//   +----+----+----+----+---------------------+
//
// A string whose length field is cut short reads as empty (result 4). A
// length larger than the data left gives the bytes that are there; the
// scratch memory grows in bounded steps, so a corrupt length costs nothing.
//
// XFile measures the file size when it opens and bounds every read by that
// size: bytes written afterwards read back only after the file is reopened.
// XMemFile grows exactly to what a write needs and never shrinks.
//
// None of these classes has a virtual destructor; destroy them through their
// concrete type.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace kite {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "typed stream reads copy the file's little-endian bytes straight into values");

class XReadStream {
public:
    virtual uint32_t Read(void* dst, uint32_t count) = 0;
    // Result: 4 plus the string bytes actually read.
    virtual uint32_t Read(std::string& text);

    // Fixed-size values, read straight into place; a short read leaves the
    // bytes that were not read as they were.
    XReadStream& operator>>(int32_t& value) { return ReadValue(value); }
    XReadStream& operator>>(uint32_t& value) { return ReadValue(value); }
    XReadStream& operator>>(uint16_t& value) { return ReadValue(value); }
    XReadStream& operator>>(uint16_t (&value)[4]) { return ReadValue(value); }
    XReadStream& operator>>(float& value) { return ReadValue(value); }
    XReadStream& operator>>(std::string& text) {
        Read(text);
        return *this;
    }

protected:
    XReadStream() = default;
    ~XReadStream() = default;
    XReadStream(const XReadStream&) = default;
    XReadStream& operator=(const XReadStream&) = default;

private:
    template <typename T>
    XReadStream& ReadValue(T& value) {
        Read(&value, sizeof(T));
        return *this;
    }
};

class XWriteStream {
public:
    virtual uint32_t Write(const void* src, uint32_t count) = 0;
    // Writes the length and the bytes; answers the length plus 4.
    virtual uint32_t Write(const std::string& text);

protected:
    XWriteStream() = default;
    ~XWriteStream() = default;
    XWriteStream(const XWriteStream&) = default;
    XWriteStream& operator=(const XWriteStream&) = default;
};

class XFile : public XReadStream, public XWriteStream {
public:
    XFile() = default;
    ~XFile() { Close(); }
    XFile(const XFile&) = delete;
    XFile& operator=(const XFile&) = delete;

    using XReadStream::Read;
    using XWriteStream::Write;

    // Reads min(count, kept size - position) bytes as one block: that count
    // when the block was read whole, else 0.
    uint32_t Read(void* dst, uint32_t count) override;
    virtual bool Open(const std::string& path, const char* mode) { return Open(path.c_str(), mode); }
    virtual bool Open(const char* path, const char* mode);
    virtual void Close();
    // From the start, in steps of 131,072 bytes; dst holds the file size.
    virtual uint32_t ReadAll(void* dst);
    uint32_t Write(const void* src, uint32_t count) override;
    virtual bool SeektoBegin();
    virtual bool Seek(uint32_t offset);
    virtual bool SeektoEnd();
    virtual int32_t GetFileSize();
    virtual int32_t GetCurrentPos();

private:
    std::FILE* m_file = nullptr;
    int32_t m_size = -1;
};

class XMemFileReadOnly : public XReadStream {
public:
    XMemFileReadOnly() = default;
    XMemFileReadOnly(const void* buffer, uint32_t size) { SetBufferInfo(buffer, size); }

    using XReadStream::Read;

    void SetBufferInfo(const void* buffer, uint32_t size);

    uint32_t Read(void* dst, uint32_t count) override;
    virtual bool SeektoBegin();
    // An offset equal to the size is allowed; a larger one is refused and
    // leaves the position where it was.
    virtual bool Seek(uint32_t offset);
    virtual bool SeektoEnd();
    virtual uint32_t GetFileSize() { return m_size; }
    virtual uint32_t GetCurrentPos() { return static_cast<uint32_t>(m_pos - m_buffer); }

    const uint8_t* GetData() const { return m_buffer; }
    uint32_t GetSpace() const { return static_cast<uint32_t>(m_buffer + m_size - m_pos); }

protected:
    // The view never writes through these; XMemFile owns and writes its own.
    uint8_t* m_buffer = nullptr;
    uint8_t* m_pos = nullptr;
    uint32_t m_size = 0;
};

class XMemFile : public XMemFileReadOnly, public XWriteStream {
public:
    XMemFile() = default;
    ~XMemFile();
    XMemFile(const XMemFile&) = delete;
    XMemFile& operator=(const XMemFile&) = delete;

    using XMemFileReadOnly::Read;
    using XWriteStream::Write;

    // Grows the buffer to exactly position + count when it is short; 0 when
    // it cannot grow.
    uint32_t Write(const void* src, uint32_t count) override;

    // Makes the capacity at least `capacity`; never shrinks.
    bool AllocMemory(uint32_t capacity);
    bool SetCapacity(uint32_t capacity) { return AllocMemory(capacity); }
    // Replaces the contents with the file's bytes; the position stays.
    bool LoadFromFile(const char* path);
    // Position to the start and size 0; the memory is kept.
    void Reset();

    uint32_t GetCapacity() const { return m_capacity; }

private:
    uint32_t m_capacity = 0;
};

// Static path and file helpers; "/" and "\" both separate.
class XFileHelper {
public:
    static std::string GetFileName(const std::string& path);
    static std::string GetFilePath(const std::string& path);
    static std::string GetFileType(const std::string& path);
    static bool MatchString(const std::string& path, const std::string& text);
    // Always false: no file-system lookup is made.
    static bool IsExist(const std::string& path);
    static bool CreateFile(const std::string& path);
    // Copies at most the first 10 MiB.
    static bool CopyFile(const std::string& source, const std::string& destination);
    static std::string ChangeExtension(const std::string& path, const std::string& extension);
};

}  // namespace kite
