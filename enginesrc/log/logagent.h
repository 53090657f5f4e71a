// LogAgent: the front end of one log category, held as a long-lived object
// by the code that logs. It can be named before the module exists; the
// category is registered when both the name and the module are there, in
// whichever order they come. While no module is bound (or the registration
// failed) everything written to it is dropped.
//
// Any thread may log through an agent while the main thread binds or unbinds
// it: unbinding (SetLogModule(nullptr) or another module) returns only once
// no call is still inside the module it replaced, so that module may then be
// released and deleted.
//
// The agent also keeps a message buffer so that a message can be assembled
// from several appends and logged as one line (commit_buff). A message of
// more than 3840 bytes is not logged; an error line says so instead.
#pragma once

#include <atomic>
#include <cstdarg>
#include <string>

class LogModule;

class LogAgent {
public:
    // Longest buffered message commit_buff logs.
    static const int kMaxCommit = 3840;
    // Free room an append is guaranteed, and the step the buffer grows by.
    static const int kBuffStep = 4096;

    LogAgent();
    ~LogAgent();
    LogAgent(const LogAgent&) = delete;
    LogAgent& operator=(const LogAgent&) = delete;

    // Binds the module (null unbinds) and registers the category when named;
    // returns once no log call uses the module bound before.
    void SetLogModule(LogModule* module);
    // Names the category and its target (null: the module's default); the
    // registration uses keep-old, which is not stored for a later binding
    // (that one registers with keep-old true).
    void SetCatagory(const char* name, const char* target, bool synchronous, bool keepOld);
    const char* get_catagory() const { return m_catagoryName.c_str(); }

    void printf(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void vprintf(int level, const char* format, va_list args) __attribute__((format(printf, 3, 0)));
    void print(int level, const char* text);
    void printf(int level, int catagory, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    void vprintf(int level, int catagory, const char* format, va_list args)
        __attribute__((format(printf, 4, 0)));
    void print(int level, int catagory, const char* text);

    int buff_printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int buff_vprintf(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
    int buff_print(const char* text);
    void resize_buff();
    void commit_buff(int level);
    void clear_buff();
    // The buffer (null before the first append); its length goes to `length`.
    const char* get_log_buff(int* length) const;

private:
    void Register(bool keepOld);
    // Makes room for one append; returns the free bytes at the end.
    int PrepareAppend();

    // The module a call logs into, for the length of the call.
    LogModule* Enter();
    void Leave() { m_calling.fetch_sub(1); }

    // Read by every logging thread, written on the main thread.
    std::atomic<LogModule*> m_module{nullptr};
    // Calls that may hold the module: counted before it is read, and waited
    // for by SetLogModule after it replaced it (both sequentially
    // consistent), so an unbinding either sees the call or the call sees the
    // new module.
    std::atomic<int> m_calling{0};
    std::atomic<int> m_catagory{-1};
    std::string m_catagoryName;
    std::string m_targetName;
    bool m_synchronous = false;
    char* m_buff = nullptr;
    int m_buffLength = 0;
    int m_buffCapacity = 0;
};
