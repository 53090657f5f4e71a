// The property-list reader over a file, as the frame and animation caches
// read their lists: as a dictionary, and as an array. Seeds: the lists a
// sprite-frame cache and a configuration hold. Property: the reader always
// answers a container (empty for a bad file), never null.
#include "fuzz/fuzz_target.h"
#include "kite/cocoa/CCArray.h"
#include "kite/cocoa/CCDictionary.h"
#include "kite/platform/CCPlistReader.h"

namespace {
const char kHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";
}  // namespace

void KiteFuzzSeeds(kite::fuzz::Seeds& seeds) {
    seeds.Add("frames.plist", std::string(kHead) +
                                  "<dict><key>frames</key><dict><key>a.png</key><dict>"
                                  "<key>frame</key><string>{{0,0},{16,16}}</string>"
                                  "<key>rotated</key><false/><key>offset</key><string>{0,0}</string>"
                                  "</dict></dict><key>metadata</key><dict><key>format</key><integer>2</integer>"
                                  "<key>scale</key><real>0.5</real><key>on</key><true/></dict></dict></plist>\n");
    seeds.Add("array.plist", std::string(kHead) +
                                 "<array><string>one</string><integer>-3</integer><array><dict/></array>"
                                 "<date>2020-01-01T00:00:00Z</date><data>AAEC</data></array></plist>\n");
    seeds.Add("binary.plist", "bplist00\x01\x02");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path =
        kite::fuzz::WriteScratchFile("list.plist", std::string(reinterpret_cast<const char*>(data), size));
    kite::CCDictionary* dict = kite::ccFileUtils_dictionaryWithContentsOfFileThreadSafe(path.c_str());
    KITE_FUZZ_CHECK(dict != nullptr);
    dict->release();
    kite::CCArray* array = kite::ccFileUtils_arrayWithContentsOfFileThreadSafe(path.c_str());
    KITE_FUZZ_CHECK(array != nullptr);
    array->release();
    return 0;
}
