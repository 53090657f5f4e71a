// kite_testserver: the tests' HTTP server on its own, for runs of the whole
// client against a loopback update server.
//
//   kite_testserver --tree DIR --port-file F --journal F [--lifetime S] [--rules FILE]
//
// GET answers DIR's file named exactly "<path>?<query>" when there is one
// (an answer to that query only), else the file at the target's path, else
// 404; POST answers 200 "ok". In the answers of ".php" paths "@PORT@" becomes
// the server's port, so a configuration reply can name the server itself.
// The rules file spoils answers, a line per path (read again whenever the
// file changes, so a test mends the server by rewriting it; '#' comments):
//   PATH status N         every answer has status N
//   PATH fail N           the next N answers have status 503, then the file
//   PATH cut N [TIMES]    the body stops after N bytes (TIMES answers, else all)
//   PATH stall [MS]       the answer waits MS (30000) before its body
// Each request appends one JSON line to the journal:
//   {"method":"GET","target":"/a?b=1","form":{"b":"1"}}
// where "form" holds the query of a GET, or the fields of a POST (URL-encoded
// or multipart), decoded. The port goes to the port file once the server
// listens (written whole, then renamed, so a reader never sees half of it).
// The server exits after S seconds (120 by default) or on SIGTERM/SIGINT.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <mutex>
#include <string>
#include <thread>

#include "tests/support/http_test_server.h"

namespace {

volatile sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

int Usage() {
    std::fprintf(stderr,
                 "usage: kite_testserver --tree DIR --port-file F --journal F [--lifetime S] [--rules FILE]\n");
    return 2;
}

bool ReadAll(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool IsRegularFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The rules file as the file tree's faults; reloaded when its size or time
// changes. A bad line is reported and skipped.
class Rules {
public:
    Rules(std::string path, kite::test::HttpFileTree& tree) : m_path(std::move(path)), m_tree(tree) {}

    void Refresh() {
        if (m_path.empty()) return;
        std::lock_guard<std::mutex> lock(m_mutex);
        struct stat st;
        const bool present = stat(m_path.c_str(), &st) == 0;
        const std::string stamp = present ? std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) +
                                                "." + std::to_string(st.st_mtim.tv_nsec)
                                          : "";
        if (stamp == m_stamp) return;
        m_stamp = stamp;
        m_tree.ClearFaults();
        std::string text;
        if (!present || !ReadAll(m_path, text)) return;
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream words(line);
            std::string path, kind;
            if (!(words >> path) || path[0] == '#') continue;
            words >> kind;
            long a = -1, b = -1;
            const bool hasA = static_cast<bool>(words >> a);
            if (hasA) words >> b;
            if (kind == "status" && hasA && a >= 100 && a <= 999) {
                m_tree.SetFault(path, kite::test::HttpFault::Status(static_cast<int>(a)));
            } else if (kind == "fail" && hasA && a >= 0) {
                m_tree.SetFault(path, kite::test::HttpFault::Status(503, static_cast<int>(a)));
            } else if (kind == "cut" && hasA && a >= 0) {
                m_tree.SetFault(path, kite::test::HttpFault::CutBody(static_cast<size_t>(a), b > 0 ? static_cast<int>(b) : -1));
            } else if (kind == "stall") {
                m_tree.SetFault(path, kite::test::HttpFault::Stall(0, hasA && a > 0 ? static_cast<int>(a) : 30000, -1));
            } else {
                std::fprintf(stderr, "kite_testserver: rule skipped: %s\n", line.c_str());
            }
        }
    }

private:
    std::string m_path;
    kite::test::HttpFileTree& m_tree;
    std::mutex m_mutex;
    std::string m_stamp;
};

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
    std::string tree, portFile, journal, rulesFile;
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
        } else if (arg == "--rules") {
            rulesFile = value;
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
    Rules rules(rulesFile, files);
    rules.Refresh();
    std::atomic<unsigned> port{0};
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
        rules.Refresh();
        const std::string path = request.target.substr(0, query);
        if (path.empty() || path[0] != '/' || request.target.find("..") != std::string::npos)
            return kite::test::HttpReply::Of(kite::test::HttpResponse(404, "no such file\n"));
        const bool php = EndsWith(path, ".php");
        const std::string portText = std::to_string(port.load());
        std::string body;
        if (query != std::string::npos && IsRegularFile(tree + request.target) && ReadAll(tree + request.target, body))
            return kite::test::HttpReply::Of(
                kite::test::HttpResponse(200, php ? ReplaceAll(body, "@PORT@", portText) : body));
        kite::test::HttpReply reply = files.Answer(request);
        // An unspoilt answer of a ".php" file names the server's port.
        if (php && IsRegularFile(tree + path) && ReadAll(tree + path, body) &&
            reply.bytes == kite::test::HttpResponse(200, body)) {
            const bool close = reply.close;
            reply = kite::test::HttpReply::Of(kite::test::HttpResponse(200, ReplaceAll(body, "@PORT@", portText)), close);
        }
        return reply;
    });
    port = server.Port();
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
