// The reader's suites: a director (the reader asks it for the window size),
// the bundle in a scratch folder so that sub-files and sheets a document
// names are files the test wrote there, documents written from specs by the
// tree's own writer, and the log read through `log`, which outlives the
// director's workers.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "extensions/CCBReader/CCBAnimationManager.h"
#include "extensions/CCBReader/CCBReader.h"
#include "extensions/CCBReader/CCNodeLoader.h"
#include "extensions/CCBReader/CCNodeLoaderLibrary.h"
#include "kite/CCDirector.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/cocoa/CCObjectCount.h"
#include "kite/platform/CCPlatformPaths.h"
#include "tests/support/log_capture.h"
#include "tests/support/scratch_dir.h"
#include "tools/ccbi/ccbi_writer.h"

namespace kite {
namespace test {

using namespace kite::extension;

// The document of a spec; a bad spec fails the test.
inline std::string Doc(const std::string& spec) {
    std::string out, error;
    EXPECT_TRUE(ccbi::WriteDocument(spec, &out, &error)) << error;
    return out;
}

inline CCData* DataOf(const std::string& bytes) {
    auto* data = new CCData(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    data->autorelease();
    return data;
}

inline std::string Bytes(std::initializer_list<int> bytes) {
    std::string out;
    for (int b : bytes) out.push_back(static_cast<char>(b));
    return out;
}

class CcbiTest : public ::testing::Test {
protected:
    // The library outlives the pool drains the tests make.
    CcbiTest() { library->retain(); }
    ~CcbiTest() override { library->release(); }

    void SetUp() override {
        director = CCDirector::sharedDirector();
        PlatformPaths::SetBundlePath(dir.path());
        log.Clear();
    }
    void TearDown() override {
        CCPoolManager::sharedPoolManager()->pop();
        PlatformPaths::SetBundlePath("");
        director->end();
        director->mainLoop();
        CCPoolManager::purgePoolManager();
    }

    // A reader with the default loaders (plus any the test registers in
    // `library`), autoreleased.
    CCBReader* NewReader() {
        auto* reader = new CCBReader(library, assigner, resolver, listener);
        reader->autorelease();
        return reader;
    }
    // Reads the spec's document in a container of `size`.
    CCNode* Read(const std::string& spec, CCSize size = CCSize(480, 320), CCObject* owner = nullptr) {
        reader = NewReader();
        if (!root.empty()) reader->setCCBRootPath(root.c_str());
        return reader->readNodeGraphFromData(DataOf(Doc(spec)), owner, size);
    }
    // Writes the spec's document into the bundle as `name`.
    void WriteDoc(const std::string& name, const std::string& spec) { dir.Write(name, Doc(spec)); }

    LogCapture log;
    ScratchDir dir;
    CCDirector* director = nullptr;
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::newDefaultCCNodeLoaderLibrary();
    CCBMemberVariableAssigner* assigner = nullptr;
    CCBSelectorResolver* resolver = nullptr;
    CCNodeLoaderListener* listener = nullptr;
    CCBReader* reader = nullptr;
    std::string root;
};

inline CCNode* ChildAt(CCNode* node, unsigned int i) {
    return static_cast<CCNode*>(node->getChildren()->objectAtIndex(i));
}

}  // namespace test
}  // namespace kite
