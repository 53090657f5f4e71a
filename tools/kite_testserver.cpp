// kite_testserver: the tests' HTTP server on its own, for runs of the whole
// client against a loopback update server.
//
//   kite_testserver --tree DIR --port-file F --journal F [--lifetime S]
//
// GET answers DIR's file at the target's path (query ignored), else 404;
// POST answers 200 "ok". Each request appends one JSON line to the journal:
//   {"method":"GET","target":"/a?b=1","form":{"b":"1"}}
// where "form" holds the query of a GET, or the fields of a POST (URL-encoded
// or multipart), decoded. The port goes to the port file once the server
// listens (written whole, then renamed, so a reader never sees half of it).
// The server exits after S seconds (120 by default) or on SIGTERM/SIGINT.
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "tests/support/http_test_server.h"

namespace {

volatile sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

int Usage() {
    std::fprintf(stderr, "usage: kite_testserver --tree DIR --port-file F --journal F [--lifetime S]\n");
    return 2;
}

std::string Decode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

void ParsePairs(const std::string& text, std::map<std::string, std::string>& out) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('&', start);
        if (end == std::string::npos) end = text.size();
        const std::string pair = text.substr(start, end - start);
        const size_t eq = pair.find('=');
        if (!pair.empty()) out[Decode(pair.substr(0, eq))] = eq == std::string::npos ? "" : Decode(pair.substr(eq + 1));
        start = end + 1;
    }
}

// The fields of a multipart body: each part's name and its bytes.
void ParseMultipart(const std::string& body, const std::string& boundary, std::map<std::string, std::string>& out) {
    const std::string delimiter = "--" + boundary;
    size_t at = body.find(delimiter);
    while (at != std::string::npos) {
        const size_t headerStart = at + delimiter.size() + 2;
        const size_t headerEnd = body.find("\r\n\r\n", headerStart);
        if (headerEnd == std::string::npos) break;
        const size_t next = body.find(delimiter, headerEnd);
        if (next == std::string::npos) break;
        const std::string header = body.substr(headerStart, headerEnd - headerStart);
        const size_t name = header.find("name=\"");
        if (name != std::string::npos) {
            const size_t close = header.find('"', name + 6);
            const size_t valueEnd = next >= 2 ? next - 2 : next;  // the CRLF before the delimiter
            out[header.substr(name + 6, close - name - 6)] = body.substr(headerEnd + 4, valueEnd - headerEnd - 4);
        }
        at = next;
    }
}

std::string Json(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    std::string tree, portFile, journal;
    long lifetime = 120;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return Usage();
        const std::string value = argv[++i];
        if (arg == "--tree") {
            tree = value;
        } else if (arg == "--port-file") {
            portFile = value;
        } else if (arg == "--journal") {
            journal = value;
        } else if (arg == "--lifetime") {
            char* end = nullptr;
            lifetime = std::strtol(value.c_str(), &end, 10);
            if (*end || lifetime <= 0) return Usage();
        } else {
            return Usage();
        }
    }
    if (tree.empty() || portFile.empty() || journal.empty()) return Usage();

    std::ofstream log(journal, std::ios::app);
    if (!log) {
        std::fprintf(stderr, "kite_testserver: cannot write %s\n", journal.c_str());
        return 1;
    }
    std::mutex logMutex;
    kite::test::HttpFileTree files(tree);
    auto serveFile = files.Handler();
    kite::test::HttpTestServer server([&](const kite::test::HttpExchange& request) {
        std::map<std::string, std::string> form;
        const size_t query = request.target.find('?');
        if (request.method == "GET" && query != std::string::npos) ParsePairs(request.target.substr(query + 1), form);
        if (request.method == "POST") {
            const std::string type = request.Header("Content-Type");
            const size_t boundary = type.find("boundary=");
            if (boundary != std::string::npos)
                ParseMultipart(request.body, type.substr(boundary + 9), form);
            else
                ParsePairs(request.body, form);
        }
        {
            std::lock_guard<std::mutex> lock(logMutex);
            log << "{\"method\":" << Json(request.method) << ",\"target\":" << Json(request.target) << ",\"form\":{";
            bool first = true;
            for (const auto& field : form) {
                log << (first ? "" : ",") << Json(field.first) << ":" << Json(field.second);
                first = false;
            }
            log << "}}\n";
            log.flush();
        }
        if (request.method == "POST") return kite::test::HttpReply::Of(kite::test::HttpResponse(200, "ok"));
        return serveFile(request);
    });
    if (!server.ok()) {
        std::fprintf(stderr, "kite_testserver: cannot listen\n");
        return 1;
    }
    const std::string scratch = portFile + ".part";
    {
        std::ofstream out(scratch);
        out << server.Port() << "\n";
    }
    if (std::rename(scratch.c_str(), portFile.c_str()) != 0) {
        std::fprintf(stderr, "kite_testserver: cannot write %s\n", portFile.c_str());
        return 1;
    }
    signal(SIGTERM, OnSignal);
    signal(SIGINT, OnSignal);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(lifetime);
    while (!g_stop && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return 0;
}
