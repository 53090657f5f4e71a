/*
 * Builds the reader's hostile documents and their side files, most by passing a text spec to
 * WriteDocument and the rest byte by byte with an Encoder. Write discards the writer's error
 * message, so a spec the writer refuses yields empty bytes. Head gives each hand-built document a
 * well-formed prefix, so that only the bytes appended after it lie.
 */
#include "tools/ccbi/ccbi_hostile.h"

#include "tools/ccbi/ccbi_writer.h"

namespace kite {
namespace ccbi {

namespace {

std::string Write(const std::string& spec) {
    std::string out, error;
    WriteDocument(spec, &out, &error);
    return out;
}

// The document's head up to its root record: one cached string, "CCNode",
// no sequences.
Encoder Head() {
    Encoder e;
    e.Bytes("ibcc");
    e.Uint(4);
    e.Bool(false);
    e.Uint(1);
    e.Utf8("CCNode");
    e.Uint(0);
    e.Sint(-1);
    return e;
}

}  // namespace

std::vector<NamedDocument> SideFiles() {
    // sub.ccbi holds a sequence with id 2 that is chained to itself and autoplayed, a scale
    // timeline and a nested child; mutual.ccbi names main.ccbi back.
    return {
        {"sub.ccbi", Write("sequence pulse duration=0.5 id=2 chained=2\nautoplay 2\n"
                           "node CCNode\n  animate 2 scale scalelock\n    key 0 0 1 1\n    key 0.5 4 opt=1.5 2 2\n"
                           "  prop scalelock scale 1 1 0\n  extra size contentSize 10 10 0\n"
                           "  node CCNode\n    prop position position 50 50 4\n")},
        {"mutual.ccbi", Write("node CCBFile\n  prop ccbfile ccbFile main.ccbi\n")},
    };
}

std::vector<NamedDocument> LyingDocuments() {
    std::vector<NamedDocument> docs;
    {
        Encoder e;
        e.Bytes("ibcc");
        e.Uint(4);
        e.Bool(false);
        e.Uint(60000);
        // The header claims 60000 strings, but only four bytes follow it.
        e.Bytes(std::string("\x00\x01" "a\x01", 4));
        docs.push_back({"string-count-60000", e.bytes()});
    }
    // "#1000" is written as a raw cache index without interning anything, so the string table
    // stays empty and index 1000 points past it.
    docs.push_back({"cache-index-1000", Write("node #1000\n")});
    docs.push_back({"child-count-2^31", Write("node CCNode children=2147483648\n  node CCNode\n")});
    {
        Encoder e = Head();
        // These zero bytes sit where the root's class index belongs; Gamma writes at most 63 zero
        // bits before its one bit, so a run of 64 is never a code it makes.
        e.Bytes(std::string(8, '\0'));
        e.Bytes("\x01\x01\x01\x01\x01\x01");
        docs.push_back({"code-of-64-zero-bits", e.bytes()});
    }
    docs.push_back({"property-count-10^9", Write("node CCNode regular=1000000000\n  prop integer tag 1\n")});
    {
        Encoder e = Head();
        for (int i = 0; i < 10000; ++i) {
            e.Uint(0);  // class
            e.Uint(0);  // member kind
            e.Uint(0);  // animated sequences
            e.Uint(0);  // regular properties
            e.Uint(0);  // extra properties
            // Each record promises one child, so the last of the 10000 promises a child that never
            // follows.
            e.Uint(1);  // one child, the next record
        }
        docs.push_back({"nested-10^4", e.bytes()});
    }
    docs.push_back({"names-itself", Write("node CCNode\n  node CCBFile\n    prop ccbfile ccbFile main.ccbi\n")});
    docs.push_back({"names-each-other", Write("node CCBFile\n  prop ccbfile ccbFile mutual.ccbi\n")});
    {
        // Each record names the sub-file: without a bound on sub-file reads
        // the work would grow with every one.
        std::string spec = "node CCNode\n";
        for (int i = 0; i < 400; ++i) spec += "  node CCBFile\n    prop ccbfile ccbFile sub.ccbi\n";
        docs.push_back({"fan-out-400", Write(spec)});
    }
    // PropertyType reads "27" as a number one past the named types, PropertyFields gives it no
    // fields, and a well-formed property follows it.
    docs.push_back({"type-27", Write("node CCNode\n  prop 27 x\n  prop integer tag 1\n")});
    docs.push_back({"unknown-class", Write("node CCNode\n  node Nothing\n  node CCNode\n")});
    docs.push_back({"climbing-names", Write("node CCNode\n  prop spriteframe displayFrame ../../etc/x.plist f\n"
                                            "  prop texture texture /etc/passwd\n"
                                            "  node CCBFile\n    prop ccbfile ccbFile ../main.ccbi\n")});
    return docs;
}

}  // namespace ccbi
}  // namespace kite
