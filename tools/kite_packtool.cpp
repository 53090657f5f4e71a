// kite_packtool: writes and prints the update server's version lists (.wvf)
// and stores files into versioned packs, for the tests' fixtures and for
// looking into a game folder by hand.
//
//   kite_packtool wvf-write OUT [options] PATH=VERSION...
//       A list with one entry per argument, in the order given: the path is
//       normalised and hashed as the engine does; the names follow unless
//       --no-names. Options that make broken lists on purpose:
//         --magic TEXT   the first four bytes (zero-padded), "WVF" by default
//         --count N      the header's count instead of the number of entries
//         --cut N        keep only the first N bytes of the file
//   kite_packtool wvf-dump FILE
//       "valid=V names=N count=C", then per entry its three hashes (eight
//       lower-case hex digits), version and path, space-separated. Exit 1
//       for an invalid list (why on stderr), or for a FILE that cannot be
//       read (nothing printed).
//   kite_packtool pack-write raw|sqlite ROOT NAME PATH=VERSION:SOURCE...
//       Stores the bytes of the file SOURCE as PATH at VERSION into the pack
//       NAME of the game folder ROOT, through the pack's own write, so the
//       index and bodies land where the engine keeps them.
//   kite_packtool deflate IN OUT
//       Writes IN compressed as the game's ".xml" and ".layout" files are
//       shipped (a zlib stream at level 1).
//   kite_packtool pak-write OUT [--prefix P] DIR
//       A script package of every file below DIR, stored as "P/<path below
//       DIR>" in name order; folders above OUT are made.
//   kite_packtool pak-list FILE
//       "count=N", then "offset packed size name" per record in index order.
//       Exit 1 for a package the reader refuses.
//   kite_packtool pak-cat FILE NAME
//       The plain bytes of the entry named exactly NAME.
//   kite_packtool cookie-dump FILE
//       The Lua source a cookie file holds.
//   kite_packtool cookie-write FILE SOURCE
//       A cookie file holding the Lua source in the file SOURCE as it is (for
//       fixtures in any text, older ones included).
//   kite_packtool difflist-write OUT [--format 1|2] [--tag FOURCC] [--second N] ORDER:PATH=SOURCE...
//       The update server's difference list: one entry per argument, in the
//       order given, with the size and upper-case MD5 of the file SOURCE,
//       sealed with the engine's cipher and deflate. Format 2 (the default)
//       writes the MD5 texts; the tag is four characters in file order
//       ("AATV" by default); the second header field is 0 unless given.
//   kite_packtool difflist-dump FILE [--format 1|2]
//       "tag=T second=N count=C", then "order size md5 name" per entry (md5
//       "-" in format 1). Exit 1 for a list the reader refuses.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "enginesrc/common/md5/md5cpp.h"
#include "kite/common/DataDeflate.h"
#include "kite/resource/CCResService.h"
#include "kite/resource/basefilepack.h"
#include "kite/resource/pathtool.h"
#include "kite/resource/remoteversionreader.h"
#include "tools/pakfile/pakfile.h"
#include "tools/tool_input.h"
#include "tools/tool_usage.h"

namespace {

using kite::RemoteVersionReader;

const char kUsage[] =
    "usage: kite_packtool wvf-write OUT [--no-names] [--magic TEXT] [--count N] [--cut N] PATH=VERSION...\n"
    "       kite_packtool wvf-dump FILE\n"
    "       kite_packtool pack-write raw|sqlite ROOT NAME PATH=VERSION:SOURCE...\n"
    "       kite_packtool deflate IN OUT\n"
    "       kite_packtool pak-write OUT [--prefix P] DIR\n"
    "       kite_packtool pak-list FILE\n"
    "       kite_packtool pak-cat FILE NAME\n"
    "       kite_packtool cookie-dump FILE\n"
    "       kite_packtool cookie-write FILE SOURCE\n"
    "       kite_packtool difflist-write OUT [--format 1|2] [--tag FOURCC] [--second N] ORDER:PATH=SOURCE...\n"
    "       kite_packtool difflist-dump FILE [--format 1|2]\n";

int Usage(const std::string& why) { return kite_tools::UsageError("kite_packtool", why, kUsage); }

// 0 when the words of a command that takes no option are `count` and
// none reads as an option; else the usage error's status.
int PlainWords(int argc, char** argv, int count, const std::string& wants) {
    for (int i = 0; i < argc; ++i)
        if (kite_tools::LooksLikeOption(argv[i])) return Usage(kite_tools::Unexpected(argv[i]));
    return argc == count ? 0 : Usage(wants);
}

void PutLE32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// "PATH=REST" split at the last "=".
bool SplitAssignment(const char* arg, std::string& path, std::string& rest) {
    const std::string text(arg);
    const size_t eq = text.rfind('=');
    if (eq == std::string::npos || eq == 0) return false;
    path = text.substr(0, eq);
    rest = text.substr(eq + 1);
    return true;
}

int WvfWrite(int argc, char** argv) {
    if (argc < 1 || kite_tools::LooksLikeOption(argv[0])) return Usage("wvf-write wants OUT first");
    const std::string out = argv[0];
    bool names = true;
    std::string magic("WVF", 3);
    long count = -1;
    long cut = -1;
    std::vector<std::pair<std::string, int32_t>> entries;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!kite_tools::LooksLikeOption(argv[i])) {
            std::string path, version;
            long v = 0;
            if (!SplitAssignment(argv[i], path, version) ||
                !kite_tools::ParseInt(version.c_str(), static_cast<long>(INT32_MIN), static_cast<long>(INT32_MAX), &v))
                return Usage("bad entry '" + arg + "' (PATH=VERSION)");
            path = kite::PathTool::NormalizePath(path);
            if (path.size() >= RemoteVersionReader::kNameSize) return Usage("path too long: " + path);
            entries.emplace_back(path, static_cast<int32_t>(v));
        } else if (arg == "--no-names") {
            names = false;
        } else if (arg == "--magic") {
            // Any text of up to four bytes: broken lists want odd ones.
            const char* text = kite_tools::OptionText(argc, argv, &i);
            if (!text || std::strlen(text) > 4) return Usage("--magic wants a TEXT of up to 4 bytes");
            magic = text;
        } else if (arg == "--count") {
            const char* value = kite_tools::OptionValue(argc, argv, &i);
            if (!kite_tools::ParseInt(value, 0L, static_cast<long>(UINT32_MAX), &count))
                return Usage("--count wants a count from 0 to 4294967295");
        } else if (arg == "--cut") {
            const char* value = kite_tools::OptionValue(argc, argv, &i);
            if (!kite_tools::ParseInt(value, 0L, static_cast<long>(INT32_MAX), &cut))
                return Usage("--cut wants a byte count from 0 to 2147483647");
        } else {
            return Usage(kite_tools::Unexpected(argv[i]));
        }
    }

    std::string bytes = magic;
    bytes.resize(RemoteVersionReader::kHeaderSize - 8, '\0');
    PutLE32(bytes, count >= 0 ? static_cast<uint32_t>(count) : static_cast<uint32_t>(entries.size()));
    PutLE32(bytes, names ? 1 : 0);
    for (const auto& entry : entries) {
        const kite::PathHashInfo hash = kite::PathTool::GetPathHashInfo(entry.first);
        PutLE32(bytes, hash.hash0);
        PutLE32(bytes, hash.hash1);
        PutLE32(bytes, hash.hash2);
        PutLE32(bytes, static_cast<uint32_t>(entry.second));
    }
    if (names) {
        for (const auto& entry : entries) {
            std::string slot = entry.first;
            slot.resize(RemoteVersionReader::kNameSize, '\0');
            bytes += slot;
        }
    }
    if (cut >= 0 && static_cast<size_t>(cut) < bytes.size()) bytes.resize(static_cast<size_t>(cut));

    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file.good()) {
        std::fprintf(stderr, "kite_packtool: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}

int WvfDump(int argc, char** argv) {
    if (const int refused = PlainWords(argc, argv, 1, "wvf-dump wants one FILE")) return refused;
    // The reader takes a file it cannot open for an invalid list: that is
    // said apart, with nothing printed.
    std::string why;
    if (!kite_tools::IsFile(argv[0], &why)) return kite_tools::Failed("kite_packtool", why);
    const RemoteVersionReader reader(argv[0]);
    std::vector<kite::RealPathInfo> entries;
    reader.GetAllFileInfo(entries);
    std::printf("valid=%d names=%d count=%zu\n", reader.IsDataValid() ? 1 : 0,
                reader.IsContainFileName() ? 1 : 0, entries.size());
    for (const kite::RealPathInfo& e : entries)
        std::printf("%08x %08x %08x %" PRId32 " %s\n", e.hash.hash0, e.hash.hash1, e.hash.hash2, e.version,
                    e.path);
    if (reader.IsDataValid()) return 0;
    std::fflush(stdout);
    return kite_tools::Failed("kite_packtool", std::string(argv[0]) + " is not a version list the reader takes");
}

// One PATH=VERSION:SOURCE argument of pack-write.
struct PackEntry {
    std::string path;
    long version;
    std::string source;
    std::string body;  // the bytes of SOURCE
};

int PackWrite(int argc, char** argv) {
    for (int i = 0; i < argc; ++i)
        if (kite_tools::LooksLikeOption(argv[i])) return Usage(kite_tools::Unexpected(argv[i]));
    if (argc < 3) return Usage("pack-write wants raw|sqlite, ROOT and NAME");
    const std::string kind = argv[0];
    if (kind != "raw" && kind != "sqlite") return Usage("pack-write makes a raw or an sqlite pack, not " + kind);

    // Every entry is read before the pack is opened, which makes its files:
    // a source that cannot be read leaves no pack behind.
    std::vector<PackEntry> entries;
    for (int i = 3; i < argc; ++i) {
        // PATH=VERSION:SOURCE, split at the first "=" and the ":" after it.
        const std::string arg = argv[i];
        const size_t eq = arg.find('=');
        const size_t colon = eq == std::string::npos ? std::string::npos : arg.find(':', eq);
        PackEntry entry;
        if (eq == 0 || colon == std::string::npos || colon + 1 == arg.size() ||
            !kite_tools::ParseInt(arg.substr(eq + 1, colon - eq - 1).c_str(), static_cast<long>(INT32_MIN),
                                  static_cast<long>(INT32_MAX), &entry.version))
            return Usage("bad entry '" + arg + "' (PATH=VERSION:SOURCE)");
        entry.path = arg.substr(0, eq);
        entry.source = arg.substr(colon + 1);
        entries.push_back(entry);
    }
    for (PackEntry& entry : entries) {
        std::string why;
        if (!kite_tools::ReadInput(entry.source, &entry.body, &why)) return kite_tools::Failed("kite_packtool", why);
    }

    kite::ResService service(1);
    service.SetGameRootPath(argv[1]);
    const std::string name = argv[2];
    if (kind == "raw")
        service.AddRawFilePack("/", name);
    else
        service.AddSqliteFilePack("/", name);

    int failures = 0;
    for (const PackEntry& entry : entries) {
        const std::string& body = entry.body;
        const kite::RealPathInfo info = kite::ResService::GetRealPathInfo(entry.path);
        kite::BaseFilePack* pack = service.FindExpectFilePack(info);
        if (!pack || !pack->WriteFile(info, reinterpret_cast<const unsigned char*>(body.data()),
                                      static_cast<int>(body.size()), static_cast<int>(entry.version), "")) {
            std::fprintf(stderr, "kite_packtool: %s not stored\n", info.path);
            ++failures;
        }
    }
    return failures ? 1 : 0;
}

int Deflate(int argc, char** argv) {
    if (const int refused = PlainWords(argc, argv, 2, "deflate wants IN and OUT")) return refused;
    std::string plain, why;
    if (!kite_tools::ReadInput(argv[0], &plain, &why)) return kite_tools::Failed("kite_packtool", why);
    // zlib's worst case for stored blocks, with room for its header.
    std::string packed(plain.size() + plain.size() / 1000 + 64, '\0');
    const int length = kite::DataDeflate::Deflate(&packed[0], static_cast<unsigned int>(packed.size()),
                                                  plain.data(), static_cast<unsigned int>(plain.size()));
    if (length < 0) {
        std::fprintf(stderr, "kite_packtool: cannot compress %s\n", argv[0]);
        return 1;
    }
    packed.resize(static_cast<size_t>(length));
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(packed.data(), static_cast<std::streamsize>(packed.size()));
    if (!out.good()) {
        std::fprintf(stderr, "kite_packtool: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

namespace pak = kite::pakfile;

int Fail(const std::string& what) {
    std::fprintf(stderr, "kite_packtool: %s\n", what.c_str());
    return 1;
}

bool ReadPackage(const char* path, pak::Package& package, std::string& error) {
    std::string bytes;
    if (!kite_tools::ReadInput(path, &bytes, &error)) return false;
    return pak::Parse(bytes, package, error);
}

int PakWrite(int argc, char** argv) {
    std::string prefix;
    std::vector<std::string> rest;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!kite_tools::LooksLikeOption(argv[i])) {
            rest.push_back(arg);
        } else if (arg == "--prefix") {
            const char* value = kite_tools::OptionValue(argc, argv, &i);
            if (!value) return Usage("--prefix needs a P");
            prefix = value;
        } else {
            return Usage(kite_tools::Unexpected(argv[i]));
        }
    }
    if (rest.size() != 2) return Usage("pak-write wants OUT and DIR");
    pak::FileList files;
    std::string error;
    if (!pak::CollectFiles(rest[1], prefix, files, error)) return Fail(error);
    if (!pak::WriteFile(rest[0], pak::Serialise(pak::Build(files)))) return Fail("cannot write " + rest[0]);
    return 0;
}

int PakList(int argc, char** argv) {
    if (const int refused = PlainWords(argc, argv, 1, "pak-list wants one FILE")) return refused;
    pak::Package package;
    std::string error;
    if (!ReadPackage(argv[0], package, error)) return Fail(error);
    std::printf("count=%zu\n", package.records.size());
    for (const pak::Record& r : package.records)
        std::printf("%" PRIu32 " %" PRIu32 " %" PRIu32 " %s\n", r.offset, r.packedSize, r.size, r.name.c_str());
    return 0;
}

int PakCat(int argc, char** argv) {
    if (const int refused = PlainWords(argc, argv, 2, "pak-cat wants FILE and NAME")) return refused;
    pak::Package package;
    std::string error;
    if (!ReadPackage(argv[0], package, error)) return Fail(error);
    for (const pak::Record& r : package.records) {
        if (r.name != argv[1]) continue;
        std::string plain;
        if (!pak::ReadEntry(package, r, plain, error)) return Fail(r.name + ": " + error);
        std::fwrite(plain.data(), 1, plain.size(), stdout);
        return 0;
    }
    return Fail(std::string("no entry ") + argv[1]);
}

int CookieDump(int argc, char** argv) {
    if (const int refused = PlainWords(argc, argv, 1, "cookie-dump wants one FILE")) return refused;
    std::string bytes, source, error;
    if (!kite_tools::ReadInput(argv[0], &bytes, &error)) return Fail(error);
    if (!pak::CookieSource(bytes, source, error)) return Fail(error);
    std::fwrite(source.data(), 1, source.size(), stdout);
    return 0;
}

int CookieWrite(int argc, char** argv) {
    if (const int refused = PlainWords(argc, argv, 2, "cookie-write wants FILE and SOURCE")) return refused;
    std::string source, why;
    if (!kite_tools::ReadInput(argv[1], &source, &why)) return Fail(why);
    if (!pak::WriteFile(argv[0], pak::CookieFile(source))) return Fail(std::string("cannot write ") + argv[0]);
    return 0;
}

// "--format 1|2" at argv[*i], with *i moved onto its value.
bool ReadFormat(int argc, char** argv, int* i, int* format) {
    return kite_tools::ParseInt(kite_tools::OptionValue(argc, argv, i), 1, 2, format);
}

int DiffListWrite(int argc, char** argv) {
    if (argc < 1 || kite_tools::LooksLikeOption(argv[0])) return Usage("difflist-write wants OUT first");
    kite::pakfile::DiffList list;
    // ORDER:PATH=SOURCE arguments, read once the whole line is known good.
    std::vector<std::string> sources;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!kite_tools::LooksLikeOption(argv[i])) {
            const size_t colon = arg.find(':');
            const size_t eq = colon == std::string::npos ? std::string::npos : arg.find('=', colon);
            long order = 0;
            if (eq == std::string::npos || eq == colon + 1 ||
                !kite_tools::ParseInt(arg.substr(0, colon).c_str(), static_cast<long>(INT32_MIN),
                                      static_cast<long>(INT32_MAX), &order))
                return Usage("bad entry '" + arg + "' (ORDER:PATH=SOURCE)");
            kite::pakfile::DiffEntry entry;
            entry.name = arg.substr(colon + 1, eq - colon - 1);
            entry.order = static_cast<int32_t>(order);
            list.entries.push_back(std::move(entry));
            sources.push_back(arg.substr(eq + 1));
        } else if (arg == "--format") {
            if (!ReadFormat(argc, argv, &i, &list.format)) return Usage("--format wants 1 or 2");
        } else if (arg == "--tag") {
            const char* text = kite_tools::OptionText(argc, argv, &i);
            if (!text || std::strlen(text) != 4) return Usage("--tag wants a FOURCC of 4 bytes");
            const std::string tag = text;
            list.fourcc = 0;
            for (int b = 3; b >= 0; --b) list.fourcc = list.fourcc << 8 | static_cast<unsigned char>(tag[b]);
        } else if (arg == "--second") {
            long second = 0;
            if (!kite_tools::ParseInt(kite_tools::OptionValue(argc, argv, &i), 0L, static_cast<long>(UINT32_MAX),
                                      &second))
                return Usage("--second wants a number from 0 to 4294967295");
            list.second = static_cast<uint32_t>(second);
        } else {
            return Usage(kite_tools::Unexpected(argv[i]));
        }
    }
    for (size_t k = 0; k < sources.size(); ++k) {
        kite::pakfile::DiffEntry& entry = list.entries[k];
        std::string bytes, why;
        if (!kite_tools::ReadInput(sources[k], &bytes, &why)) return Fail(why);
        if (bytes.size() > UINT32_MAX) return Fail(sources[k] + " is larger than a list's 32-bit sizes");
        entry.size = static_cast<uint32_t>(bytes.size());
        unsigned char digest[16];
        MD5_buffer(digest, bytes.data(), static_cast<unsigned int>(bytes.size()));
        MD52String(digest, entry.md5);
    }
    if (!kite::pakfile::WriteFile(argv[0], kite::pakfile::DiffListFile(list)))
        return Fail(std::string("cannot write ") + argv[0]);
    return 0;
}

int DiffListDump(int argc, char** argv) {
    int format = 2;
    const char* file = nullptr;
    for (int i = 0; i < argc; ++i) {
        if (!kite_tools::LooksLikeOption(argv[i])) {
            if (file) return Usage("difflist-dump wants one FILE");
            file = argv[i];
        } else if (!std::strcmp(argv[i], "--format")) {
            if (!ReadFormat(argc, argv, &i, &format)) return Usage("--format wants 1 or 2");
        } else {
            return Usage(kite_tools::Unexpected(argv[i]));
        }
    }
    if (!file) return Usage("difflist-dump wants one FILE");
    std::string bytes, error;
    if (!kite_tools::ReadInput(file, &bytes, &error)) return Fail(error);
    kite::pakfile::DiffList list;
    if (!kite::pakfile::ParseDiffList(bytes, format, list, error)) return Fail(error);
    std::string tag;
    for (int b = 0; b < 4; ++b) {
        const char c = static_cast<char>(list.fourcc >> (8 * b));
        tag += c >= 0x20 && c < 0x7f ? c : '.';
    }
    std::printf("tag=%s second=%u count=%zu\n", tag.c_str(), list.second, list.entries.size());
    for (const kite::pakfile::DiffEntry& e : list.entries)
        std::printf("%d %u %s %s\n", e.order, e.size, format == 2 ? e.md5.c_str() : "-", e.name.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    kite_tools::ReadCommandLine(&argc, &argv);
    if (kite_tools::AsksForHelp(argc, argv)) return kite_tools::AnswerHelp(kUsage);
    if (argc < 2) return Usage("wants a command");
    const std::string command = argv[1];
    if (command == "wvf-write") return WvfWrite(argc - 2, argv + 2);
    if (command == "wvf-dump") return WvfDump(argc - 2, argv + 2);
    if (command == "pack-write") return PackWrite(argc - 2, argv + 2);
    if (command == "deflate") return Deflate(argc - 2, argv + 2);
    if (command == "pak-write") return PakWrite(argc - 2, argv + 2);
    if (command == "pak-list") return PakList(argc - 2, argv + 2);
    if (command == "pak-cat") return PakCat(argc - 2, argv + 2);
    if (command == "cookie-dump") return CookieDump(argc - 2, argv + 2);
    if (command == "cookie-write") return CookieWrite(argc - 2, argv + 2);
    if (command == "difflist-write") return DiffListWrite(argc - 2, argv + 2);
    if (command == "difflist-dump") return DiffListDump(argc - 2, argv + 2);
    return Usage(kite_tools::LooksLikeOption(argv[1]) ? kite_tools::Unexpected(argv[1]) : "unknown command " + command);
}
