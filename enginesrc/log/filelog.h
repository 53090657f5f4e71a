// FileLog: a log target writing to one file.
//
// Opening replaces an earlier file at the path (deleted, or moved aside under
// a name with the seconds since 1970 when keep-old is set). The writer thread
// writes once 2048 bytes are waiting or a second has passed since the last
// write. After a write that leaves the file at 1 MiB or more it rotates:
//     client.log  ->  client_1.log   (an older client_1.log is deleted)
// and logging goes on in a new empty client.log, so at most the live file and
// one rotation file exist. A rotation name always ends in ".log".
// A folder or file that cannot be made leaves the target without a file; its
// lines are then dropped at each write-out.
#pragma once

#include <string>

#include "enginesrc/log/ilogimpl.h"

class FileLog : public ILogImpl {
public:
    static const long kRotateBytes = 1048576;
    static const int kRotateFiles = 2;
    // An unforced write-out waits for this many bytes or this long.
    static const int kWriteBytes = 2048;
    static const unsigned long kWriteIntervalMs = 1000;

    // A null path means "log.txt".
    FileLog(const char* path, bool keepOld);
    // Closes the file; buffered lines are written out by the module first.
    ~FileLog() override;

    std::string GetTarget() override { return m_path; }
    void Write(const char* data, int length) override;
    bool CheckWrite(unsigned long now) override;

    // Deletes or moves aside an existing file at the path; true on success.
    bool SaveOldLogs();
    // Rotates the file once it holds `limit` bytes, keeping `files` files in
    // all; 0 when nothing was due or the rotation was made, -1 on failure.
    int ShiftFiles(long limit, int files);

private:
    void Open();

    int m_fd = -1;
    std::string m_path;
    bool m_keepOld;
    unsigned long m_lastWrite = 0;
};
