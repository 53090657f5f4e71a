// The fetch tool against a loopback server: its one-line report.
#include <gtest/gtest.h>
#include <md5.h>
#include <stdio.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/http_test_server.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace test {
namespace {

// Runs the tool through the shell with stderr folded into stdout and returns all it printed;
// status gets the exit code, or -1 when popen fails or the process did not exit normally.
std::string RunTool(const std::string& arguments, int* status) {
    std::string command = std::string(KITE_HTTPGET) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[256];
    while (pipe && fgets(buffer, sizeof buffer, pipe)) out += buffer;
    int code = pipe ? pclose(pipe) : -1;
    *status = WIFEXITED(code) ? WEXITSTATUS(code) : -1;
    return out;
}

TEST(KiteHttpGet, ReportsResultCodeLengthAndDigest) {
    std::string body(100000, '\0');
    // The char cast wraps each value into one byte, so the body is a non-repeating-looking byte
    // pattern whose digest depends on every byte and its position.
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 31 + 7);
    HttpTestServer server([&](const HttpExchange& r) {
        // Only /files/a.bin gets the body; any other target gets a 404 with an empty body.
        return HttpReply::Of(r.target == "/files/a.bin" ? HttpResponse(200, body) : HttpResponse(404, ""));
    });
    char expected[MD5_DIGEST_STRING_LENGTH];
    // MD5Data writes the digest as a hex string, the form the tool's report uses.
    MD5Data(reinterpret_cast<const unsigned char*>(body.data()), body.size(), expected);

    int status = -1;
    EXPECT_EQ(RunTool(server.Url("/files/a.bin") + " --timeout-ms 10000", &status),
              "result=0 code=200 len=100000 md5=" + std::string(expected) + "\n");
    EXPECT_EQ(status, 0);
    // A 404 still gets a full report: result -8, zero length and the digest of zero bytes, with
    // exit status 1.
    EXPECT_EQ(RunTool(server.Url("/files/none.bin"), &status),
              "result=-8 code=404 len=0 md5=d41d8cd98f00b204e9800998ecf8427e\n");
    EXPECT_EQ(status, 1);
    // With no arguments only the exit status 2 is checked, not the text.
    RunTool("", &status);
    EXPECT_EQ(status, 2);
}

// With -o the body streams into the file as it arrives, chunked here, and
// the report is the same.
TEST(KiteHttpGet, WritesTheBodyToAFile) {
    std::string body(300000, '\0');
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 13 + 1);
    HttpTestServer server([&](const HttpExchange&) {
        // The 300000 bytes arrive as chunks of 100000 and 200000.
        return HttpReply::Of(HttpResponse(200, ChunkedBody({body.substr(0, 100000), body.substr(100000)}),
                                          {"Transfer-Encoding: chunked"}, false));
    });
    char expected[MD5_DIGEST_STRING_LENGTH];
    MD5Data(reinterpret_cast<const unsigned char*>(body.data()), body.size(), expected);
    ScratchDir dir;
    const std::string file = dir.path() + "/a.bin";

    int status = -1;
    EXPECT_EQ(RunTool(server.Url("/a.bin") + " -o " + file, &status),
              "result=0 code=200 len=300000 md5=" + std::string(expected) + "\n");
    EXPECT_EQ(status, 0);
    std::ifstream in(file, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // On mismatch only the size is printed, not the binary contents.
    EXPECT_TRUE(written == body) << "the file holds " << written.size() << " bytes";
}

}  // namespace
}  // namespace test
}  // namespace kite
