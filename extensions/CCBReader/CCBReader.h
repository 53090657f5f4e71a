// CCBReader: turns a ".ccbi" document into a tree of engine nodes. Every
// document gets its own timeline manager (CCBAnimationManager), which ends
// up as the user object of the document's root node. Node objects come from
// the loaders of a CCNodeLoaderLibrary, looked up by the class name each
// record carries.
//
// Layout (all items but the integer code start on a byte boundary):
//
//   "ibcc" | version 4 (0x14) | JS flag | string cache | sequences | root record
//
//   integer  Elias gamma of v >= 1, bits taken from bit 0 of each byte upward:
//            k zeros, a 1, k payload bits (most significant first), then the
//            rest of the byte skipped. unsigned = v - 1; signed: odd v is
//            (v - 1) / 2, even v is -(v / 2).
//   float    type byte 0, 1, 2, 3 = 0, 1, -1, 0.5; 4 = a signed integer;
//            any other = a little-endian IEEE single.
//   string   big-endian 16-bit count, then the bytes; a NUL ends the text.
//   cached   an unsigned index into the string cache.
//
// A document is hostile input: every primitive read checks the end of the
// data, cache indexes are checked, a gamma code of more than 63 zero bits
// fails, a count the remaining bytes cannot hold (each item takes at least
// a byte) is refused before anything is made for it, a record class without
// a loader fails, records nest at most kMaxRecordDepth deep and sub-files
// kMaxFileDepth deep, never through a file already being read on the same
// chain. The first such fault logs one level-1 line naming the offset and
// the whole read gives none. Names a document gives for files (sub-files,
// sheets, images, textures, animations) must stay below the reader's root:
// an absolute name or one with a ".." part is refused with a line.
//
// Main thread only: the loaders make nodes and use the engine's caches.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "enginesrc/common/memory/classmempool.h"
#include "extensions/CCBReader/CCBAnimationManager.h"
#include "extensions/CCBReader/CCBSequence.h"
#include "extensions/CCBReader/CCBValue.h"
#include "kite/base_nodes/CCNode.h"
#include "kite/cocoa/CCArray.h"
#include "kite/cocoa/CCDictionary.h"

namespace kite {
class CCScene;
class CCSpriteFrame;
namespace extension {

class CCNodeLoader;
class CCNodeLoaderLibrary;
class CCBSelectorResolver;

// Told of each member node a record names; returns true when it took it.
class CCBMemberVariableAssigner {
public:
    KITE_MEM_POOL_DECLARE();

    virtual ~CCBMemberVariableAssigner() {}
    virtual bool assignMemberVariable(CCObject* target, const char* memberVariableName, CCNode* node) = 0;
};

// Told when a node and all its descendants have been read.
class CCNodeLoaderListener {
public:
    KITE_MEM_POOL_DECLARE();

    virtual ~CCNodeLoaderListener() {}
    virtual void onNodeLoadFinished(CCNode* node, CCNodeLoader* nodeLoader) = 0;
};

// The placeholder node of a nested document; its file node is the nested
// document's root (held).
class CCBFile : public CCNode {
public:
    KITE_MEM_POOL_DECLARE();

    CCBFile() = default;
    ~CCBFile() override;
    static CCBFile* create();
    CCNode* getCCBFileNode() const { return m_pCCBFileNode; }
    void setCCBFileNode(CCNode* node);

private:
    CCNode* m_pCCBFileNode = nullptr;
};

class CCBReader : public CCObject {
public:
    KITE_MEM_POOL_DECLARE();

    // Records nested deeper than this give none: each level is a native
    // call, and no screen needs more.
    static const int kMaxRecordDepth = 256;
    // Sub-files nested deeper than this give none.
    static const int kMaxFileDepth = 16;
    // Sub-files one top-level read may open in all: a document naming a
    // sub-file that names another, each many times, would otherwise
    // multiply the work by its fan-out at every level. Enough for a list of
    // embedded cells; each read costs a reader, a manager and the file.
    static const int kMaxSubFileReads = 32;

    CCBReader(CCNodeLoaderLibrary* library, CCBMemberVariableAssigner* assigner = nullptr,
              CCBSelectorResolver* resolver = nullptr, CCNodeLoaderListener* listener = nullptr);
    CCBReader();
    // The nested reader of a sub-file.
    explicit CCBReader(CCBReader* parent);
    ~CCBReader() override;
    CCBReader(const CCBReader&) = delete;
    CCBReader& operator=(const CCBReader&) = delete;

    bool init();

    // ----- entry points: the document's root, or null
    CCNode* readNodeGraphFromFile(const char* fileName);
    CCNode* readNodeGraphFromFile(const char* fileName, CCObject* owner);
    CCNode* readNodeGraphFromFile(const char* fileName, CCObject* owner, const CCSize& parentSize);
    CCNode* readNodeGraphFromData(CCData* data, CCObject* owner, const CCSize& parentSize);
    CCScene* createSceneWithNodeGraphFromFile(const char* fileName);
    CCScene* createSceneWithNodeGraphFromFile(const char* fileName, CCObject* owner);
    CCScene* createSceneWithNodeGraphFromFile(const char* fileName, CCObject* owner, const CCSize& parentSize);
    CCNode* readFileWithCleanUp(bool cleanUp, CCDictionary* animationManagers);
    CCNode* readNodeGraph();
    CCNode* readNodeGraph(CCNode* parent);
    void cleanUpNodeGraph(CCNode* node);

    // ----- decoders (the loaders share them); after a fault each gives 0
    bool readHeader();
    bool readStringCache();
    bool readSequences();
    int readInt(bool isSigned);
    float readFloat();
    unsigned char readByte();
    bool readBool();
    std::string readUTF8();
    std::string readCachedString();
    bool getBit();
    void alignBits();
    CCBKeyframe* readKeyframe(int propertyType);

    // ----- faults
    bool hasFailed() const { return m_bFailed; }
    // Logs "ccbi: <what> at offset N" once (the first fault) and fails the read.
    void fail(const char* what);
    // Fails the read without a line of its own (the caller logged one).
    void failQuietly() { m_bFailed = true; }
    // A count of items that each take at least a byte; false (and the read
    // failed) when the remaining bytes cannot hold it.
    bool checkCount(unsigned int count, const char* what);
    // A file name from the document that stays below the root; logs and
    // gives false otherwise.
    static bool isSafeName(const std::string& name);
    int getCurrentByte() const { return m_nCurrentByte; }

    // ----- sub-files: the nested document's root, or null (logged)
    CCNode* readSubFile(const std::string& path, CCNode* parent);

    // ----- accessors
    CCObject* getOwner() const { return m_pOwner; }
    CCBAnimationManager* getAnimationManager() const { return m_pAnimationManager; }
    void setAnimationManager(CCBAnimationManager* manager);
    // Keyed by the root node's object id; the node is its manager's root.
    CCDictionary* getAnimationManagers() const { return m_pAnimationManagers; }
    void setAnimationManagers(CCDictionary* managers);
    CCBMemberVariableAssigner* getCCBMemberVariableAssigner() const { return m_pMemberVariableAssigner; }
    CCBSelectorResolver* getCCBSelectorResolver() const { return m_pSelectorResolver; }
    CCNodeLoaderLibrary* getNodeLoaderLibrary() const { return m_pNodeLoaderLibrary; }
    // The current record's animated property names; null between records.
    std::set<std::string>* getAnimatedProperties() { return m_pAnimatedProps.get(); }
    std::set<std::string>& getLoadedSpriteSheet() { return m_loadedSpriteSheets; }
    bool isJSControlled() const { return m_bJSControlled; }
    const std::string& getCCBRootPath() const { return m_CCBRootPath; }
    void setCCBRootPath(const char* path);

    void addOwnerCallbackName(const std::string& name);
    void addOwnerCallbackNode(CCNode* node);
    void addDocumentCallbackName(const std::string& name);
    void addDocumentCallbackNode(CCNode* node);
    CCArray* getOwnerCallbackNames();
    CCArray* getOwnerCallbackNodes() { return m_pOwnerCallbackNodes; }
    CCArray* getOwnerOutletNames();
    CCArray* getOwnerOutletNodes() { return m_pOwnerOutletNodes; }
    CCArray* getNodesWithAnimationManagers() { return m_pNodesWithAnimationManagers; }
    CCArray* getAnimationManagersForNodes() { return m_pAnimationManagersForNodes; }

    // ----- helpers
    static float getResolutionScale() { return 1.0f; }
    static bool endsWith(const std::string& text, const std::string& suffix);
    static std::string lastPathComponent(const std::string& path);
    static std::string deletePathExtension(const std::string& path);
    static std::string toLowerCase(const std::string& text);

    // Takes the document's bytes (held) and starts at byte 0, bit 0, as a
    // nested reader does; the decoders then read them.
    void setData(CCData* data);

private:
    void setOwner(CCObject* owner);
    // The bit at the current position, or false with the read failed at the end.
    bool takeBit(bool* ok);
    CCSpriteFrame* keyframeSpriteFrame(const std::string& sheet, const std::string& frame);

    bool m_bJSControlled = false;
    CCData* m_pData = nullptr;
    unsigned char* m_pBytes = nullptr;
    unsigned long m_nSize = 0;
    int m_nCurrentByte = -1;
    int m_nCurrentBit = -1;
    std::vector<std::string> m_stringCache;
    std::set<std::string> m_loadedSpriteSheets;
    CCObject* m_pOwner = nullptr;
    CCBAnimationManager* m_pAnimationManager = nullptr;
    CCDictionary* m_pAnimationManagers = nullptr;
    std::unique_ptr<std::set<std::string>> m_pAnimatedProps;
    CCNodeLoaderLibrary* m_pNodeLoaderLibrary = nullptr;
    CCNodeLoaderListener* m_pNodeLoaderListener = nullptr;
    CCBMemberVariableAssigner* m_pMemberVariableAssigner = nullptr;
    CCBSelectorResolver* m_pSelectorResolver = nullptr;
    // Shared with nested readers, so names stay in step with the nodes.
    std::shared_ptr<std::vector<std::string>> m_ownerOutletNames;
    CCArray* m_pOwnerOutletNodes = nullptr;
    CCArray* m_pNodesWithAnimationManagers = nullptr;
    CCArray* m_pAnimationManagersForNodes = nullptr;
    std::shared_ptr<std::vector<std::string>> m_ownerCallbackNames;
    CCArray* m_pOwnerCallbackNodes = nullptr;
    std::string m_CCBRootPath;

    bool m_bFailed = false;
    // Record depth across the chain of nested readers.
    int m_nRecordDepth = 0;
    // The full paths of the files being read on this chain, outermost first.
    std::vector<std::string> m_fileChain;
    std::shared_ptr<int> m_subFileReads;
    // Every node the loaders made in one top-level read, held until it ends
    // (shared with nested readers).
    struct MadeNodes {
        std::vector<CCNode*> nodes;
        void clear() {
            for (CCNode* node : nodes) node->release();
            nodes.clear();
        }
        ~MadeNodes() { clear(); }
    };
    std::shared_ptr<MadeNodes> m_madeNodes;
};

}  // namespace extension
}  // namespace kite
