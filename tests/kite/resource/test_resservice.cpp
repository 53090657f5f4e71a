// The resource service with its local worker running: merging, queue order,
// cancelling, the delivery time box, stopping, loose reads with inflation,
// the hand-over to the HTTP queue, and the roots and pack registry.
//
// Listeners write every call into a journal. The worker can be held inside a
// parse step (HoldWorker) so that requests queue up behind it; delivery is
// driven by calling update by hand, and the time box is stepped with a fake
// clock.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

#include "kite/resource/CCResService.h"
#include "kite/resource/basefilepack.h"
#include "kite/resource/memtool.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace {

using namespace std::chrono_literals;

// Kinds of listener call the journal records, one for each method the service calls on an
// IResourceLoadListner.
enum class Call { Parse, Completed, Free };

// One recorded call. The handle is filled only for completions and is 0 otherwise. The data flag
// is kept apart from the bytes because both an empty file and a missing one give an empty string.
// The thread id tells the worker's parse steps from deliveries made on the thread that calls
// update.
struct Entry {
    Call call;
    int listener;
    uint64_t handle;
    int result;
    bool hasData;
    std::string bytes;
    std::thread::id thread;
};

// Parse steps add entries from the worker thread while the test thread adds completions and reads
// the journal, so every access takes the one mutex.
class Journal {
public:
    void Add(Entry entry) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.push_back(std::move(entry));
    }
    // Negative listener ids are dropped here, so the holder HoldWorker parks on the worker never
    // shows up in Of, Listeners or Count. The result is a copy made under the lock, so callers can
    // scan it without holding the mutex.
    std::vector<Entry> Of(Call call) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<Entry> out;
        for (const Entry& e : m_entries)
            if (e.call == call && e.listener >= 0) out.push_back(e);
        return out;
    }
    // Listener ids of one kind of call, in order; the worker's holder
    // (negative ids) left out.
    std::vector<int> Listeners(Call call) const {
        // Built from Of, so the ids come in the order the calls were recorded and leave out the
        // holder.
        std::vector<int> ids;
        for (const Entry& e : Of(call)) ids.push_back(e.listener);
        return ids;
    }
    // Copies the whole filtered list to count it. It is cheap enough for the polling loops that
    // call it every millisecond.
    size_t Count(Call call) const { return Of(call).size(); }
    void Clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.clear();
    }
    // Unlike Of, this keeps every entry, including the holder's negative ids. It is meant for
    // checks that need the exact sequence of calls.
    std::vector<Entry> All() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

// Copies exactly data_len bytes, so embedded NULs survive: "PNG\0DATA" gives 8 bytes. A null data
// pointer gives an empty string.
std::string Bytes(const ResLoadInfo& info) {
    return info.data ? std::string(reinterpret_cast<const char*>(info.data), info.data_len) : "";
}

// Each call is journaled before its optional hook runs. A hook that nests update or stops the
// service is therefore recorded after the call that triggered it.
class Listener final : public IResourceLoadListner {
public:
    Listener(Journal& journal, int id) : m_journal(journal), m_id(id) {}

    // Optional test hooks. They run on whichever thread made the call, so onParse runs on the
    // worker.
    std::function<void(ResLoadInfo&)> onParse;
    std::function<void(uint64_t, ResLoadInfo&)> onCompleted;

    void ParserResource(ResLoadInfo& info) override {
        m_journal.Add({Call::Parse, m_id, 0, info.load_result, info.data != nullptr, Bytes(info),
                       std::this_thread::get_id()});
        if (onParse) onParse(info);
    }
    void OperationCompleted(uint64_t handle, ResLoadInfo& info) override {
        m_journal.Add({Call::Completed, m_id, handle, info.load_result, info.data != nullptr,
                       Bytes(info), std::this_thread::get_id()});
        if (onCompleted) onCompleted(handle, info);
    }
    // The listener deletes itself, so the entry must be written first and nothing may touch
    // members after the delete. The service holds the listener until it calls Free.
    void Free() override {
        m_journal.Add({Call::Free, m_id, 0, 0, false, "", std::this_thread::get_id()});
        delete this;
    }

private:
    // The journal must outlive every listener. TearDown stops the service, which frees any pending
    // listener, before the fixture's journal is destroyed.
    Journal& m_journal;
    int m_id;
};

// Holds the local worker inside a parse step until the test opens it.
class Gate {
public:
    // Runs on the worker inside a parse step. It marks entry and wakes WaitEntered, then blocks
    // until Open. The predicate wait tolerates spurious wakeups and also an Open that came first.
    void Enter() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_entered = true;
        m_cv.notify_all();
        m_cv.wait(lock, [this] { return m_open; });
    }
    // Bounded at 10 s, so a worker that never reaches the parse step makes HoldWorker's EXPECT
    // fail instead of hanging the test.
    bool WaitEntered() {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, 10s, [this] { return m_entered; });
    }
    // The flag is set under the lock before notifying, so Enter's predicate sees it. A second Open
    // is harmless, which TearDown relies on when it opens every gate again.
    void Open() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_cv.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_entered = false;
    bool m_open = false;
};

// Makes a zlib stream at compression level 1. compressBound gives the worst-case size, and
// compress2 rewrites length to the real size, which the string is then trimmed to.
std::string Deflate(const std::string& raw) {
    uLongf length = compressBound(raw.size());
    std::string out(length, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &length,
              reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 1);
    out.resize(length);
    return out;
}

// Polls for up to 10 s of steady-clock time, running the optional step before each check and
// sleeping 1 ms between tries. A timeout returns false, so ASSERT_TRUE ends the test instead of
// hanging it.
bool WaitFor(const std::function<bool()>& done, const std::function<void()>& step = {}) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (step) step();
        if (done()) return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

// Each test gets a fresh service rooted in a scratch directory. Its "loose" develop pack claims
// the /res and /%tmp% roots, so paths outside them find no pack, as the NoPackClaimsIt case shows.
class ResServiceTest : public testing::Test {
protected:
    void SetUp() override {
        service = new ResService(1);
        service->SetGameRootPath(dir / "game");
        service->SetGameTempRootPath(dir / "cache");
        service->AddDevelopFilePack("/res|/%tmp%", "loose");
        ASSERT_TRUE(service->Start());
    }
    // Every gate is opened first so a worker parked in Enter can leave the parse step. Otherwise
    // it would stay blocked through Stop.
    void TearDown() override {
        for (auto& gate : gates) gate->Open();
        service->Stop();
        service->release();
    }

    Listener* Make(int id) { return new Listener(journal, id); }
    // Handles come from the service's own counter, starting at 1 in a fresh service.
    uint64_t Load(const char* path, Listener* listener, uint16_t priority = 0,
                  ResRequestType type = RES_REQUEST_LOCAL) {
        return service->RequestAsyncLoad(path, listener, priority, type, 0, "");
    }
    // Delivers frame after frame until `done` holds.
    bool PumpUntil(const std::function<bool()>& done) {
        // Each poll runs one update of 0.016 s. Completions and frees are therefore delivered on
        // the test thread, which EquivalentPathsShareOneLoad checks.
        return WaitFor(done, [this] { service->update(0.016f); });
    }
    // Waits without delivering anything until the worker has filed at least count results. The
    // next update then finds them together in one batch.
    bool WaitFiled(size_t count) {
        return WaitFor([&] { return service->CompletedCountForTest() >= count; });
    }
    // Keeps the worker inside the parse step of a request of its own until
    // the gate opens, so that later requests wait in the queue.
    Gate& HoldWorker() {
        // Each hold reads its own file, res/holdN.bin with N the number of gates so far. A second
        // hold in the same test therefore cannot merge with an earlier one. The holder's id of -1
        // keeps its calls out of the filtered views.
        gates.push_back(std::make_unique<Gate>());
        Gate* gate = gates.back().get();
        const std::string name = "res/hold" + std::to_string(gates.size()) + ".bin";
        dir.Write("game/" + name, "hold");
        auto* holder = new Listener(journal, -1);
        holder->onParse = [gate](ResLoadInfo&) { gate->Enter(); };
        Load(name.c_str(), holder);
        EXPECT_TRUE(gate->WaitEntered());
        return *gate;
    }

    test::ScratchDir dir;
    Journal journal;
    ResService* service = nullptr;
    std::vector<std::unique_ptr<Gate>> gates;
};

// Two spellings of one path get their own handles, 1 and 2, but share one read. There is one
// parse, by the first caller on the worker, followed by each caller's completion and free in
// request order on the test thread.
TEST_F(ResServiceTest, EquivalentPathsShareOneLoad) {
    dir.Write("game/res/a.png", "AAA");
    const uint64_t first = Load("res/a.png", Make(1));
    const uint64_t second = Load("/res/a.png", Make(2));
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);

    ASSERT_TRUE(PumpUntil([&] { return journal.Count(Call::Free) == 2; }));
    const std::vector<Entry> all = journal.All();
    ASSERT_EQ(all.size(), 5u);
    const struct {
        Call call;
        int listener;
        uint64_t handle;
    } expected[] = {{Call::Parse, 1, 0},
                    {Call::Completed, 1, first},
                    {Call::Free, 1, 0},
                    {Call::Completed, 2, second},
                    {Call::Free, 2, 0}};
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(all[i].call, expected[i].call);
        EXPECT_EQ(all[i].listener, expected[i].listener);
        EXPECT_EQ(all[i].handle, expected[i].handle);
        if (all[i].call != Call::Free) {
            EXPECT_EQ(all[i].bytes, "AAA");
        }
    }
    // The parse step ran on the worker, while delivery ran on the thread that called update.
    EXPECT_NE(all[0].thread, std::this_thread::get_id());
    EXPECT_EQ(all[1].thread, std::this_thread::get_id());
}

// A listener that asks again for the path that just failed gets a load of
// its own, not the stale result being delivered.
TEST_F(ResServiceTest, ReloadFromInsideCompletionStartsAFreshLoad) {
    // The file is missing at first, so the first load fails. Its completion writes the file and
    // asks again. Only listener 2 parses, which shows the new request was read afresh rather than
    // merged into the failed record being delivered.
    uint64_t reloadHandle = 0;
    auto* first = Make(1);
    first->onCompleted = [&](uint64_t, ResLoadInfo& info) {
        if (info.load_result == kResLoadOk) return;
        dir.Write("game/res/late.png", "LATE");
        reloadHandle = Load("/res/late.png", Make(2));
    };
    Load("/res/late.png", first);

    ASSERT_TRUE(PumpUntil([&] { return journal.Count(Call::Free) == 2; }));
    const std::vector<Entry> done = journal.Of(Call::Completed);
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0].result, kResLoadFailed);
    EXPECT_EQ(done[1].listener, 2);
    EXPECT_EQ(done[1].handle, reloadHandle);
    EXPECT_EQ(done[1].result, kResLoadOk);
    EXPECT_EQ(done[1].bytes, "LATE");
    EXPECT_EQ(journal.Listeners(Call::Parse), std::vector<int>{2});
}

// A listener may run update itself (a loading screen pumping the service)
// or stop the service: the nested delivery must leave the record the outer
// listener holds as it was, and a stop ends the rest of the batch without
// delivering it or freeing anything twice.
TEST_F(ResServiceTest, UpdateAndStopFromInsideCompletion) {
    // WaitFiled(3) puts all three results into one batch. The outer hook pumps update, which
    // delivers inner, whose hook stops the service. The expected result is that listener 3 is
    // never completed and each listener is freed exactly once. The frees are sorted because their
    // order between the batch and Stop is not checked.
    dir.Write("game/res/outer.bin", "OUTER");
    dir.Write("game/res/inner.bin", "INNER");
    dir.Write("game/res/last.bin", "LAST");
    std::string outerBefore, outerAfter;
    auto* outer = Make(1);
    outer->onCompleted = [&](uint64_t, ResLoadInfo& info) {
        outerBefore = std::string(info.path_info.path) + "=" + Bytes(info);
        service->update(0.016f);
        outerAfter = std::string(info.path_info.path) + "=" + Bytes(info);
    };
    auto* inner = Make(2);
    inner->onCompleted = [&](uint64_t, ResLoadInfo&) { service->Stop(); };
    Load("/res/outer.bin", outer);
    Load("/res/inner.bin", inner);
    Load("/res/last.bin", Make(3));
    ASSERT_TRUE(WaitFiled(3));

    // This single outer update drives the whole nested sequence.
    service->update(0.016f);
    EXPECT_EQ(outerBefore, "/res/outer.bin=OUTER");
    EXPECT_EQ(outerAfter, outerBefore);
    EXPECT_EQ(journal.Listeners(Call::Completed), (std::vector<int>{1, 2}));
    std::vector<int> freed = journal.Listeners(Call::Free);
    std::sort(freed.begin(), freed.end());
    EXPECT_EQ(freed, (std::vector<int>{1, 2, 3}));
}

// The served list holds the file numbers whose parse step ran, in order. A file requested twice
// parses once, for its first caller.
struct OrderCase {
    const char* name;
    // (file number, priority) in request order; a file named again merges.
    std::vector<std::pair<int, uint16_t>> requests;
    std::vector<int> served;
};

// Gives failing parameterised cases their name in gtest output.
void PrintTo(const OrderCase& c, std::ostream* out) { *out << c.name; }

class ResServiceOrderTest : public ResServiceTest, public testing::WithParamInterface<OrderCase> {};

// The worker is held so every request waits in the queue. Once the gate opens, the order of the
// parse steps shows the order the service picked.
TEST_P(ResServiceOrderTest, ServesByPriorityByteThenHandle) {
    const OrderCase& c = GetParam();
    Gate& gate = HoldWorker();
    for (const auto& request : c.requests) {
        // Each file's content is its own name, so merged loads and separate ones can be told
        // apart.
        const std::string name = "res/p" + std::to_string(request.first) + ".bin";
        dir.Write("game/" + name, name);
        // The file number tells the load apart; the first caller of a file
        // is the one whose parse step runs.
        Load(name.c_str(), Make(request.first), request.second);
    }
    gate.Open();
    // The wait counts frees, one per request, including the callers that were merged.
    ASSERT_TRUE(PumpUntil([&] { return journal.Count(Call::Free) == c.requests.size(); }));
    EXPECT_EQ(journal.Listeners(Call::Parse), c.served);
}

// Only the low byte of a priority is compared, and higher is served first. 65500, 65507 and 65509
// have low bytes 0xDC, 0xE3 and 0xE5, so the order is 2, 1, 0. 65505 (0xE1) loses to 0x00E6, and
// 11 loses to 0xE5. Ties go by ascending handle. Repeating file 0 at 255 merges into its pending
// load without raising it above file 1's 200.
INSTANTIATE_TEST_SUITE_P(
    Queue, ResServiceOrderTest,
    testing::Values(OrderCase{"HigherLowByteFirst", {{0, 65500}, {1, 65507}, {2, 65509}}, {2, 1, 0}},
                    OrderCase{"EqualPrioritiesByHandle", {{0, 7}, {1, 7}, {2, 7}}, {0, 1, 2}},
                    OrderCase{"OnlyTheLowByteCounts", {{0, 65505}, {1, 0x00E6}}, {1, 0}},
                    OrderCase{"ElevenAfterFFE5", {{0, 11}, {1, 0xFFE5}}, {1, 0}},
                    OrderCase{"RepeatDoesNotMoveAPendingLoad", {{0, 100}, {1, 200}, {0, 255}}, {1, 0}}),
    [](const testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

// Two callers of one file wait behind the held worker, and one of them is aborted by handle. If
// the first is aborted, the file is still read but no one parses it and only the second completes.
// If the second is aborted, the first parses and completes. Both are freed, in request order,
// either way.
TEST_F(ResServiceTest, CancelledListenerIsOnlyFreed) {
    const struct {
        int cancelled;  // 1: the first caller, 2: the second
        std::vector<int> parsed;
        std::vector<int> completed;
    } cases[] = {{1, {}, {2}}, {2, {1}, {1}}};
    // A new file for each case keeps the second case from merging with a request left over from
    // the first.
    int file = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cancelled);
        journal.Clear();
        Gate& gate = HoldWorker();
        const std::string name = "res/c" + std::to_string(file++) + ".png";
        dir.Write("game/" + name, "C");
        const uint64_t handles[] = {Load(name.c_str(), Make(1)), Load(name.c_str(), Make(2))};
        service->AbortAsyncLoad(handles[c.cancelled - 1]);
        gate.Open();
        ASSERT_TRUE(PumpUntil([&] { return journal.Count(Call::Free) == 2; }));
        EXPECT_EQ(journal.Listeners(Call::Parse), c.parsed);
        EXPECT_EQ(journal.Listeners(Call::Completed), c.completed);
        EXPECT_EQ(journal.Listeners(Call::Free), (std::vector<int>{1, 2}));
    }

    // Aborting a handle that is unknown, or one already served (handle 1 went to the first hold's
    // holder), only writes a log line.
    test::LogCapture log;
    service->AbortAsyncLoad(999);
    service->AbortAsyncLoad(1);  // delivered already
    EXPECT_TRUE(log.Contains("no pending request has the handle 999"));
    EXPECT_TRUE(log.Contains("no pending request has the handle 1"));
}

// Twelve results whose listeners take 3 ms each: three a frame, since the
// time box is checked before each one; a result filed meanwhile waits for
// the whole batch.
TEST_F(ResServiceTest, DeliveryKeepsToItsTimeBox) {
    // Only the listeners advance the fake clock, by 3 ms each, so a frame's elapsed time is 0, 3
    // and 6 ms before its first three deliveries and 9 ms before the fourth, which then waits. The
    // twelve results take four frames of three. The late result, filed while a batch is pending,
    // comes alone in the fifth frame.
    test::FakeClock clock;
    for (int i = 0; i < 12; ++i) {
        const std::string name = "res/t" + std::to_string(i) + ".bin";
        dir.Write("game/" + name, "T");
        auto* listener = Make(i);
        listener->onCompleted = [&clock](uint64_t, ResLoadInfo&) { clock.AdvanceMillis(3); };
        Load(name.c_str(), listener);
    }
    ASSERT_TRUE(WaitFiled(12));

    std::vector<size_t> perFrame;
    size_t before = 0;
    auto frame = [&] {
        service->update(0.016f);
        const size_t now = journal.Count(Call::Completed);
        perFrame.push_back(now - before);
        before = now;
    };
    frame();
    dir.Write("game/res/late.bin", "L");
    Load("/res/late.bin", Make(99));
    ASSERT_TRUE(WaitFiled(1));
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_EQ(perFrame, (std::vector<size_t>{3, 3, 3, 3, 1}));
    EXPECT_EQ(journal.Listeners(Call::Completed).back(), 99);
}

// Each delivery costs 9 ms, so the first update delivers only one of the three. Stop then comes
// with two results still in the batch and two more requests queued, one of them for a missing
// file. No completion follows, but every listener is freed, including listener 0, whose free
// followed its delivery.
TEST_F(ResServiceTest, StopEndsEveryPendingListenerWithoutResults) {
    test::FakeClock clock;
    for (int i = 0; i < 3; ++i) {
        const std::string name = "res/s" + std::to_string(i) + ".bin";
        dir.Write("game/" + name, std::string(100, 's'));
        auto* listener = Make(i);
        listener->onCompleted = [&clock](uint64_t, ResLoadInfo&) { clock.AdvanceMillis(9); };
        Load(name.c_str(), listener);
    }
    ASSERT_TRUE(WaitFiled(3));
    service->update(0.016f);  // one of three: the rest stays in the batch
    ASSERT_EQ(journal.Count(Call::Completed), 1u);

    dir.Write("game/res/more.bin", "M");
    Load("/res/more.bin", Make(10));
    Load("/res/none.bin", Make(11));
    service->Stop();

    EXPECT_EQ(journal.Count(Call::Completed), 1u);
    std::vector<int> freed = journal.Listeners(Call::Free);
    std::sort(freed.begin(), freed.end());
    EXPECT_EQ(freed, (std::vector<int>{0, 1, 2, 10, 11}));
    service->update(0.016f);  // nothing left to deliver
    EXPECT_EQ(journal.Count(Call::Completed), 1u);
}

// A failed or queued case expects no parse step. An ok case expects one, on the worker, with the
// same bytes as the completion.
struct ReadCase {
    const char* name;
    std::string path;
    ResRequestType type;
    int result;
    std::string bytes;  // expected data; empty: none
    const char* log;    // a line that must be written, or null
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

// The fixed seed makes every call return the same bytes, so the file SetUp writes and the expected
// value in the case list match. Random data barely compresses.
std::string RandomBytes(size_t count) {
    std::mt19937 random(7);
    std::string out(count, '\0');
    for (char& c : out) c = static_cast<char>(random());
    return out;
}

class ResServiceReadTest : public ResServiceTest, public testing::WithParamInterface<ReadCase> {
protected:
    // dir.png is a directory carrying a file extension, bad.xml is not a zlib stream, and a.XML is
    // deflated but has an upper-case extension.
    void SetUp() override {
        ResServiceTest::SetUp();
        dir.Write("game/res/a.png", std::string("PNG\0DATA", 8));
        dir.Write("game/res/empty.png", "");
        dir.Write("cache/x/y.jpg", "JPEG");
        std::filesystem::create_directories(dir / "game/res/dir.png");
        dir.Write("game/res/a.xml", Deflate("<ui>small</ui>"));
        dir.Write("game/res/big.xml", Deflate(RandomBytes(40000)));  // stays above 10,240 bytes
        dir.Write("game/res/b.layout", Deflate("<layout/>"));
        dir.Write("game/res/a.XML", Deflate("<ui/>"));
        dir.Write("game/res/bad.xml", "not a zlib stream");
        dir.Write("game/res/empty.xml", "");
    }
};

// When the expected bytes are empty, the data pointer must be null as well. In the Empty case, an
// ok result carries no data at all.
TEST_P(ResServiceReadTest, DeliversWhatThePackHolds) {
    const ReadCase& c = GetParam();
    test::LogCapture log;
    const uint64_t handle = Load(c.path.c_str(), Make(1), 0, c.type);
    ASSERT_TRUE(PumpUntil([&] { return journal.Count(Call::Free) == 1; }));

    const std::vector<Entry> done = journal.Of(Call::Completed);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].handle, handle);
    EXPECT_EQ(done[0].result, c.result);
    EXPECT_EQ(done[0].bytes, c.bytes);
    if (c.bytes.empty()) {
        EXPECT_FALSE(done[0].hasData);
    }

    const std::vector<Entry> parsed = journal.Of(Call::Parse);
    if (c.result == kResLoadOk) {
        ASSERT_EQ(parsed.size(), 1u);
        EXPECT_EQ(parsed[0].bytes, c.bytes);
        EXPECT_NE(parsed[0].thread, std::this_thread::get_id());
    } else {
        EXPECT_TRUE(parsed.empty());
    }
    if (c.log) {
        EXPECT_TRUE(log.Contains(c.log)) << c.log;
    }
}

// Only lower-case .xml and .layout files are inflated, whatever their size, so the upper-case
// a.XML arrives still deflated. The long path is 300 characters and is logged as cut to 255. An
// HTTP request with no HTTP workers completes as queued.
INSTANTIATE_TEST_SUITE_P(
    Loose, ResServiceReadTest,
    testing::Values(
        ReadCase{"Present", "/res/a.png", RES_REQUEST_LOCAL, kResLoadOk, std::string("PNG\0DATA", 8), nullptr},
        ReadCase{"Missing", "/res/missing.png", RES_REQUEST_LOCAL, kResLoadFailed, "",
                 "path[/res/missing.png] ExcuteSimpleResRequest"},
        ReadCase{"Empty", "/res/empty.png", RES_REQUEST_LOCAL, kResLoadOk, "", nullptr},
        ReadCase{"Temporary", "/%tmp%/x/y.jpg", RES_REQUEST_LOCAL, kResLoadOk, "JPEG", nullptr},
        ReadCase{"Directory", "/res/dir.png", RES_REQUEST_LOCAL, kResLoadFailed, "", "short read"},
        ReadCase{"TooLongPath", "/res/" + std::string(295, 'p'), RES_REQUEST_LOCAL, kResLoadFailed,
                 "", "path cut to 255"},
        ReadCase{"NoPackClaimsIt", "/other/a.png", RES_REQUEST_LOCAL, kResLoadFailed, "", nullptr},
        ReadCase{"SmallXmlInflated", "/res/a.xml", RES_REQUEST_LOCAL, kResLoadOk, "<ui>small</ui>", nullptr},
        ReadCase{"LargeXmlInflated", "/res/big.xml", RES_REQUEST_LOCAL, kResLoadOk, RandomBytes(40000), nullptr},
        ReadCase{"LayoutInflated", "/res/b.layout", RES_REQUEST_LOCAL, kResLoadOk, "<layout/>", nullptr},
        ReadCase{"UpperCaseXmlUntouched", "/res/a.XML", RES_REQUEST_LOCAL, kResLoadOk, Deflate("<ui/>"), nullptr},
        ReadCase{"CorruptXml", "/res/bad.xml", RES_REQUEST_LOCAL, kResLoadFailed, "",
                 "/res/bad.xml cannot be inflated"},
        ReadCase{"EmptyXml", "/res/empty.xml", RES_REQUEST_LOCAL, kResLoadOk, "", nullptr},
        ReadCase{"VersionedFetchWithoutHttp", "/res/a.png", RES_REQUEST_HTTP, kResLoadQueued, "",
                 "request_type[2] path[/res/a.png]  Error"}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// Two CGI requests with the same description still get separate handles, 1 and 2. With no HTTP
// workers running, both complete as queued, and no parse step runs.
TEST_F(ResServiceTest, CgiRequestsNeverMergeAndFailWithoutHttpWorkers) {
    HttpRequestInfo description;
    std::snprintf(description.url, sizeof description.url, "http:\\\\host\\dir\\");
    std::snprintf(description.cgi_name, sizeof description.cgi_name, "mobile_config.php");
    const uint64_t reply = service->AsyncHttpRequest(description, Make(1), false, nullptr, false, 3, "");
    const uint64_t saved =
        service->AsyncHttpRequest(description, Make(2), true, "/out.txt", false, 3, "");
    EXPECT_EQ(reply, 1u);
    EXPECT_EQ(saved, 2u);

    ASSERT_TRUE(PumpUntil([&] { return journal.Count(Call::Free) == 2; }));
    const std::vector<Entry> done = journal.Of(Call::Completed);
    ASSERT_EQ(done.size(), 2u);
    for (const Entry& e : done) EXPECT_EQ(e.result, kResLoadQueued);
    EXPECT_TRUE(journal.Of(Call::Parse).empty());
}

// A versioned pack as the workers see it: fixed versions, and "LOCAL" as the
// content of every file.
class FakeVersionedPack : public BaseFilePack {
public:
    // Both counters are optional. deletions counts destructor runs and refreshes counts calls to
    // RefreshRemoteVersionInfo, which lets RegisteringAKnownNameKeepsTheFirstPack see what became
    // of each pack.
    FakeVersionedPack(const std::string& name, int local, int remote, bool listLoaded, int* refreshes = nullptr,
                      int* deletions = nullptr)
        : BaseFilePack(name), m_local(local), m_remote(remote), m_list(listLoaded), m_refreshes(refreshes),
          m_deletions(deletions) {}
    ~FakeVersionedPack() override {
        if (m_deletions) ++*m_deletions;
    }
    // Claims any path under its virtual roots, whether or not a file exists there.
    bool IsFileInPack(const std::string& path) override { return MatchesVirtualRoot(path); }
    // Always reports that both the local and remote copies exist, with the versions and list flag
    // given to the constructor.
    void QueryVersionInfo(const RealPathInfo&, bool& localExist, int& localVersion, std::string&, bool& remoteExist,
                          int& remoteVersion, bool& listLoaded) override {
        localExist = remoteExist = true;
        localVersion = m_local;
        remoteVersion = m_remote;
        listLoaded = m_list;
    }
    // The buffer is allocated through MemTool, as the service's own reads are, so the service can
    // free it the same way.
    ResLoadInfo ReadFile(const RealPathInfo& info) override {
        ResLoadInfo out;
        out.path_info = info;
        MemTool::MallocResLoadInfo(out, 5);
        std::memcpy(out.data, "LOCAL", 5);
        return out;
    }
    // Writes always fail and no file ever needs an update, which keeps the service's other paths
    // out of these tests.
    bool WriteFile(const RealPathInfo&, const unsigned char*, int, int, const std::string&) override { return false; }
    bool CheckNeedUpdateFiles(std::vector<RealPathInfo>&) override { return false; }
    void RefreshRemoteVersionInfo() override {
        if (m_refreshes) ++*m_refreshes;
    }

private:
    int m_local, m_remote;
    bool m_list;
    int* m_refreshes;
    int* m_deletions;
};

// While the HTTP workers run, what the local worker cannot serve (or finds
// outdated) moves to the HTTP queue under its queue key, untouched by any
// listener; the rest is served here as usual.
TEST_F(ResServiceTest, HandsOverToTheHttpQueueOnlyWhileItRuns) {
    // The packs cover four cases: outdated (3 before 4, list loaded), current (4 and 4), a remote
    // list not loaded, and a remote version of 0. With HTTP running, the outdated path and the
    // missing loose file are handed over as failed, and an HTTP-type request is handed over as
    // queued. The other cases, and everything while HTTP is off, are served locally.
    auto addPack = [&](const char* name, const char* root, int local, int remote, bool list) {
        auto* pack = new FakeVersionedPack(name, local, remote, list);
        pack->SetVirtualRootPathList({root});
        service->RegisterFilePack(name, pack);
    };
    addPack("v_outdated", "/old/", 3, 4, true);
    addPack("v_current", "/cur/", 4, 4, true);
    addPack("v_nolist", "/nolist/", 3, 4, false);
    addPack("v_unlisted", "/unlisted/", 3, 0, true);
    // Packs are asked in name order, as FirstPackInNameOrderServesAPath shows, so this pack claims
    // /%tmp%/old/ before "loose" does.
    addPack("a_tmp", "/%tmp%/old/", 3, 4, true);  // ahead of "loose", which has /%tmp%
    dir.Write("game/res/a.png", "A");

    const struct {
        const char* path;
        bool http;
        ResRequestType type;
        bool handedOver;
        int result;  // of the record handed over, or delivered
    } cases[] = {
        {"/old/a.png", false, RES_REQUEST_LOCAL, false, kResLoadOk},
        {"/old/b.png", true, RES_REQUEST_LOCAL, true, kResLoadFailed},
        {"/cur/a.png", true, RES_REQUEST_LOCAL, false, kResLoadOk},
        {"/nolist/a.png", true, RES_REQUEST_LOCAL, false, kResLoadOk},
        {"/unlisted/a.png", true, RES_REQUEST_LOCAL, false, kResLoadOk},
        {"/%tmp%/old/a.png", true, RES_REQUEST_LOCAL, false, kResLoadOk},
        {"/res/missing.png", true, RES_REQUEST_LOCAL, true, kResLoadFailed},
        {"/res/a.png", true, RES_REQUEST_LOCAL, false, kResLoadOk},
        {"/res/a.png", true, RES_REQUEST_HTTP, true, kResLoadQueued},
    };
    int id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        service->SetHttpRunningForTest(c.http);
        journal.Clear();
        // The priority 0x1234 shows that the queue key keeps only its low byte, 0x34, combined
        // with the handle.
        const uint64_t handle = Load(c.path, Make(id++), 0x1234, c.type);
        if (c.handedOver) {
            // The HTTP queue is drained repeatedly until the worker has moved the record there.
            // The record arrives without data, and no listener has been called.
            std::vector<std::pair<uint64_t, ResLoadInfo>> queue;
            ASSERT_TRUE(WaitFor([&] {
                for (auto& e : service->TakeHttpQueueForTest()) queue.push_back(e);
                return !queue.empty();
            }));
            ASSERT_EQ(queue.size(), 1u);
            EXPECT_EQ(queue[0].first, ResService::CombineLoadPriority(0x34, handle));
            EXPECT_EQ(queue[0].second.load_result, c.result);
            EXPECT_EQ(queue[0].second.request_type, c.type);
            EXPECT_EQ(queue[0].second.data, nullptr);
            EXPECT_TRUE(journal.All().empty());
        } else {
            ASSERT_TRUE(PumpUntil([&] { return journal.Count(Call::Free) == 1; }));
            ASSERT_EQ(journal.Count(Call::Completed), 1u);
            EXPECT_EQ(journal.Of(Call::Completed)[0].result, c.result);
        }
    }

    // A CGI request passes through with its description.
    HttpRequestInfo description;
    // A CGI request goes onto the queue under priority 0 and keeps its URL as the path, along with
    // its CGI name, retry type, reserved setting and caller flag.
    std::snprintf(description.url, sizeof description.url, "http://host/dir/");
    std::snprintf(description.cgi_name, sizeof description.cgi_name, "mobile_config.php");
    description.reserved_setting = 30000;
    const uint64_t handle = service->AsyncHttpRequest(description, Make(50), false, nullptr, true, 6, "");
    std::vector<std::pair<uint64_t, ResLoadInfo>> queue;
    ASSERT_TRUE(WaitFor([&] {
        for (auto& e : service->TakeHttpQueueForTest()) queue.push_back(e);
        return !queue.empty();
    }));
    EXPECT_EQ(queue[0].first, ResService::CombineLoadPriority(0, handle));
    EXPECT_EQ(queue[0].second.request_type, RES_REQUEST_HTTP_CGI);
    EXPECT_STREQ(queue[0].second.path_info.path, "http://host/dir/");
    EXPECT_STREQ(queue[0].second.http_info.cgi_name, "mobile_config.php");
    EXPECT_EQ(queue[0].second.http_info.retry_type, 6);
    EXPECT_EQ(queue[0].second.http_info.reserved_setting, 30000);
    EXPECT_EQ(queue[0].second.caller_flag, 1);
}

// Each setter runs over every case through member pointers. Backslashes become forward slashes and
// only one trailing slash is dropped, so "/var/root//" keeps one slash and "/" becomes empty.
TEST_F(ResServiceTest, RootSettersUseForwardSlashesAndDropOneTrailingSlash) {
    using Setter = void (ResService::*)(const std::string&);
    using Getter = const std::string& (ResService::*)() const;
    const std::pair<Setter, Getter> roots[] = {
        {&ResService::SetGameRootPath, &ResService::GetGameRootPath},
        {&ResService::SetRemoteUrlPath, &ResService::GetRemoteUrlPath},
        {&ResService::SetGameTempRootPath, &ResService::GetGameTempRootPath},
    };
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\data\\game\\", "C:/data/game"}, {"/var/root//", "/var/root/"}, {"/", ""}, {"", ""}};
    for (const auto& root : roots) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.first);
            (service->*root.first)(c.first);
            EXPECT_EQ((service->*root.second)(), c.second);
        }
    }
}

// The leading slash is optional and ".." is resolved. The /%tmp% prefix maps to the temporary
// root, so /%tmp%/res/here.png is looked for under the cache, where it does not exist.
TEST_F(ResServiceTest, AbsolutePathsBelowTheGameOrTemporaryRoot) {
    service->SetGameRootPath("/root");
    service->SetGameTempRootPath("/cache");
    const std::pair<const char*, const char*> cases[] = {
        {"res/a.png", "/root/res/a.png"},
        {"/res/../b.png", "/root/b.png"},
        {"/%tmp%/x/y.jpg", "/cache/x/y.jpg"},
        {"/%tmp%/shot/a.jpg", "/cache/shot/a.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(service->GetAbsolutePath(c.first), c.second);
    }

    service->SetGameRootPath(dir / "game");
    service->SetGameTempRootPath(dir / "cache");
    dir.Write("game/res/here.png", "x");
    dir.Write("cache/here.jpg", "x");
    EXPECT_TRUE(service->IsFileExist("/res/here.png"));
    EXPECT_TRUE(service->IsFileExist("/%tmp%/here.jpg"));
    EXPECT_FALSE(service->IsFileExist("/%tmp%/res/here.png"));
    EXPECT_FALSE(service->IsFileExist("/res/gone.png"));
}

// "a" sorts before "b", so /res/ui/x.png goes to "a" even though "b"'s /res root matches as well.
// Both sort before the fixture's "loose" pack. The root list for "c" is trimmed, its backslash
// becomes a slash and its empty items are dropped.
TEST_F(ResServiceTest, FirstPackInNameOrderServesAPath) {
    service->AddDevelopFilePack("/res", "b");
    service->AddDevelopFilePack("/res/ui", "a");
    service->AddDevelopFilePack(" /scripts\\ |/map|", "c");
    const std::pair<const char*, const char*> cases[] = {
        {"/res/ui/x.png", "a"}, {"/res/y.png", "b"}, {"/scripts/z.lua", "c"}, {"/map/1.map", "c"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        BaseFilePack* pack = service->FindExpectFilePack(ResService::GetRealPathInfo(c.first));
        ASSERT_NE(pack, nullptr);
        EXPECT_EQ(pack->GetName(), c.second);
    }
    EXPECT_EQ(service->FindExpectFilePack(ResService::GetRealPathInfo("/other/a.png")), nullptr);

    test::LogCapture log;
    service->AddDevelopFilePack("|", "empty");
    EXPECT_TRUE(log.Contains("pack empty has no root"));
    EXPECT_EQ(service->FindExpectFilePack(ResService::GetRealPathInfo("/")), nullptr);
}

// A second pack under a known name is deleted while the first stays registered with its roots.
// Across both registrations, exactly one refresh is counted.
TEST_F(ResServiceTest, RegisteringAKnownNameKeepsTheFirstPack) {
    int refreshes = 0, deletions = 0;
    auto* first = new FakeVersionedPack("v", 1, 1, true, &refreshes, &deletions);
    first->SetVirtualRootPathList({"/first/"});
    service->RegisterFilePack("v", first);
    auto* second = new FakeVersionedPack("v", 1, 1, true, &refreshes, &deletions);
    second->SetVirtualRootPathList({"/second/"});
    service->RegisterFilePack("v", second);

    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(service->FindExpectFilePack(ResService::GetRealPathInfo("/first/a")), first);
    EXPECT_EQ(service->FindExpectFilePack(ResService::GetRealPathInfo("/second/a")), nullptr);
}

// A second construction logs the singleton assertion and then becomes the shared service.
// Releasing both clears the global. After that, sharedResService makes a new service on demand and
// keeps returning that same one.
TEST(ResServiceSharedTest, OneSharedServiceAtATime) {
    test::LogCapture log;
    auto* first = new ResService(0);
    EXPECT_EQ(ResService::sharedResService(), first);
    auto* second = new ResService(1);
    EXPECT_TRUE(log.Contains(
        "assertion failed:(g_sharedResService == 0) ResService:Attempted to allocate a second instance of a singleton."));
    EXPECT_EQ(ResService::sharedResService(), second);
    second->release();
    first->release();
    EXPECT_EQ(g_sharedResService, nullptr);

    ResService* made = ResService::sharedResService();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(ResService::sharedResService(), made);
    made->release();
}

}  // namespace
}  // namespace kite
