// The login server's ticket reply, read as the token login scene reads it:
// the bytes as the JSON text, its members taken in document order up to the
// first container. Seeds: replies written from readable values, granted,
// refused and nested. Property: text that is not JSON grants nothing.
#include <string>

#include "Classes/CCLoginScene.h"
#include "Classes/json/libjson.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The reply arrives with a terminating zero after its bytes.
    const std::string text(reinterpret_cast<const char*>(data), size);
    JSONNODE* root = json_parse(text.c_str());
    int status = 0;
    std::string name, time, cm, ticket, ext1, ext2, ext3;
    if (root) kite::ParseJSON_Help(root, status, name, time, cm, ticket, ext1, ext2, ext3);
    KITE_FUZZ_CHECK(root || status == 0);
    json_delete(root);
    return 0;
}

void KiteFuzzSeeds(kite::fuzz::Seeds& seeds) {
    seeds.Add("granted", "{\"status\":1,\"plat_user_name\":\"tester\",\"ticket\":\"T1\",\"time\":1700000000,"
                         "\"cm\":\"c\",\"ext1\":\"1\",\"ext2\":\"2\",\"ext3\":\"3\"}");
    seeds.Add("refused", "{\"status\":0}");
    seeds.Add("nested", "{\"a\":{\"b\":[1,2,{\"c\":null}]},\"status\":1}");
    seeds.Add("escapes", "{\"status\":1,\"ticket\":\"x\\\"}os.exit(3)--\",\"plat_user_name\":\"a\\\\b\\n\\u00e9\"}");
}
