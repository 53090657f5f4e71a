// Checks shared by the tests of every property set: each set's test runs
// them for its own sets and node types, one test case per set or type.
//
//   - The manifest (tests/extensions/GUI/data/property_manifest.tsv), the
//     sets as the layout format defines them, transcribed by hand. A set's
//     rows are its own and its ancestors'; ExpectSetMatchesManifest holds a
//     built set to them: its names in byte order, and each property's class
//     (dynamic type), default, show type, class type, XML flag, options and
//     help.
//   - Value cases: (property, text, reading) rows, each applied to a fresh
//     node with setProperty and read back with getProperty.
//   - The round trip: seeded runs of (property, text) on a node, the texts
//     drawn from a corpus of edge texts and random bytes; after each run,
//     setting any property to the text its get gives must leave that get
//     unchanged, which is what a layout written from a screen and read back
//     relies on.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace kite {

class CCNode;

namespace extension {
class Property;
class PropertySet;
}  // namespace extension

namespace test {

// A kind of node with its property set, by the layouts' type name ("node"
// for a bare CCNode and the node set).
struct PropertyKind {
    const char* name;
    const char* setName;  // as the manifest names it
    // A filled set, owned by the caller.
    extension::PropertySet* (*makeSet)();
    // A fresh node of one reference, owned by the caller; null when the node
    // cannot be made.
    CCNode* (*makeNode)();
};
const std::vector<PropertyKind>& PropertyKinds();
// Null for a name no kind bears.
const PropertyKind* FindPropertyKind(const std::string& name);

// The property's dynamic class, demangled, without its namespace
// ("ZorderProperty").
std::string PropertyClassName(const extension::Property& property);

struct ManifestRow {
    std::string set;
    std::string name;
    std::string className;
    std::string defaultText;
    int showType = 0;
    int classType = 0;
    bool writeXml = false;
    std::string options;  // joined by ","
    std::string help;
    int line = 0;
};

class PropertyManifest {
public:
    // False, with the file's line in `error`, for a row that does not read.
    bool Load(const std::string& path, std::string* error);
    // The rows of `set` and of its ancestors by name. False, with the reason,
    // for a set the manifest does not hold, a loop of parents or a name two
    // of the sets share.
    bool Compose(const std::string& set, std::map<std::string, ManifestRow>* rows, std::string* error) const;

private:
    std::map<std::string, std::vector<ManifestRow>> m_rows;  // by set
    std::map<std::string, std::string> m_parent;             // set -> base set
};

// The manifest of the tree, for the test executables (which know where the
// tests' sources are).
#define KITE_PROPERTY_MANIFEST (std::string(KITE_TEST_SOURCE_DIR) + "/extensions/GUI/data/property_manifest.tsv")

// Adds a failure for every difference between the built set and the
// manifest's rows of `setName`.
void ExpectSetMatchesManifest(const extension::PropertySet& set, const std::string& setName,
                              const PropertyManifest& manifest);

// For each kind named in `counts`: a set made fresh holds that many names
// and matches the manifest at `manifestPath` (ExpectSetMatchesManifest).
void ExpectKindsMatchManifest(const std::string& manifestPath, const std::map<std::string, size_t>& counts);

// A node the check owns one reference of (released when done).
using NodeMaker = std::function<CCNode*()>;

struct PropertyCase {
    std::string form;  // a label for the failure message
    std::string property;
    std::string text;
    std::string reads;
};

// Each case on a fresh node: setProperty(text), then getProperty must give
// `reads`.
void ExpectPropertyCases(const extension::PropertySet& set, const NodeMaker& makeNode,
                         const std::vector<PropertyCase>& cases);

// The edge texts: empty, blanks, signs, huge and odd numbers, "nan" and
// "inf", lone and crossed braces, colons, colour and bool spellings,
// 1,000-byte texts.
std::vector<std::string> EdgeTexts();
// Up to `most` random bytes, NUL and high bytes included.
std::string RandomBytes(std::mt19937& rng, size_t most);

struct RoundTripPlan {
    uint32_t seed = 1;
    int runs = 40;
    int steps = 24;
    // Properties whose get and set work on different values by design; none
    // other may be left out.
    std::set<std::string> asymmetric;
};

// Adds a failure naming the seed, run and property for every property whose
// reading changes when set to itself.
void ExpectRoundTrip(const extension::PropertySet& set, const NodeMaker& makeNode, const RoundTripPlan& plan);

}  // namespace test
}  // namespace kite
