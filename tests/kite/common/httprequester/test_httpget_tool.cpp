// The fetch tool against a loopback server: its one-line report.
#include <gtest/gtest.h>
#include <md5.h>
#include <stdio.h>

#include <string>

#include "tests/support/http_test_server.h"

namespace kite {
namespace test {
namespace {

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
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 31 + 7);
    HttpTestServer server([&](const HttpExchange& r) {
        return HttpReply::Of(r.target == "/files/a.bin" ? HttpResponse(200, body) : HttpResponse(404, ""));
    });
    char expected[MD5_DIGEST_STRING_LENGTH];
    MD5Data(reinterpret_cast<const unsigned char*>(body.data()), body.size(), expected);

    int status = -1;
    EXPECT_EQ(RunTool(server.Url("/files/a.bin") + " --timeout-ms 10000", &status),
              "result=0 code=200 len=100000 md5=" + std::string(expected) + "\n");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(RunTool(server.Url("/files/none.bin"), &status),
              "result=-8 code=404 len=0 md5=d41d8cd98f00b204e9800998ecf8427e\n");
    EXPECT_EQ(status, 1);
    RunTool("", &status);
    EXPECT_EQ(status, 2);
}

}  // namespace
}  // namespace test
}  // namespace kite
