// How every program of tools/ answers its command line, so a newcomer meets
// one behaviour whichever tool they try:
//
//   --help or -h      the usage on stdout, exit 0, nothing else done
//   a command line    why, then the usage, on stderr, exit 2, before any
//   it cannot follow  file or folder is made (none where some are needed,
//                     an unknown option, a bad number, an extra word)
//   a failed job      exit 1, as before
//
// and reads it as a Linux command is read (ReadCommandLine):
//
//   --opt VALUE       the same as --opt=VALUE; the VALUE after '=' is taken
//                     as it is, even one that starts with '-'
//   --                ends the options: each word after it is an operand,
//                     "-x.png" and "--help" too
//   "0, 255, 0"       a blank may follow a list's separators
//
//   int main(int argc, char** argv) {
//       kite_tools::ReadCommandLine(&argc, &argv);
//       if (kite_tools::AsksForHelp(argc, argv)) return kite_tools::AnswerHelp(kUsage);
//       ...
//       if (!kite_tools::ParseInt(argv[i], 1, 100000, &frames))
//           return kite_tools::UsageError("kite_x", "--frames wants a count from 1 to 100000", kUsage);
//
// Header-only: the tools share no library of their own.
#pragma once

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

namespace kite_tools {

namespace detail {

// The command line as ReadCommandLine left it; the program's argv points
// into it for the rest of the run.
struct ReadWords {
    std::vector<char*> argv;
    std::deque<std::string> names;      // the "--opt" of each "--opt=VALUE"
    std::vector<const char*> operands;  // the words after "--"
    std::vector<const char*> texts;     // the words given to text options
};

inline ReadWords& Read() {
    static ReadWords read;
    return read;
}

inline bool Holds(const std::vector<const char*>& words, const char* word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// A word taken as it is: after "--", or the value of a text option.
inline bool Literal(const char* word) { return Holds(Read().operands, word) || Holds(Read().texts, word); }

}  // namespace detail

// A word after "--": a file, a text, whatever it reads as.
inline bool IsOperand(const char* word) { return detail::Holds(detail::Read().operands, word); }

// The VALUE of a "--opt=VALUE" word ReadCommandLine split, or null. The
// whole word stands right after its "--opt" and only OptionValue and
// OptionText take it; anywhere else it is the option given a value it
// does not take (Unexpected says so).
inline const char* AttachedValue(const char* word) {
    if (std::strncmp(word, "--", 2) != 0 || detail::Literal(word)) return nullptr;
    const char* equals = std::strchr(word + 2, '=');
    return equals && equals > word + 2 ? equals + 1 : nullptr;
}

// Reads the command line as every tool does, before anything looks at it:
// argc and argv become the words with each "--opt=VALUE" as "--opt" and the
// whole word (see AttachedValue) and without the "--" that ends the options
// (the words after it are operands: IsOperand). `textOptions` take the next
// word as it is, whatever it reads as, "--" and "--help" too (`-e '--x=1'`
// is Lua code): OptionText reads their value.
inline void ReadCommandLine(int* argc, char*** argv, std::initializer_list<const char*> textOptions = {}) {
    detail::ReadWords& read = detail::Read();
    // A second call (a runner main hands on to) has nothing left to do.
    if (!read.argv.empty() && *argv == read.argv.data()) return;
    read.argv.assign(*argv, *argv + (*argc > 0 ? 1 : 0));
    bool options = true;
    for (int i = 1; i < *argc; ++i) {
        char* word = (*argv)[i];
        if (!options) {
            read.operands.push_back(word);
        } else if (!std::strcmp(word, "--")) {
            options = false;
            continue;
        } else if (const char* value = AttachedValue(word)) {
            read.names.emplace_back(word, static_cast<size_t>(value - 1 - word));
            read.argv.push_back(&read.names.back()[0]);
        } else if (i + 1 < *argc && std::any_of(textOptions.begin(), textOptions.end(), [&](const char* name) {
                       return !std::strcmp(word, name);
                   })) {
            read.argv.push_back(word);
            word = (*argv)[++i];
            read.texts.push_back(word);
        }
        read.argv.push_back(word);
    }
    *argc = static_cast<int>(read.argv.size());
    read.argv.push_back(nullptr);
    *argv = read.argv.data();
}

// True when a word of the command line is "--help" or "-h". Any position
// before "--" counts, so `kite_x write --help` is a request for help rather
// than a file named "--help".
inline bool AsksForHelp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (detail::Literal(argv[i])) continue;
        if (!std::strcmp(argv[i], "--")) break;
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) return true;
    }
    return false;
}

inline int AnswerHelp(const char* usage) {
    std::fputs(usage, stdout);
    return 0;
}

// `why` on one line after the program's name, then the usage; returns the
// exit status of a usage error.
inline int UsageError(const char* program, const std::string& why, const char* usage) {
    if (!why.empty()) std::fprintf(stderr, "%s: %s\n", program, why.c_str());
    std::fputs(usage, stderr);
    return 2;
}

// A word that reads as an option: it starts with '-', is not a number and
// does not follow "--". Such a word is never taken as a file or folder name.
inline bool LooksLikeOption(const char* word) {
    if (word[0] != '-' || word[1] == '\0' || detail::Literal(word)) return false;
    const char next = word[1] == '.' ? word[2] : word[1];
    return !(next >= '0' && next <= '9');
}

// What to say of a word no option or argument of the program matches.
inline std::string Unexpected(const char* word) {
    if (const char* value = AttachedValue(word))
        return std::string(word, static_cast<size_t>(value - 1 - word)) + " takes no value ('" + word + "')";
    return std::string(LooksLikeOption(word) ? "unknown option '" : "unexpected '") + word + "'";
}

// The value of the option at argv[*i], with *i moved onto it; null when
// there is none: the command line ends, the value after '=' is empty, or
// the next word is empty, reads as an option or follows "--" (`--out
// --frames 3` lacks its file, rather than naming a file "--frames").
inline const char* OptionValue(int argc, char** argv, int* i) {
    if (*i + 1 >= argc) return nullptr;
    if (const char* value = AttachedValue(argv[*i + 1])) {
        ++*i;
        return *value ? value : nullptr;
    }
    const char* next = argv[*i + 1];
    if (next[0] == '\0' || LooksLikeOption(next) || IsOperand(next)) return nullptr;
    return argv[++*i];
}

// The value of an option at argv[*i] that takes any text (broken data, a
// magic number, code), with *i moved onto it: the next word even when it
// starts with '-', or what follows '='; null when the command line ends or
// the next word follows "--". The next word stays whole, "--a=b" too, for
// the text options ReadCommandLine was told of.
inline const char* OptionText(int argc, char** argv, int* i) {
    if (*i + 1 >= argc || IsOperand(argv[*i + 1])) return nullptr;
    const char* value = AttachedValue(argv[*i + 1]);
    ++*i;
    return value ? value : argv[*i];
}

// A whole decimal integer in [low, high]; nothing else is taken (no trailing
// text, no blank, no overflow).
inline bool ParseInt(const char* text, long low, long high, long* out) {
    if (!text || !*text || std::isspace(static_cast<unsigned char>(*text))) return false;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (errno == ERANGE || end == text || *end != '\0' || value < low || value > high) return false;
    *out = value;
    return true;
}

inline bool ParseInt(const char* text, int low, int high, int* out) {
    long value = 0;
    if (!ParseInt(text, static_cast<long>(low), static_cast<long>(high), &value)) return false;
    *out = static_cast<int>(value);
    return true;
}

// A whole finite number in [low, high] (NaN and infinities are refused).
inline bool ParseNumber(const char* text, double low, double high, double* out) {
    if (!text || !*text || std::isspace(static_cast<unsigned char>(*text))) return false;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(value) || value < low || value > high) return false;
    *out = value;
    return true;
}

// The words of `text` between `separator`s, empty ones kept ("1,,2" gives
// three words, "" one), so a value such as "WxH", "R,G,B" or "X,Y" is read
// word by word with ParseInt or ParseNumber and its count checked.
inline std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> words;
    size_t start = 0;
    for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
        words.push_back(text.substr(start, at - start));
    words.push_back(text.substr(start));
    return words;
}

// Split for a list as people type one: blanks after a separator go with it
// ("0, 255, 0" is "0,255,0"); a blank anywhere else stays, for the reader
// of the word to refuse.
inline std::vector<std::string> ListWords(const std::string& text, char separator) {
    std::vector<std::string> words = Split(text, separator);
    for (size_t k = 1; k < words.size(); ++k) words[k].erase(0, words[k].find_first_not_of(" \t"));
    return words;
}

// From `least` to `most` numbers separated by `separator` ("1,0.5,0" or
// "1, 0.5, 0"), each taken as ParseNumber takes one; answers how many were
// read, or 0 when the text is not such a list (an empty part, a number too
// many).
inline int ParseNumbers(const char* text, char separator, int least, int most, double low, double high,
                        double* out) {
    if (!text) return 0;
    const std::vector<std::string> words = ListWords(text, separator);
    const int count = static_cast<int>(words.size());
    if (count < least || count > most) return 0;
    for (int i = 0; i < count; ++i)
        if (!ParseNumber(words[i].c_str(), low, high, &out[i])) return 0;
    return count;
}

// "R,G,B": three whole numbers from 0 to 255.
inline bool ParseRgb(const char* text, unsigned char* rgb) {
    if (!text) return false;
    const std::vector<std::string> words = ListWords(text, ',');
    if (words.size() != 3) return false;
    for (int i = 0; i < 3; ++i) {
        int channel = 0;
        if (!ParseInt(words[i].c_str(), 0, 255, &channel)) return false;
        rgb[i] = static_cast<unsigned char>(channel);
    }
    return true;
}

// "WxH": two whole numbers in [low, high].
inline bool ParseSize(const char* text, int low, int high, int* width, int* height) {
    if (!text) return false;
    const std::vector<std::string> words = ListWords(text, 'x');
    return words.size() == 2 && ParseInt(words[0].c_str(), low, high, width) &&
           ParseInt(words[1].c_str(), low, high, height);
}

}  // namespace kite_tools
