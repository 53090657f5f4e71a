// Language files for the language table's tests: the reviewed fixture, and
// zlib and gzip copies of any text made with zlib here.
#pragma once

#include <zlib.h>

#include <fstream>
#include <iterator>
#include <string>

namespace kite {
namespace test {

inline std::string LanguageFixturePath() { return KITE_TEST_SOURCE_DIR "/extensions/GUI/data/lang_fixture.xml"; }

inline std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The text deflated into a zlib stream, or a gzip one; empty on failure.
inline std::string Compressed(const std::string& text, bool gzip) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, gzip ? 15 + 16 : 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::string();
    std::string out(deflateBound(&stream, static_cast<uLong>(text.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    const int err = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return err == Z_STREAM_END ? out : std::string();
}

}  // namespace test
}  // namespace kite
