// LogModule: the process's log hub.
//
// Code logs a message at a level into a numbered category; the module formats
// it as one line
//     [2014-03-01 09:15:02] engine (Info): message\n
// and appends it to the buffer of the category's target (standard output
// "1", the discarding sink "0", or a file path). A writer thread writes the
// buffers out, so logging never waits for a file. The writer sleeps until a
// line comes to an empty buffer (or a buffer reaches kWakeBytes), offers
// every target a write-out, and looks again every 100 ms while lines wait for
// their target's turn; Release wakes it at once for its last write-out, so
// ending the module waits for no sleep. A line holds
// at most 4096 bytes; a longer message is cut so that the line still ends in
// its line feed.
//
// Categories and targets are registered on the main thread; any thread may
// log, at any moment: a call that meets Release is either written or
// dropped, never left holding a target Release frees (Release first stops
// every category at once, then waits for the calls that found a target to
// finish their line), and each thread's lines stop at one point.
//
// Levels: lower is more severe; a message passes when its level is at most
// the module's level (negative levels always pass).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <mutex>
#include <string>

#include "enginesrc/common/platform/thread/thread.h"
#include "enginesrc/log/ilogimpl.h"

class LogModule {
public:
    static const int kMaxCatagories = 32;
    static const int kMaxTargets = 32;
    // Buffered bytes at which a line wakes the writer: a file target writes
    // once 2048 bytes wait, whatever the time.
    static const int kWakeBytes = 2048;

    struct Catagory {
        std::string name;
        // One of the module's targets (not owned); null while the entry is
        // free or after Release.
        std::atomic<ILogImpl*> target{nullptr};
    };

    LogModule();
    // Stops the writer thread and frees the targets if Release was not called.
    virtual ~LogModule();
    LogModule(const LogModule&) = delete;
    LogModule& operator=(const LogModule&) = delete;

    // Level 4, default target "1", starts the writer thread.
    bool Init();
    // Takes the targets off the categories (calls from then on are dropped),
    // waits for the calls that already found a target to finish their line,
    // stops the writer thread after a last forced write-out of every
    // asynchronous target, then deletes the targets. Other threads may go on
    // logging meanwhile. From the thread owning the module; categories
    // registered afterwards get new targets, which the next Release ends.
    bool Release();

    virtual void printf(int level, int catagory, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    virtual void vprintf(int level, int catagory, const char* format, va_list args)
        __attribute__((format(printf, 4, 0)));
    virtual void print(int level, int catagory, const char* text);
    virtual void SetLogLevel(int level);
    virtual int GetLogLevel();
    // Returns the index of the category `name` (an existing one is returned
    // as it is), or -1 when 32 categories exist. A null or empty target name
    // means the default target; a target is shared by every category naming
    // it and keeps the synchronous mode of the category that created it.
    virtual int RegisterCatagory(const char* name, const char* target, bool synchronous,
                                 bool keepOld);
    // Points the existing category `name` at the target `target` (made like
    // a registration's when no category names it yet), so that a category
    // opened again elsewhere writes there and not silently to its old file.
    // The old target stays until Release. False when `name` is no category
    // or no target can be made; main thread.
    bool RetargetCatagory(const char* name, const char* target, bool synchronous, bool keepOld);

    // Local time now as "%Y-%m-%d %H:%M:%S".
    static std::string GetAckTime();
    // Short form "%d:%d:%d-%d/%d " (hour, minute, second, month, day) into
    // `out` (at least 32 bytes); returns its length.
    static int GetAckTime(char* out);
    static const char* GetLevelStr(int level);

    static void* WriteThread(void* module);

private:
    // Holds a log call's use of the target it finds: Release frees no target
    // while a call that found one is still writing its line.
    class Writing {
    public:
        explicit Writing(LogModule* module) : m_module(module) { m_module->m_writing.fetch_add(1); }
        ~Writing() { m_module->m_writing.fetch_sub(1); }
        Writing(const Writing&) = delete;
        Writing& operator=(const Writing&) = delete;

    private:
        LogModule* m_module;
    };

    void WriteThreadHelper();
    // The text of a line, written into the target `TargetFor` found.
    template <class Fill>
    void WriteLine(int level, int catagory, Fill fill);
    // After a line of `length` bytes left `used` bytes in an asynchronous
    // target: wakes the writer when the line began a batch or filled one.
    void LineBuffered(int length, int used);
    // The target of that name, made when missing; null when 32 exist.
    ILogImpl* TargetNamed(const std::string& targetName, bool synchronous, bool keepOld);
    // The category's target when a message of `level` should be written to
    // it, else null.
    ILogImpl* TargetFor(int level, int catagory);
    // Writes the "[time] category (level): " prefix at `out` (kMaxLine bytes
    // of room); returns its length, leaving room for a line feed and a zero.
    int WritePrefix(char* out, int level, int catagory);

    ILogImpl* m_targets[kMaxTargets] = {};
    std::atomic<int> m_targetCount{0};
    std::atomic<int> m_level{4};
    Catagory m_catagories[kMaxCatagories];
    std::atomic<int> m_catagoryCount{0};
    std::string m_defaultTarget = "1";
    Thread m_writer;
    std::atomic<bool> m_running{false};
    // Log calls between looking for a target and finishing their line, and
    // whether calls may look (false while Release takes the targets off).
    // A call counts itself before it reads m_taking, Release clears m_taking
    // before it reads the count (all sequentially consistent), so Release
    // either waits for the call or the call writes nothing.
    std::atomic<int> m_writing{0};
    std::atomic<bool> m_taking{true};
    // The writer's sleep: m_wake (under m_wakeLock) is set by a line that
    // needs a write-out and by Release, and cleared by the writer's pass.
    std::mutex m_wakeLock;
    std::condition_variable m_wakeSignal;
    bool m_wake = false;
};

// Target "1": prints the lines to standard output and flushes it.
class StdoutLog : public ILogImpl {
public:
    std::string GetTarget() override { return "1"; }
    void Write(const char* data, int length) override;
};

// Target "0": discards the lines.
class NulLog : public ILogImpl {
public:
    std::string GetTarget() override { return "0"; }
    void Write(const char*, int) override {}
};
