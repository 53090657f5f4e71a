// SysPath: path strings and folders. Both '/' and '\' separate path parts.
// Stateless and safe on any thread; reports by return value, never logs.
#pragma once

#include <string>

class SysPath {
public:
    static bool IsPathSpliter(char c) { return c == '/' || c == '\\'; }

    // Appends "/" and `name`.
    static void Down(std::string& path, const char* name);
    // Cuts the path just before its last separator (a/b/c and a/b/ both
    // become a/b). False, path unchanged, when it has no separator.
    static bool Up(std::string& path);
    // Splits at the last '.' anywhere in the text (dir.old/readme gives "dir"
    // and "old/readme"). False, outputs untouched, when there is no '.'.
    static bool SplitFileName(const std::string& path, std::string& name, std::string& extension);

    // Lists one folder, not recursively and in the system's order: stores up
    // to `fileCapacity` file names and, when `folders` is given, up to
    // `folderCapacity` folder names ("." and ".." left out); names past a
    // capacity are dropped. Symbolic links are followed. Returns the number
    // of file names stored (0 when the folder cannot be opened, the folder
    // count then not written); the number of folder names goes to
    // `folderCount` when given.
    static int GetFilesByDir(const char* folder, std::string* files, int fileCapacity,
                             std::string* folders, int folderCapacity, int* folderCount);

    // Creates every missing folder along the path (octal 777 less the umask).
    // Doubled separators are skipped. True when the whole chain stands as
    // folders afterwards, whether made now or before; false when a part is
    // in the way as something else or could not be created.
    static bool CreateDir(const char* path);
    // Creates the folders above the file, then creates the file or empties an
    // existing one (octal 666 less the umask). A '\' in the path separates
    // here too, so the file lands in the folders made for it.
    static bool CreateFileByPath(const char* path);
};
