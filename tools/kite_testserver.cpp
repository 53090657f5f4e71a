// kite_testserver: the tests' servers on their own, for runs of the whole
// client against a loopback update server, login server and game server.
//
//   kite_testserver --tree DIR --port-file F --journal F [--lifetime S] [--rules FILE]
//                   [--game-port-file F --game-script FILE [--game-drop N]]
//
// GET answers DIR's file named exactly "<path>?<query>" when there is one
// (an answer to that query only), else the file at the target's path, else
// 404; POST answers 200 "ok". In the answers of ".php" paths "@PORT@" becomes
// the server's port, so a configuration reply can name the server itself,
// and "@GAME_PORT@" the game server's (with --game-port-file).
// The rules file spoils answers, a line per path (read again whenever the
// file changes, so a test mends the server by rewriting it, or removing it;
// '#' comments). DIR and the rules file are there at the start, else the
// server exits with 1 before it listens:
//   PATH status N         every answer has status N
//   PATH fail N           the next N answers have status 503, then the file
//   PATH cut N [TIMES]    the body stops after N bytes (TIMES answers, else all)
//   PATH stall [MS]       the answer waits MS (30000) before its body
//   PATH reply N FILE     the next N answers are 200 with FILE's bytes (a
//                         path relative to the rules file's folder), then
//                         the tree's file
// Each request appends one JSON line to the journal:
//   {"method":"GET","target":"/a?b=1","form":{"b":"1"}}
// where "form" holds the query of a GET, or the fields of a POST (URL-encoded
// or multipart), decoded. The port goes to the port file once the server
// listens (written whole, then renamed, so a reader never sees half of it).
//
// With --game-port-file the server is also a game server on 127.0.0.1 (its
// port written to that file the same way). The game script runs on every
// accepted connection, a step a line:
//   send HEX      writes the bytes (blanks between the digits are allowed)
//   wait-recv     waits for the client's next whole frame
//   echo          waits for the client's next whole frame and sends it back
//                 as it came (a chat line that goes out and comes back)
//   close         closes the connection; the script ends
// Once the script has run out the connection is read until the client
// closes it. With --game-drop N the first N connections are closed as soon
// as they are accepted, before any step, as a game server that is
// restarting does; the script runs on the connections after them. The journal gets a line per connection event, in the same
// shape as the requests ("conn" counts connections from 1; "hex" is the
// frame, its length word included, in groups of four bytes):
//   {"method":"TCP","target":"game:accept","form":{},"conn":1}
//   {"method":"TCP","target":"game:recv","form":{},"conn":1,"hex":"08000000 08000000 2B000000"}
//   {"method":"TCP","target":"game:close","form":{},"conn":1,"by":"server"}
// (a dropped connection's close says "by":"restart").
// A step that cannot be done (the client gone, the server ending) ends the
// connection with a "game:close" line whose "by" says why. A step waits for
// the client's frame as long as the server runs: a client on a loaded
// machine may take minutes of frames to say its line, and the server's
// lifetime is the guard against a client that hangs.
// The server exits after S seconds (120 by default) or on SIGTERM/SIGINT.
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/game_peer.h"
#include "tests/support/http_test_server.h"
#include "tools/tool_input.h"
#include "tools/tool_usage.h"

namespace {

volatile sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

const char kUsage[] =
    "usage: kite_testserver --tree DIR --port-file F --journal F [--lifetime S] [--rules FILE]\n"
    "                       [--game-port-file F --game-script FILE [--game-drop N]]\n";

int Usage(const std::string& why) { return kite_tools::UsageError("kite_testserver", why, kUsage); }

bool ReadAll(const std::string& path, std::string& out) {
    std::string why;
    return kite_tools::ReadInput(path, &out, &why);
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
            std::string file;
            if (hasA && kind == "reply")
                words >> file;
            else if (hasA)
                words >> b;
            std::string body;
            if (kind == "reply" && hasA && a >= 0 && !file.empty() && ReadAll(RuleFile(file), body)) {
                m_tree.SetFault(path, kite::test::HttpFault::WrongBody(body, static_cast<int>(a)));
            } else if (kind == "status" && hasA && a >= 100 && a <= 999) {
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
    // A rule's file: as given when absolute, else beside the rules file.
    std::string RuleFile(const std::string& name) const {
        if (name[0] == '/') return name;
        const size_t slash = m_path.rfind('/');
        return slash == std::string::npos ? name : m_path.substr(0, slash + 1) + name;
    }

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

// The journal file, shared by the HTTP connection threads and the game
// connections: one whole line at a time.
class Journal {
public:
    explicit Journal(const std::string& path) : m_out(path, std::ios::app) {}
    bool ok() const { return static_cast<bool>(m_out); }
    void Line(const std::string& line) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_out << line << "\n";
        m_out.flush();
    }

private:
    std::mutex m_mutex;
    std::ofstream m_out;
};

// Writes `text` to `path` whole: a reader polling for the file never sees
// half of it.
bool WriteWhole(const std::string& path, const std::string& text) {
    const std::string scratch = path + ".part";
    {
        std::ofstream out(scratch);
        out << text;
        if (!out) return false;
    }
    return std::rename(scratch.c_str(), path.c_str()) == 0;
}

// ---------------------------------------------------------------------------
// The game server.

struct GameStep {
    enum Kind { kSend, kWaitRecv, kEcho, kClose } kind;
    std::string bytes;  // kSend
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The steps of a game script; false with *error naming the bad line.
bool ParseGameScript(const std::string& text, std::vector<GameStep>* steps, std::string* error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        std::istringstream words(line);
        std::string verb;
        if (!(words >> verb) || verb[0] == '#') continue;
        if (verb == "wait-recv" || verb == "close" || verb == "echo") {
            steps->push_back({verb == "close"  ? GameStep::kClose
                              : verb == "echo" ? GameStep::kEcho
                                               : GameStep::kWaitRecv,
                              ""});
            continue;
        }
        std::string digits, word;
        while (words >> word) digits += word;
        GameStep step{GameStep::kSend, ""};
        bool good = verb == "send" && !digits.empty() && digits.size() % 2 == 0;
        for (size_t i = 0; good && i < digits.size(); i += 2) {
            const int high = HexDigit(digits[i]), low = HexDigit(digits[i + 1]);
            good = high >= 0 && low >= 0;
            step.bytes += static_cast<char>(high * 16 + low);
        }
        if (!good) {
            *error = "line " + std::to_string(number) + ": " + line;
            return false;
        }
        steps->push_back(step);
    }
    return true;
}

std::string HexWords(const std::string& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0 && i % 4 == 0) out += ' ';
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

// One accepted connection running the game script.
class GameConnection {
public:
    GameConnection(std::unique_ptr<kite::test::PeerConnection> peer, int number, Journal& journal,
                   const std::vector<GameStep>& steps, const std::atomic<bool>& stop)
        : m_peer(std::move(peer)), m_number(number), m_journal(journal), m_steps(steps), m_stop(stop) {}

    // Accepted and closed at once: the server restarting.
    void Drop() {
        Event("game:accept", "");
        Closed("restart");
    }

    void Run() {
        Event("game:accept", "");
        for (const GameStep& step : m_steps) {
            if (step.kind == GameStep::kSend && !m_peer->Write(step.bytes)) return Closed("write-failed");
            if (step.kind == GameStep::kWaitRecv || step.kind == GameStep::kEcho) {
                const int got = NextFrame();
                if (got <= 0) return Closed(got < 0 ? "client" : "stopped");
                if (step.kind == GameStep::kEcho && !m_peer->Write(m_lastFrame)) return Closed("write-failed");
            }
            if (step.kind == GameStep::kClose) {
                m_peer->Close();
                return Closed("server");
            }
        }
        for (;;) {
            const int got = NextFrame();
            if (got <= 0) return Closed(got < 0 ? "client" : "stopped");
        }
    }

private:
    // Frames bigger than the client ever sends end the connection rather
    // than grow the buffer without bound.
    static constexpr uint32_t kMaxFrame = 1u << 20;

    // 1 with the next frame journaled, -1 once the client closed (or the
    // stream broke), 0 when the server stops.
    int NextFrame() {
        for (;;) {
            if (m_pending.size() >= 4) {
                const uint32_t n = static_cast<uint8_t>(m_pending[0]) | static_cast<uint8_t>(m_pending[1]) << 8 |
                                   static_cast<uint8_t>(m_pending[2]) << 16 |
                                   static_cast<uint32_t>(static_cast<uint8_t>(m_pending[3])) << 24;
                if (n > kMaxFrame) return -1;
                if (m_pending.size() >= 4 + size_t(n)) {
                    m_lastFrame = m_pending.substr(0, 4 + n);
                    Event("game:recv", ",\"hex\":\"" + HexWords(m_lastFrame) + "\"");
                    m_pending.erase(0, 4 + n);
                    return 1;
                }
            }
            if (m_stop) return 0;
            pollfd p{m_peer->fd(), POLLIN, 0};
            // Short waits, so that the server's end is noticed soon.
            if (::poll(&p, 1, 50) <= 0) continue;
            char buffer[4096];
            const ssize_t r = ::recv(m_peer->fd(), buffer, sizeof buffer, MSG_DONTWAIT);
            if (r > 0) {
                m_pending.append(buffer, static_cast<size_t>(r));
            } else if (r == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                return -1;
            }
        }
    }

    void Closed(const char* by) {
        m_peer->Close();
        Event("game:close", std::string(",\"by\":\"") + by + "\"");
    }

    void Event(const char* target, const std::string& more) {
        m_journal.Line(std::string("{\"method\":\"TCP\",\"target\":\"") + target + "\",\"form\":{},\"conn\":" +
                       std::to_string(m_number) + more + "}");
    }

    std::unique_ptr<kite::test::PeerConnection> m_peer;
    int m_number;
    Journal& m_journal;
    const std::vector<GameStep>& m_steps;
    const std::atomic<bool>& m_stop;
    std::string m_pending;
    std::string m_lastFrame;  // the last whole frame read, length word included
};

// Accepts game connections until stopped, each on a thread of its own.
class GameServer {
public:
    GameServer(Journal& journal, std::vector<GameStep> steps, long dropFirst)
        : m_journal(journal), m_steps(std::move(steps)), m_dropFirst(dropFirst) {}
    ~GameServer() {
        m_stop = true;
        if (m_acceptor.joinable()) m_acceptor.join();
        for (std::thread& t : m_connections) t.join();
    }
    bool ok() const { return m_peer.ok(); }
    unsigned short Port() const { return m_peer.Port(); }
    void Start() { m_acceptor = std::thread(&GameServer::AcceptLoop, this); }

private:
    void AcceptLoop() {
        int number = 0;
        while (!m_stop) {
            std::unique_ptr<kite::test::PeerConnection> peer = m_peer.Accept(50);
            if (!peer) continue;
            auto connection =
                std::make_shared<GameConnection>(std::move(peer), ++number, m_journal, m_steps, m_stop);
            if (number <= m_dropFirst) {
                connection->Drop();
                continue;
            }
            m_connections.emplace_back([connection] { connection->Run(); });
        }
    }

    Journal& m_journal;
    const std::vector<GameStep> m_steps;
    const long m_dropFirst;  // connections closed at once, from the first
    kite::test::GamePeer m_peer;
    std::atomic<bool> m_stop{false};
    std::thread m_acceptor;
    std::vector<std::thread> m_connections;  // touched by the acceptor, then joined
};

}  // namespace

int main(int argc, char** argv) {
    kite_tools::ReadCommandLine(&argc, &argv);
    if (kite_tools::AsksForHelp(argc, argv)) return kite_tools::AnswerHelp(kUsage);
    std::string tree, portFile, journalFile, rulesFile, gamePortFile, gameScriptFile;
    long lifetime = 120;
    long gameDrop = 0;
    const std::pair<const char*, std::string*> fileOptions[] = {
        {"--tree", &tree},       {"--port-file", &portFile},           {"--journal", &journalFile},
        {"--rules", &rulesFile}, {"--game-port-file", &gamePortFile}, {"--game-script", &gameScriptFile}};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!kite_tools::LooksLikeOption(argv[i])) return Usage("takes no word " + arg);
        const char* value = kite_tools::OptionValue(argc, argv, &i);
        std::string* file = nullptr;
        for (const auto& option : fileOptions)
            if (arg == option.first) file = option.second;
        if (file) {
            if (!value) return Usage(arg + " needs a value");
            *file = value;
        } else if (arg == "--game-drop") {
            if (!kite_tools::ParseInt(value, 0L, 1000000L, &gameDrop))
                return Usage("--game-drop wants a count from 0 to 1000000");
        } else if (arg == "--lifetime") {
            // Soaks run for as long as they are asked to; the bound keeps the
            // end time inside the clock's nanoseconds.
            if (!kite_tools::ParseInt(value, 1L, 1000000000L, &lifetime))
                return Usage("--lifetime wants seconds from 1 to 1000000000");
        } else {
            return Usage(kite_tools::Unexpected(argv[i]));
        }
    }
    if (tree.empty() || portFile.empty() || journalFile.empty())
        return Usage("needs --tree, --port-file and --journal");
    if (gamePortFile.empty() != gameScriptFile.empty())
        return Usage("--game-port-file and --game-script go together");
    if (gameDrop > 0 && gamePortFile.empty()) return Usage("--game-drop goes with the game server");

    // What the server serves and spoils is there before it listens: a tree
    // or a rules file that is not would only show as wrong answers.
    std::string why;
    if (!kite_tools::IsFolder(tree, &why)) return kite_tools::Failed("kite_testserver", why);
    if (!rulesFile.empty() && !kite_tools::IsFile(rulesFile, &why))
        return kite_tools::Failed("kite_testserver", why);
    std::vector<GameStep> gameSteps;
    if (!gameScriptFile.empty()) {
        std::string text, error;
        if (!kite_tools::ReadInput(gameScriptFile, &text, &why)) return kite_tools::Failed("kite_testserver", why);
        if (!ParseGameScript(text, &gameSteps, &error)) {
            std::fprintf(stderr, "kite_testserver: %s: %s\n", gameScriptFile.c_str(), error.c_str());
            return 1;
        }
    }
    Journal journal(journalFile);
    if (!journal.ok()) {
        std::fprintf(stderr, "kite_testserver: cannot write %s\n", journalFile.c_str());
        return 1;
    }
    kite::test::HttpFileTree files(tree);
    Rules rules(rulesFile, files);
    rules.Refresh();
    std::atomic<unsigned> port{0};
    std::atomic<unsigned> gamePort{0};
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
        std::string line =
            "{\"method\":" + Json(request.method) + ",\"target\":" + Json(request.target) + ",\"form\":{";
        bool first = true;
        for (const auto& field : form) {
            line += (first ? "" : ",") + Json(field.first) + ":" + Json(field.second);
            first = false;
        }
        journal.Line(line + "}}");
        if (request.method == "POST") return kite::test::HttpReply::Of(kite::test::HttpResponse(200, "ok"));
        rules.Refresh();
        const std::string path = request.target.substr(0, query);
        if (path.empty() || path[0] != '/' || request.target.find("..") != std::string::npos)
            return kite::test::HttpReply::Of(kite::test::HttpResponse(404, "no such file\n"));
        kite::test::HttpReply reply = files.Answer(request);
        // An unspoilt answer of a ".php" file names the server's port.
        const std::string served = IsRegularFile(tree + request.target) ? request.target : path;
        std::string body;
        if (EndsWith(path, ".php") && ReadAll(tree + served, body) &&
            reply.bytes == kite::test::HttpResponse(200, body)) {
            const bool close = reply.close;
            body = ReplaceAll(body, "@PORT@", std::to_string(port.load()));
            if (gamePort.load()) body = ReplaceAll(body, "@GAME_PORT@", std::to_string(gamePort.load()));
            reply = kite::test::HttpReply::Of(kite::test::HttpResponse(200, body), close);
        }
        return reply;
    });
    port = server.Port();
    if (!server.ok()) {
        std::fprintf(stderr, "kite_testserver: cannot listen\n");
        return 1;
    }
    std::unique_ptr<GameServer> game;
    if (!gamePortFile.empty()) {
        game = std::make_unique<GameServer>(journal, gameSteps, gameDrop);
        if (!game->ok()) {
            std::fprintf(stderr, "kite_testserver: the game server cannot listen\n");
            return 1;
        }
        game->Start();
        gamePort = game->Port();
        if (!WriteWhole(gamePortFile, std::to_string(game->Port()) + "\n")) {
            std::fprintf(stderr, "kite_testserver: cannot write %s\n", gamePortFile.c_str());
            return 1;
        }
    }
    // The HTTP port last: a test that sees it may count on both servers.
    if (!WriteWhole(portFile, std::to_string(server.Port()) + "\n")) {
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
