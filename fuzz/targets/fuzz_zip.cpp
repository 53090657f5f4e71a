// Zip archives through both readers over minizip: `ZipFile` (the entries
// under a filter, read by their recorded position) and the file utilities'
// single-entry read. The input's choices (see SplitChoices) are a mode byte
// and the filter. Mode even: the payload is the archive. Mode odd: the
// payload is lines "name=data", written as an archive by minizip's writer
// (stored or deflated by the mode's second bit), so the fuzzer also reaches
// names and contents through a well-formed archive. Seeds: archives written
// here by minizip, and the reproducers of faults found. Properties: a name
// under the filter is found; both readers hand out the same bytes for an
// entry of a unique name; a written entry reads back equal (the last of a
// name wins).
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "fuzz/fuzz_target.h"
#include "kite/platform/CCFileUtils.h"
#include "kite/support/zip_support/ZipUtils.h"

using kite::CCFileUtils;
using kite::ZipFile;

namespace {

// Names as long as this are cut by the readers' name buffers.
const size_t kLongName = 250;

struct Entry {
    std::string name;
    std::string data;
    bool stored = false;
    // The size the directory claims, when it is not the data's own.
    long claimed = -1;
};

// Writes the entries with minizip; false when the writer refused one.
bool WriteArchive(const std::string& path, const std::vector<Entry>& entries) {
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr) return false;
    bool ok = true;
    for (const Entry& e : entries) {
        zip_fileinfo info{};
        const auto* bytes = reinterpret_cast<const Bytef*>(e.data.data());
        const auto length = static_cast<unsigned>(e.data.size());
        if (e.claimed >= 0) {
            // Raw: stored bytes under a directory size of our choosing.
            ok = ok && zipOpenNewFileInZip2(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 1) == ZIP_OK;
            ok = ok && zipWriteInFileInZip(zip, bytes, length) == ZIP_OK;
            ok = ok && zipCloseFileInZipRaw(zip, static_cast<uLong>(e.claimed), crc32(0, bytes, length)) == ZIP_OK;
            continue;
        }
        ok = ok && zipOpenNewFileInZip(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                       e.stored ? 0 : Z_DEFLATED, Z_DEFAULT_COMPRESSION) == ZIP_OK;
        ok = ok && (length == 0 || zipWriteInFileInZip(zip, bytes, length) == ZIP_OK);
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Archive(const std::vector<Entry>& entries) {
    const std::string path = kite::fuzz::ScratchRoot() + "/seed.zip";
    WriteArchive(path, entries);
    return ReadWhole(path);
}

// The entry names of the archive in directory order, as a caller that knows
// them would ask; at most `most`.
std::vector<std::string> Names(const std::string& path, size_t most) {
    std::vector<std::string> names;
    unzFile zip = unzOpen(path.c_str());
    if (zip == nullptr) return names;
    char name[512];
    unz_file_info info;
    for (int err = unzGoToFirstFile(zip); err == UNZ_OK && names.size() < most; err = unzGoToNextFile(zip)) {
        if (unzGetCurrentFileInfo(zip, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0) != UNZ_OK) continue;
        name[sizeof name - 1] = '\0';
        names.emplace_back(name);
    }
    unzClose(zip);
    return names;
}

std::string Bytes(unsigned char* data, unsigned long size) {
    std::string out(reinterpret_cast<const char*>(data), size);
    delete[] data;
    return out;
}

void ReadArchive(const std::string& path, const std::string& filter) {
    ZipFile zip(path, filter);
    const std::vector<std::string> names = Names(path, 64);
    std::map<std::string, int> count;
    for (const std::string& n : names) ++count[n];
    for (const std::string& name : names) {
        const bool listed = name.size() < kLongName && name.compare(0, filter.size(), filter) == 0;
        if (listed) KITE_FUZZ_CHECK(zip.fileExists(name));
        unsigned long size = 1, other = 1;
        unsigned char* data = zip.getFileData(name, &size);
        KITE_FUZZ_CHECK(data != nullptr || size == 0);
        unsigned char* again = CCFileUtils::sharedFileUtils()->getFileDataFromZip(path.c_str(), name.c_str(), &other);
        if (data == nullptr || again == nullptr || count[name] > 1 || names.size() == 64 || name.size() >= kLongName) {
            delete[] data;
            delete[] again;
            continue;
        }
        KITE_FUZZ_CHECK(Bytes(data, size) == Bytes(again, other));
    }
}

void WriteAndRead(const std::string& lines, bool stored, const std::string& filter) {
    std::vector<Entry> entries;
    std::map<std::string, std::string> last;
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line) && entries.size() < 32;) {
        const size_t eq = line.find('=');
        if (eq == 0 || eq == std::string::npos || eq >= kLongName) continue;
        Entry e{line.substr(0, eq), line.substr(eq + 1), stored};
        if (e.name.find('\0') != std::string::npos) continue;
        last[e.name] = e.data;
        entries.push_back(std::move(e));
    }
    const std::string path = kite::fuzz::ScratchRoot() + "/written.zip";
    if (!WriteArchive(path, entries)) return;
    ZipFile zip(path, filter);
    for (const auto& [name, data] : last) {
        const bool listed = name.compare(0, filter.size(), filter) == 0;
        KITE_FUZZ_CHECK(zip.fileExists(name) == listed);
        if (!listed) continue;
        unsigned long size = 1;
        unsigned char* read = zip.getFileData(name, &size);
        KITE_FUZZ_CHECK(read != nullptr || data.empty());
        if (read != nullptr) KITE_FUZZ_CHECK(Bytes(read, size) == data);
    }
}

std::string Choices(uint8_t mode, const std::string& filter) { return std::string(1, static_cast<char>(mode)) + filter; }

}  // namespace

void KiteFuzzSeeds(kite::fuzz::Seeds& seeds) {
    using kite::fuzz::WithChoices;
    const std::string text = "a texture atlas description, a texture atlas description, repeated";
    seeds.Add("assets", WithChoices(Choices(0, "assets/"),
                                    Archive({{"assets/a.txt", "a"},
                                             {"assets/b/c.txt", text},
                                             {"assets/stored.txt", text, true},
                                             {"other/d.txt", "d"},
                                             {"assets/empty", ""},
                                             {"assets/a.txt", "a again"}})));
    seeds.Add("cut-entry", WithChoices(Choices(0, ""), Archive({{"cut.bin", "123456", true, 10}})));
    // Reproducer: a stored entry of six bytes whose headers claim 1 GiB; the
    // readers allocated the claimed size before reading a byte.
    seeds.Add("finding-claims-1-gib", WithChoices(Choices(0, ""), Archive({{"big.bin", "123456", true, 1L << 30}})));
    seeds.Add("lines-deflated", WithChoices(Choices(1, "ui/"), "ui/a.png=pixels\nui/b=\nother=x\nui/a.png=again\n"));
    seeds.Add("lines-stored", WithChoices(Choices(3, ""), "a=1\nb/c=22\n"));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string choices, payload;
    kite::fuzz::SplitChoices(data, size, &choices, &payload);
    kite::fuzz::FuzzInput in(reinterpret_cast<const uint8_t*>(choices.data()), choices.size());
    const uint8_t mode = in.Byte();
    const std::string filter = in.Rest().c_str();
    if ((mode & 1) == 0)
        ReadArchive(kite::fuzz::WriteScratchFile("archive.zip", payload), filter);
    else
        WriteAndRead(payload, (mode & 2) != 0, filter);
    return 0;
}
