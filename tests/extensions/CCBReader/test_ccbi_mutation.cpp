// Hostile documents: every truncation of each writer-made document (a node
// with every property type, a JS-controlled document, a sub-file pair) and
// a table of documents that lie (tools/ccbi/ccbi_hostile.h). Every read must
// end with none or a tree within 100 times the thread's own time for reading
// the whole first document, allocate less than 64 times the bytes of its
// files plus a fixed amount, and leave the count of live engine objects
// where it was once the autorelease pool drains. Run under ASan and UBSan,
// a read outside the data is a fault of its own.
#include <fstream>

#include "tests/extensions/CCBReader/ccbi_fixture.h"
#include "tests/support/heap_counter.h"
#include "tests/support/time_bounds.h"
#include "tools/ccbi/ccbi_hostile.h"

namespace kite {
namespace test {
namespace {

// What a read may allocate besides 64 bytes per byte of its files: the
// reader, its manager, library lookups, the caches a property touches on
// first use, the file utilities' buffers, and up to 32 sub-file reads (some
// 16 KiB each for the pair's small second file). A node costs about 1 KiB
// and its smallest record 6 bytes, so the cap holds for documents of up to
// some 6,000 bare records.
const size_t kFixedAllocation = 4 << 20;

// How many reads of the whole first document any one read may cost.
const double kReadsOfTheWhole = 100;

std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(KITE_TEST_SOURCE_DIR "/fixtures/ccbi/") + name);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class CcbiMutation : public CcbiTest {
protected:
    void SetUp() override {
        CcbiTest::SetUp();
        for (const ccbi::NamedDocument& side : ccbi::SideFiles()) {
            dir.Write(side.name, side.bytes);
            sideBytes += side.bytes.size();
        }
        CCPoolManager::sharedPoolManager()->pop();
        // A first read brings the caches and pools a read touches to life.
        const std::string whole = Doc(Fixture("props.txt"));
        ReadMain(whole);
        baseline = CCLiveObjectCount();
        readMs = LeastThreadCpuMs([&] { ReadMain(whole); });
    }

    // Reads `bytes` as main.ccbi and checks the properties above; true when
    // a tree came back.
    bool ReadMain(const std::string& bytes) {
        dir.Write("main.ccbi", bytes);
        bool tree = false;
        {
            HeapCounter count;
            const double start = ThreadCpuMs();
            CCBReader* r = NewReader();
            CCNode* node = r->readNodeGraphFromFile("main.ccbi");
            tree = node != nullptr;
            // Dropped as a scene drops it: the running timelines' actions
            // hold their nodes until they are stopped.
            if (node) node->cleanup();
            CCPoolManager::sharedPoolManager()->pop();
            const double ms = ThreadCpuMs() - start;
            // A bound for a runaway read (a loop over a lying count, a chain
            // that never ends), not a speed figure: the 32 sub-files of a
            // fan-out take about 20 times the whole document.
            if (readMs > 0) {
                EXPECT_TRUE(CpuAtMostTimes(ms, kReadsOfTheWhole, readMs)) << bytes.size() << " bytes";
            }
            if (HeapCounter::supported()) {
                EXPECT_LT(count.bytes(), 64 * (bytes.size() + sideBytes) + kFixedAllocation) << bytes.size() << " bytes";
            }
        }
        if (baseline) {
            EXPECT_EQ(CCLiveObjectCount(), baseline) << bytes.size() << " bytes";
        }
        return tree;
    }

    size_t sideBytes = 0;
    unsigned int baseline = 0;
    // The least processor time of a read of the whole first document.
    double readMs = 0;
};

TEST_F(CcbiMutation, EveryTruncationEndsWithNoneOrATree) {
    for (const char* name : {"props.txt", "js.txt", "pair.txt"}) {
        const std::string doc = Doc(Fixture(name));
        SCOPED_TRACE(name);
        int trees = 0;
        for (size_t n = 0; n <= doc.size(); ++n) {
            if (ReadMain(doc.substr(0, n))) ++trees;
            if (HasFailure()) return;
        }
        EXPECT_GE(trees, 1) << "the whole document reads";
        EXPECT_LE(trees, 2) << "only the whole document (and a cut that keeps every record) reads";
    }
    EXPECT_TRUE(log.Contains("past the end of the data")) << "a cut is reported with its offset";
}

TEST_F(CcbiMutation, LyingDocuments) {
    struct Case {
        const char* name;
        bool tree;
        const char* line;
    } cases[] = {
        {"string-count-60000", false, "string count 60000 past the data"},
        {"cache-index-1000", false, "string cache index past the cache"},
        {"child-count-2^31", false, "child count 2147483648 past the data"},
        {"code-of-64-zero-bits", false, "integer code of more than 63 zero bits"},
        {"property-count-10^9", false, "property count 1000000000 past the data"},
        {"nested-10^4", false, "records nested deeper than 256"},
        {"names-itself", true, "sub-file 'main.ccbi' is already being read on this chain"},
        {"names-each-other", true, "sub-file 'main.ccbi' is already being read on this chain"},
        {"fan-out-400", true, "more than 32 sub-files in one read"},
        {"type-27", false, "Unexpected property type: '27'!"},
        {"unknown-class", false, "no loader for class 'Nothing'"},
        {"climbing-names", true, "file name '../main.ccbi' leaves the resource root"},
    };
    std::map<std::string, std::string> docs;
    for (const ccbi::NamedDocument& d : ccbi::LyingDocuments()) docs[d.name] = d.bytes;
    ASSERT_EQ(docs.size(), sizeof cases / sizeof cases[0]);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(docs.count(c.name), 1u);
        log.Clear();
        EXPECT_EQ(ReadMain(docs[c.name]), c.tree);
        EXPECT_TRUE(log.Contains(c.line));
        // One line per fault, at level 1.
        for (const LogCapture::Line& l : log.Lines())
            if (l.text.find("ccbi:") != std::string::npos) {
                EXPECT_EQ(l.level, 1) << l.text;
            }
    }
}

}  // namespace
}  // namespace test
}  // namespace kite
