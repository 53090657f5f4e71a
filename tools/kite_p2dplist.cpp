// kite_p2dplist OUT.plist KEY=VALUE... [--embed IMAGE (--gzip|--zlib)]
//               [--raw-data TEXT]
//
// Writes a particle property list (an XML plist of one dictionary), so the
// particle tests' fixtures come from a readable command line:
//
//   KEY=VALUE   an integer value becomes <integer>, any other number <real>,
//               the rest <string>; keys keep their order on the line
//   --embed     "textureImageData": the image file's bytes compressed as
//               gzip or zlib, then Base64 in lines of 64 characters
//   --raw-data  "textureImageData" given as it is (broken data for tests)
//
// Text is escaped for XML. Exit status 2 with a line and the usage on stderr
// for arguments it cannot follow (nothing is written then), 1 when a file
// cannot be read or written.
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tools/tool_input.h"
#include "tools/tool_usage.h"

namespace {

const char kUsage[] =
    "usage: kite_p2dplist OUT.plist KEY=VALUE... [--embed IMAGE (--gzip|--zlib)] [--raw-data TEXT]\n";

int Usage(const std::string& why) { return kite_tools::UsageError("kite_p2dplist", why, kUsage); }

bool IsInteger(const std::string& v) {
    if (v.empty()) return false;
    size_t i = (v[0] == '-' || v[0] == '+') ? 1 : 0;
    if (i == v.size()) return false;
    for (; i < v.size(); ++i)
        if (v[i] < '0' || v[i] > '9') return false;
    return true;
}

bool IsNumber(const std::string& v) {
    if (v.empty()) return false;
    char* end = nullptr;
    errno = 0;
    std::strtod(v.c_str(), &end);
    return end && *end == '\0' && errno == 0 && v.find_first_of("xXnN") == std::string::npos;
}

std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
    return out;
}

// gzip (window bits 15 + 16) or zlib (15) at the best compression.
bool Compress(const std::string& in, bool gzip, std::string* out) {
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, gzip ? 15 + 16 : 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    out->resize(deflateBound(&stream, static_cast<uLong>(in.size())) + 32);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    stream.avail_in = static_cast<uInt>(in.size());
    stream.next_out = reinterpret_cast<Bytef*>(&(*out)[0]);
    stream.avail_out = static_cast<uInt>(out->size());
    const int err = deflate(&stream, Z_FINISH);
    out->resize(stream.total_out);
    deflateEnd(&stream);
    return err == Z_STREAM_END;
}

std::string Base64(const std::string& in) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        const unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 | (unsigned char)in[i + 2];
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (i + 1 == in.size()) {
        const unsigned v = (unsigned char)in[i] << 16;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == in.size()) {
        const unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    // Lines of 64, as property-list editors write them; the reader skips
    // the breaks.
    std::string lines;
    for (size_t at = 0; at < out.size(); at += 64) lines += out.substr(at, 64) + "\n";
    return lines;
}

}  // namespace

int main(int argc, char** argv) {
    kite_tools::ReadCommandLine(&argc, &argv);
    if (kite_tools::AsksForHelp(argc, argv)) return kite_tools::AnswerHelp(kUsage);
    if (argc < 2 || !argv[1][0]) return Usage("wants OUT.plist");
    if (kite_tools::LooksLikeOption(argv[1])) return Usage(std::string("OUT.plist first, not ") + argv[1]);
    const std::string outPath = argv[1];
    std::vector<std::pair<std::string, std::string>> entries;
    std::string embed, raw;
    bool haveRaw = false;
    int compression = 0;  // 1 gzip, 2 zlib
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!kite_tools::LooksLikeOption(argv[i])) {
            const size_t eq = arg.find('=');
            if (eq == std::string::npos || eq == 0) return Usage("'" + arg + "' is not KEY=VALUE");
            entries.emplace_back(arg.substr(0, eq), arg.substr(eq + 1));
        } else if (arg == "--embed") {
            const char* image = kite_tools::OptionValue(argc, argv, &i);
            if (!image) return Usage("--embed needs an IMAGE");
            embed = image;
        } else if (arg == "--gzip" || arg == "--zlib") {
            if (compression) return Usage("give one of --gzip and --zlib");
            compression = arg == "--gzip" ? 1 : 2;
        } else if (arg == "--raw-data") {
            // Any text, a leading '-' too: it is the broken data a test wants.
            const char* text = kite_tools::OptionText(argc, argv, &i);
            if (!text) return Usage("--raw-data needs a TEXT");
            raw = text;
            haveRaw = true;
        } else {
            return Usage(kite_tools::Unexpected(argv[i]));
        }
    }
    if (!embed.empty() && !compression) return Usage("--embed needs --gzip or --zlib");
    if (embed.empty() && compression) return Usage("--gzip and --zlib go with --embed");
    if (!embed.empty() && haveRaw) return Usage("give one of --embed and --raw-data");

    if (!embed.empty()) {
        std::string bytes, why;
        if (!kite_tools::ReadInput(embed, &bytes, &why)) return kite_tools::Failed("kite_p2dplist", why);
        std::string packed;
        if (!Compress(bytes, compression == 1, &packed)) {
            std::fprintf(stderr, "kite_p2dplist: cannot compress %s\n", embed.c_str());
            return 1;
        }
        entries.emplace_back("textureImageData", Base64(packed));
    } else if (haveRaw) {
        entries.emplace_back("textureImageData", raw);
    }

    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n";
    for (const auto& entry : entries) {
        xml += "\t<key>" + Escape(entry.first) + "</key>\n";
        const std::string& v = entry.second;
        const bool data = entry.first == "textureImageData";
        if (!data && IsInteger(v))
            xml += "\t<integer>" + v + "</integer>\n";
        else if (!data && IsNumber(v))
            xml += "\t<real>" + v + "</real>\n";
        else
            xml += "\t<string>" + Escape(v) + "</string>\n";
    }
    xml += "</dict>\n</plist>\n";

    FILE* f = std::fopen(outPath.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "kite_p2dplist: cannot write %s\n", outPath.c_str());
        return 1;
    }
    const bool written = std::fwrite(xml.data(), 1, xml.size(), f) == xml.size();
    if (std::fclose(f) != 0 || !written) {
        std::fprintf(stderr, "kite_p2dplist: cannot write %s\n", outPath.c_str());
        return 1;
    }
    return 0;
}
