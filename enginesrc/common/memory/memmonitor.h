// Memory monitor and the pool report. This engine measures nothing here:
// the figures are zero and the report is empty; the calls stay so that the
// report's file and its rate limit behave as the tools that read it expect.
#pragma once

#include <cstdint>

namespace memmonitor {

// Store 0 through the pointer (when not null) and return 0.
int64_t GetMemUse(int* value);
int64_t GetMemAlloc(int* value);
// Writes an empty text into the buffer (when it has room) and returns 0.
int PrintDyMemInfo(char* buffer, int size);

// PrintMempoolInfo's work in a given folder: creates the folder "a" there
// and appends the report and a line feed to "a.txt". Runs at most once per
// 5 seconds process-wide; returns whether it wrote.
bool PrintMempoolInfoIn(const char* folder);

}  // namespace memmonitor

// Appends the pool report in the folder of the running executable (never the
// working directory). At most once per 5 seconds. Nothing calls it.
void PrintMempoolInfo();
