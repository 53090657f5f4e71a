/*
 * Routes each log call of one category through an atomically held module pointer, and assembles
 * multi-part messages in a growable local buffer. Every call through a module increments m_calling
 * before it reads the pointer and decrements it afterwards, so SetLogModule can wait until no call
 * still uses the module it replaced. Register is reached from both SetLogModule and SetCatagory,
 * so the category id is set once both a name and a module are present. The message buffer grows in
 * kBuffStep steps and keeps a zero byte after its text; commit_buff hands that text to print and
 * then empties the buffer.
 */
#include "enginesrc/log/logagent.h"

#include <cstdio>
#include <cstring>
#include <thread>

#include "enginesrc/log/_logmodule.h"

LogAgent::LogAgent() = default;

LogAgent::~LogAgent() { delete[] m_buff; }

// Register needs both a module and a name; without either it returns and leaves the stored
// category id as it is. For an empty name, SetCatagory has already set that id to -1.
void LogAgent::Register(bool keepOld) {
    LogModule* module = m_module.load();
    if (!module || m_catagoryName.empty()) return;
    m_catagory.store(module->RegisterCatagory(m_catagoryName.c_str(), m_targetName.c_str(),
                                              m_synchronous, keepOld));
}

void LogAgent::SetLogModule(LogModule* module) {
    LogModule* before = m_module.exchange(module);
    // A call in flight may still write through the module just replaced;
    // such calls are short (one line into a buffer).
    if (before && before != module)
        while (m_calling.load() != 0) std::this_thread::yield();
    // With a null module, Register returns at once, so the category id from the previous module
    // stays stored.
    Register(true);
}

// The callers below pair each Enter with a Leave, even when the module is null and nothing is
// logged.
LogModule* LogAgent::Enter() {
    m_calling.fetch_add(1);
    return m_module.load();
}

void LogAgent::SetCatagory(const char* name, const char* target, bool synchronous, bool keepOld) {
    m_catagoryName = name ? name : "";
    m_targetName = target ? target : "";
    m_synchronous = synchronous;
    // An agent without a name has no category, whatever it had before.
    if (m_catagoryName.empty()) m_catagory.store(-1);
    // keepOld applies to this registration only; a later SetLogModule registers with true.
    Register(keepOld);
}

void LogAgent::printf(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vprintf(level, m_catagory.load(), format, args);
    va_end(args);
}

void LogAgent::vprintf(int level, const char* format, va_list args) {
    vprintf(level, m_catagory.load(), format, args);
}

void LogAgent::print(int level, const char* text) { print(level, m_catagory.load(), text); }

void LogAgent::printf(int level, int catagory, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vprintf(level, catagory, format, args);
    va_end(args);
}

void LogAgent::vprintf(int level, int catagory, const char* format, va_list args) {
    if (LogModule* module = Enter()) module->vprintf(level, catagory, format, args);
    Leave();
}

void LogAgent::print(int level, int catagory, const char* text) {
    if (LogModule* module = Enter()) module->print(level, catagory, text);
    Leave();
}

void LogAgent::resize_buff() {
    // The first call grows capacity from 0 to 4096, and there is no old text to copy, so the new
    // buffer starts as an empty string.
    char* bigger = new char[m_buffCapacity + kBuffStep];
    if (m_buff) std::memcpy(bigger, m_buff, static_cast<size_t>(m_buffLength) + 1);
    else bigger[0] = '\0';
    delete[] m_buff;
    m_buff = bigger;
    m_buffCapacity += kBuffStep;
}

int LogAgent::PrepareAppend() {
    // This keeps at least kBuffStep bytes free. For example, with capacity 4096 and length 100,
    // only 3996 bytes are free, so the buffer grows to 8192 and 8092 is returned.
    if (m_buffCapacity - m_buffLength < kBuffStep) resize_buff();
    return m_buffCapacity - m_buffLength;
}

int LogAgent::buff_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int length = buff_vprintf(format, args);
    va_end(args);
    return length;
}

int LogAgent::buff_vprintf(const char* format, va_list args) {
    const int room = PrepareAppend();
    int n = std::vsnprintf(m_buff + m_buffLength, static_cast<size_t>(room), format, args);
    // vsnprintf answers the full length the text would have, which can exceed room; a negative
    // answer appends nothing. With room 4096 and 5000 bytes of text, only 4095 bytes are counted.
    if (n < 0) n = 0;
    if (n > room - 1) n = room - 1;  // cut: the zero byte takes the last place
    m_buffLength += n;
    return m_buffLength;
}

int LogAgent::buff_print(const char* text) {
    const int room = PrepareAppend();
    // Capping the scan at room - 1 leaves space for the zero byte written below, so an over-long
    // text is cut at that point.
    const int n = text ? static_cast<int>(strnlen(text, static_cast<size_t>(room) - 1)) : 0;
    std::memcpy(m_buff + m_buffLength, text ? text : "", static_cast<size_t>(n));
    m_buffLength += n;
    m_buff[m_buffLength] = '\0';
    return m_buffLength;
}

void LogAgent::commit_buff(int level) {
    if (!m_buff) return;
    // A message longer than 3840 bytes is replaced by an error line at level 1 under the agent's
    // own category. The buffer is cleared either way.
    if (m_buffLength <= kMaxCommit) print(level, m_buff);
    else printf(1, "LogAgent::commit_buff ERROR cur_buff_length:%d too large.", m_buffLength);
    clear_buff();
}

void LogAgent::clear_buff() {
    if (m_buff) m_buff[0] = '\0';
    m_buffLength = 0;
}

const char* LogAgent::get_log_buff(int* length) const {
    if (length) *length = m_buffLength;
    return m_buff;
}
