// ILogImpl: the double-buffered base of every log target.
//
// Logging threads append whole lines to the front buffer under a short lock
// (PrintBegin .. PrintEnd). A write-out swaps front and back buffers under
// that lock and writes the back buffer outside it, so a logging thread never
// waits for a file. Buffers start at 8192 bytes, double when a line might not
// fit and never shrink, so a steady rate of logging allocates nothing.
//
//   front: [line\n line\n ... line\n 0]      used = bytes of whole lines
//           ^                        ^
//           buffer                   buffer + used (PrintBegin's position)
#pragma once

#include <string>

#include "enginesrc/common/platform/thread/mutex.h"

class ILogImpl {
public:
    // The room PrintBegin guarantees after the used bytes: one whole line,
    // its line feed and its zero byte.
    static const int kMaxLine = 4096;
    // Starting size, and the least a buffer grows by.
    static const int kBufferStep = 8192;

    ILogImpl();
    virtual ~ILogImpl();
    ILogImpl(const ILogImpl&) = delete;
    ILogImpl& operator=(const ILogImpl&) = delete;

    virtual std::string GetTarget() = 0;
    virtual void Write(const char* data, int length) = 0;
    // Called under the lock before each write-out.
    virtual void CheckLogSegment() {}
    // Whether an unforced write-out may happen at `now` (milliseconds); called
    // under the lock.
    virtual bool CheckWrite(unsigned long now);

    // Takes the lock and returns where the next line goes; at least kMaxLine
    // bytes are free there. The lock stays held until PrintEnd.
    char* PrintBegin();
    // Counts `length` more bytes of whole lines and releases the lock;
    // answers the bytes now waiting, this line's included.
    int PrintEnd(int length);
    // Writes the buffered lines out; true when something was written.
    bool WriteBuff(bool force, unsigned long now);
    // Whether lines wait in the front buffer.
    bool HasLines();

    bool IsSyn() const { return m_synchronous; }
    void SetSyn() { m_synchronous = true; }

protected:
    // Bytes of whole lines waiting in the front buffer; read under the lock.
    int UsedLocked() const { return m_used; }

private:
    void Resize();

    bool m_synchronous = false;
    char* m_front;
    int m_used = 0;
    int m_capacity = kBufferStep;
    Mutex m_lock;
    char* m_back;
    int m_backCapacity = kBufferStep;
    // Serialises whole write-outs (swap plus Write): the writer thread is the
    // only caller for an asynchronous target, but a synchronous target writes
    // out on every logging thread, and two of them must not share the back
    // buffer at once.
    Mutex m_writeLock;
};
