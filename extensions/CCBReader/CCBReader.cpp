/*
 * Decodes a binary document into a node tree. readNodeGraphFromFile loads the bytes and
 * readNodeGraphFromData prepares the read. readFileWithCleanUp checks the header, reads the string
 * cache and the sequences, then calls readNodeGraph, which builds each record through the loader
 * the library gives for its class, stores timelines in the animation manager and swaps CCBFile
 * placeholders for their embedded roots. Sub-files are read by child readers that share the
 * owner's outlet and callback names, the sub-file counter and the made-node list with their
 * parent. A decoding error sets one failure flag, after which every decoder returns zero or empty,
 * so callers test the flag after a run of reads.
 */
#include "extensions/CCBReader/CCBReader.h"

#include <cstring>

#include "extensions/CCBReader/CCNodeLoader.h"
#include "extensions/CCBReader/CCNodeLoaderLibrary.h"
#include "kite/CCDirector.h"
#include "kite/cocoa/CCString.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/platform/CCCommon.h"
#include "kite/platform/CCFileUtils.h"
#include "kite/sprite_nodes/CCSpriteFrame.h"
#include "kite/sprite_nodes/CCSpriteFrameCache.h"
#include "kite/textures/CCTexture2D.h"
#include "kite/textures/CCTextureCache.h"

namespace kite {
namespace extension {

// ----- CCBFile

CCBFile::~CCBFile() {
    // Gives up the embedded root held by setCCBFileNode; a placeholder whose node the reader
    // already took over holds none.
    if (m_pCCBFileNode) m_pCCBFileNode->release();
}

CCBFile* CCBFile::create() {
    auto* file = new CCBFile();
    file->autorelease();
    return file;
}

void CCBFile::setCCBFileNode(CCNode* node) {
    // Retains before releasing, so setting the node already held does not free it on the way.
    if (node) node->retain();
    if (m_pCCBFileNode) m_pCCBFileNode->release();
    m_pCCBFileNode = node;
}

// ----- construction

CCBReader::CCBReader(CCNodeLoaderLibrary* library, CCBMemberVariableAssigner* assigner,
                     CCBSelectorResolver* resolver, CCNodeLoaderListener* listener)
    : m_pNodeLoaderLibrary(library),
      m_pNodeLoaderListener(listener),
      m_pMemberVariableAssigner(assigner),
      m_pSelectorResolver(resolver) {
    // Only the library is held; the assigner, resolver and listener are used as given and must
    // outlive the reader.
    if (m_pNodeLoaderLibrary) m_pNodeLoaderLibrary->retain();
    init();
}

CCBReader::CCBReader() { init(); }

// Builds a child reader for a sub-file. The shared pointers make the owner outlet and callback
// names, the sub-file counter and the made-node list one store for the whole read. The outlet and
// callback node arrays are the parent's own arrays, held again. The sprite-sheet set and the file
// chain are copies that the child extends on its own. init then gives the child a fresh animation
// manager and keeps the inherited stores.
CCBReader::CCBReader(CCBReader* parent) {
    m_loadedSpriteSheets = parent->m_loadedSpriteSheets;
    m_pNodeLoaderLibrary = parent->m_pNodeLoaderLibrary;
    if (m_pNodeLoaderLibrary) m_pNodeLoaderLibrary->retain();
    m_pMemberVariableAssigner = parent->m_pMemberVariableAssigner;
    m_pSelectorResolver = parent->m_pSelectorResolver;
    m_pNodeLoaderListener = parent->m_pNodeLoaderListener;
    m_ownerCallbackNames = parent->m_ownerCallbackNames;
    m_pOwnerCallbackNodes = parent->m_pOwnerCallbackNodes;
    if (m_pOwnerCallbackNodes) m_pOwnerCallbackNodes->retain();
    m_ownerOutletNames = parent->m_ownerOutletNames;
    m_pOwnerOutletNodes = parent->m_pOwnerOutletNodes;
    if (m_pOwnerOutletNodes) m_pOwnerOutletNodes->retain();
    m_nRecordDepth = parent->m_nRecordDepth;
    m_fileChain = parent->m_fileChain;
    m_subFileReads = parent->m_subFileReads;
    m_madeNodes = parent->m_madeNodes;
    init();
}

CCBReader::~CCBReader() {
    if (m_pOwner) m_pOwner->release();
    if (m_pData) m_pData->release();
    if (m_pNodeLoaderLibrary) m_pNodeLoaderLibrary->release();
    if (m_pOwnerOutletNodes) m_pOwnerOutletNodes->release();
    if (m_pOwnerCallbackNodes) m_pOwnerCallbackNodes->release();
    if (m_pNodesWithAnimationManagers) m_pNodesWithAnimationManagers->release();
    if (m_pAnimationManagersForNodes) m_pAnimationManagersForNodes->release();
    if (m_pAnimationManager) m_pAnimationManager->release();
    if (m_pAnimationManagers) m_pAnimationManagers->release();
}

bool CCBReader::init() {
    // Each store is made only when absent, so a child reader keeps the ones its constructor took
    // from the parent.
    if (!m_ownerOutletNames) m_ownerOutletNames = std::make_shared<std::vector<std::string>>();
    if (!m_ownerCallbackNames) m_ownerCallbackNames = std::make_shared<std::vector<std::string>>();
    if (!m_subFileReads) m_subFileReads = std::make_shared<int>(0);
    if (!m_madeNodes) m_madeNodes = std::make_shared<MadeNodes>();
    // The manager starts sized to the window, and each read sizes it again. new gives one
    // reference and setAnimationManager takes another, so the release leaves the reader as the
    // only holder.
    auto* manager = new CCBAnimationManager();
    manager->setRootContainerSize(CCDirector::sharedDirector()->getWinSize());
    setAnimationManager(manager);
    manager->release();
    return true;
}

void CCBReader::setAnimationManager(CCBAnimationManager* manager) {
    if (manager) manager->retain();
    if (m_pAnimationManager) m_pAnimationManager->release();
    m_pAnimationManager = manager;
}

void CCBReader::setAnimationManagers(CCDictionary* managers) {
    if (managers) managers->retain();
    if (m_pAnimationManagers) m_pAnimationManagers->release();
    m_pAnimationManagers = managers;
}

// Also resets the cursor, the failure flag and the string cache, so one reader can decode another
// buffer. m_pBytes points into the held data.
void CCBReader::setData(CCData* data) {
    if (data) data->retain();
    if (m_pData) m_pData->release();
    m_pData = data;
    m_pBytes = data ? data->getBytes() : nullptr;
    m_nSize = data ? data->getSize() : 0;
    m_nCurrentByte = 0;
    m_nCurrentBit = 0;
    m_bFailed = false;
    m_stringCache.clear();
}

void CCBReader::setOwner(CCObject* owner) {
    if (owner) owner->retain();
    if (m_pOwner) m_pOwner->release();
    m_pOwner = owner;
}

void CCBReader::setCCBRootPath(const char* path) {
    // A null path is logged and the previous root path stays.
    if (!path) {
        CCLog(kLogError, "assertion failed:(%s) %s", "pCCBRootPath != NULL", "");
        return;
    }
    m_CCBRootPath = path;
}

// ----- entry points

CCNode* CCBReader::readNodeGraphFromFile(const char* fileName) { return readNodeGraphFromFile(fileName, nullptr); }

CCNode* CCBReader::readNodeGraphFromFile(const char* fileName, CCObject* owner) {
    return readNodeGraphFromFile(fileName, owner, CCDirector::sharedDirector()->getWinSize());
}

CCNode* CCBReader::readNodeGraphFromFile(const char* fileName, CCObject* owner, const CCSize& parentSize) {
    // An empty or null name gives no node. A missing extension is added, so "menu" is read as
    // "menu.ccbi", while "menu.ccbi" is left as it is.
    if (!fileName || !*fileName) return nullptr;
    std::string name(fileName);
    if (!endsWith(name, ".ccbi")) name += ".ccbi";
    const std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathFromRelativePath(name.c_str());
    unsigned long size = 0;
    unsigned char* bytes = CCFileUtils::sharedFileUtils()->getFileData(fullPath.c_str(), "rb", &size);
    auto* data = new CCData(bytes, size);
    delete[] bytes;
    // Only a reader with an empty chain records its file here; child readers get theirs in
    // readSubFile. The chain is what refuses a sub-file naming a file already open.
    if (m_fileChain.empty()) m_fileChain.push_back(fullPath);
    CCNode* root = readNodeGraphFromData(data, owner, parentSize);
    data->release();
    return root;
}

CCNode* CCBReader::readNodeGraphFromData(CCData* data, CCObject* owner, const CCSize& parentSize) {
    setData(data);
    setOwner(owner);
    m_pAnimationManager->setRootContainerSize(parentSize);
    // Each read starts with fresh owner outlet and callback node arrays, and with a fresh
    // dictionary that collects every document's manager, keyed by its root's object id.
    if (m_pOwnerOutletNodes) m_pOwnerOutletNodes->release();
    m_pOwnerOutletNodes = new CCArray();
    if (m_pOwnerCallbackNodes) m_pOwnerCallbackNodes->release();
    m_pOwnerCallbackNodes = new CCArray();
    CCDictionary* managers = CCDictionary::create();

    // true: the finished tree's user objects are cleared before the managers are attached below.
    CCNode* root = readFileWithCleanUp(true, managers);
    // Timelines started in sub-files and particle systems hold their nodes
    // through the engine's action manager and scheduler until the nodes are
    // cleaned up. Whatever this read made that is not in the tree it gives
    // (all of it after a fault; a sub-file whose property no loader took)
    // is cleaned up here, or it would live on with nothing to reach it.
    for (CCNode* node : m_madeNodes->nodes) {
        // The walk climbs to the topmost ancestor, so a node inside a subtree that never reached
        // the returned root counts as outside.
        CCNode* top = node;
        while (top->getParent()) top = top->getParent();
        if (!root || top != root) node->cleanup();
    }
    // Emptied so a later read on this reader starts with no nodes listed.
    m_madeNodes->clear();
    if (!root) {
        // The nodes made so far go with the autorelease pool; their managers
        // must not name them afterwards.
        for (CCDictElement* e : *managers) static_cast<CCBAnimationManager*>(e->getObject())->setRootNode(nullptr);
        m_pAnimationManager->setRootNode(nullptr);
        return nullptr;
    }
    // -1 means no auto-play sequence; any other id starts at once with no tween.
    if (m_pAnimationManager->getAutoPlaySequenceId() != -1)
        m_pAnimationManager->runAnimationsForSequenceIdTweenDuration(m_pAnimationManager->getAutoPlaySequenceId(), 0);
    // For JS-controlled documents, index i of the node array and index i of the manager array
    // belong together; both are rebuilt for each read.
    if (m_bJSControlled) {
        if (m_pNodesWithAnimationManagers) m_pNodesWithAnimationManagers->release();
        m_pNodesWithAnimationManagers = new CCArray();
        if (m_pAnimationManagersForNodes) m_pAnimationManagersForNodes->release();
        m_pAnimationManagersForNodes = new CCArray();
    }
    // Runs after cleanUpNodeGraph has cleared the user objects, so the managers set here stay. A
    // manager whose root was cleared is skipped.
    for (CCDictElement* e : *managers) {
        auto* manager = static_cast<CCBAnimationManager*>(e->getObject());
        CCNode* node = manager->getRootNode();
        if (!node) continue;
        node->setUserObject(manager);
        if (m_bJSControlled) {
            m_pNodesWithAnimationManagers->addObject(node);
            m_pAnimationManagersForNodes->addObject(manager);
        }
    }
    return root;
}

CCScene* CCBReader::createSceneWithNodeGraphFromFile(const char* fileName) {
    return createSceneWithNodeGraphFromFile(fileName, nullptr);
}

CCScene* CCBReader::createSceneWithNodeGraphFromFile(const char* fileName, CCObject* owner) {
    return createSceneWithNodeGraphFromFile(fileName, owner, CCDirector::sharedDirector()->getWinSize());
}

// A failed read still gives a scene, just an empty one.
CCScene* CCBReader::createSceneWithNodeGraphFromFile(const char* fileName, CCObject* owner, const CCSize& parentSize) {
    CCNode* root = readNodeGraphFromFile(fileName, owner, parentSize);
    CCScene* scene = CCScene::create();
    if (root) scene->addChild(root);
    return scene;
}

CCNode* CCBReader::readFileWithCleanUp(bool cleanUp, CCDictionary* animationManagers) {
    // Order matters: records name strings by cache index and timelines by sequence id, so both
    // tables must be read before any node. A bad header returns null.
    if (!readHeader()) return nullptr;
    if (!readStringCache() || !readSequences()) return nullptr;
    // Sub-files pass their parent's dictionary, so the managers of every nested document gather in
    // the one made by readNodeGraphFromData.
    setAnimationManagers(animationManagers);
    CCNode* root = readNodeGraph();
    if (!root || m_bFailed) {
        // The root is cleared so the manager names no node that the failed read leaves to the
        // autorelease pool.
        m_pAnimationManager->setRootNode(nullptr);
        return nullptr;
    }
    // A document whose root record is a sub-file ends up with the embedded
    // root in the placeholder's place: the manager follows it.
    if (m_pAnimationManager->getRootNode() != root) m_pAnimationManager->setRootNode(root);
    // The key is the root's object id, so the dictionary holds one manager per document root.
    if (m_pAnimationManagers) m_pAnimationManagers->setObject(m_pAnimationManager, static_cast<int>(root->m_uObjectId));
    // Only the top-level read clears user objects. Child readers pass false, and their trees are
    // cleared with the parent's tree.
    if (cleanUp) cleanUpNodeGraph(root);
    return root;
}

// Clears the user object of the node and of all its descendants, depth first.
void CCBReader::cleanUpNodeGraph(CCNode* node) {
    node->setUserObject(nullptr);
    if (CCArray* children = node->getChildren())
        for (CCObject* child : *children) cleanUpNodeGraph(static_cast<CCNode*>(child));
}

CCNode* CCBReader::readNodeGraph() { return readNodeGraph(nullptr); }

CCNode* CCBReader::readNodeGraph(CCNode* parent) {
    // A failed read stops at once. The guard below raises the depth for this record and lowers it
    // on every return. Sub-file readers start from the parent's depth, so the limit counts records
    // nested across files.
    if (m_bFailed) return nullptr;
    if (m_nRecordDepth >= kMaxRecordDepth) {
        fail("records nested deeper than 256");
        return nullptr;
    }
    struct DepthGuard {
        int& depth;
        explicit DepthGuard(int& d) : depth(d) { ++depth; }
        ~DepthGuard() { --depth; }
    } guard(m_nRecordDepth);

    // Reads the record header: the class name, a controller name only in JS-controlled documents,
    // the assignment kind, and a member name only for a nonzero kind. The failure flag is tested
    // once, after the whole header.
    const std::string className = readCachedString();
    std::string controllerName;
    if (m_bJSControlled) controllerName = readCachedString();
    const int kind = readInt(false);
    std::string memberName;
    if (kind != 0) memberName = readCachedString();
    if (m_bFailed) return nullptr;

    // A class with no loader fails the read with its own message, giving the class and the offset
    // where its header ended.
    CCNodeLoader* loader = m_pNodeLoaderLibrary ? m_pNodeLoaderLibrary->getCCNodeLoader(className.c_str()) : nullptr;
    if (!loader) {
        if (!m_pNodeLoaderLibrary) CCLog(kLogError, "ccbi: a reader without a loader library cannot read '%s'",
                                         className.c_str());
        else CCLog(kLogError, "ccbi: no loader for class '%s' at offset %d", className.c_str(), m_nCurrentByte);
        failQuietly();
        return nullptr;
    }
    CCNode* node = loader->loadCCNode(parent, this);
    if (!node) {
        fail("loader made no node");
        return nullptr;
    }
    // Held and listed so the sweep after the read can clean up this node if it ends up outside the
    // returned tree.
    node->retain();
    m_madeNodes->nodes.push_back(node);
    // The first record read becomes the manager's root; later records leave it.
    if (!m_pAnimationManager->getRootNode()) m_pAnimationManager->setRootNode(node);
    if (m_bJSControlled && node == m_pAnimationManager->getRootNode())
        m_pAnimationManager->setDocumentControllerName(controllerName);

    // Animated properties: sequence id -> property name -> its keyframes.
    m_pAnimatedProps.reset(new std::set<std::string>());
    const unsigned int seqCount = static_cast<unsigned int>(readInt(false));
    // checkCount fails any count larger than the bytes left: 300 sequences with 120 bytes
    // remaining ends the read before the loop runs. A record without timelines gets no dictionary.
    if (!checkCount(seqCount, "animated sequence count")) return nullptr;
    CCDictionary* seqs = seqCount > 0 ? CCDictionary::create() : nullptr;
    for (unsigned int i = 0; i < seqCount; ++i) {
        const int seqId = readInt(false);
        CCDictionary* props = CCDictionary::create();
        const unsigned int propCount = static_cast<unsigned int>(readInt(false));
        if (!checkCount(propCount, "animated property count")) return nullptr;
        for (unsigned int j = 0; j < propCount; ++j) {
            auto* prop = new CCBSequenceProperty();
            prop->autorelease();
            prop->setName(readCachedString().c_str());
            prop->setType(readInt(false));
            m_pAnimatedProps->insert(prop->getName());
            const unsigned int keyframes = static_cast<unsigned int>(readInt(false));
            if (!checkCount(keyframes, "keyframe count")) return nullptr;
            for (unsigned int k = 0; k < keyframes; ++k) {
                // The property's type, as read from the file, decides how many bytes each
                // keyframe's value takes.
                CCBKeyframe* keyframe = readKeyframe(prop->getType());
                if (m_bFailed) return nullptr;
                prop->getKeyframes()->addObject(keyframe);
            }
            if (m_bFailed) return nullptr;
            // A property with an empty name is read through but not stored.
            if (*prop->getName()) props->setObject(prop, std::string(prop->getName()));
        }
        if (m_bFailed) return nullptr;
        seqs->setObject(props, seqId);
    }
    // Only a record with at least one sequence is registered with the manager.
    if (seqs && seqs->count() > 0) m_pAnimationManager->addNode(node, seqs);

    // Properties come after the timelines; for a CCBFile placeholder, this is where its "ccbFile"
    // property hands it the embedded root.
    loader->parseProperties(node, parent, this);
    if (m_bFailed) return nullptr;

    if (CCBFile* ccbFile = dynamic_cast<CCBFile*>(node)) {
        if (CCNode* embedded = ccbFile->getCCBFileNode()) {
            // The embedded root takes the placeholder's position, rotation, scale, tag and anchor
            // rule and is made visible, so it sits where the placeholder stood.
            embedded->setPosition(ccbFile->getPosition());
            embedded->setRotation(ccbFile->getRotation());
            embedded->setScaleX(ccbFile->getScaleX());
            embedded->setScaleY(ccbFile->getScaleY());
            embedded->setTag(ccbFile->getTag());
            embedded->ignoreAnchorPointForPosition(ccbFile->isIgnoreAnchorPointForPosition());
            embedded->setVisible(true);
            // Keep the embedded root alive past the placeholder's release.
            embedded->retain();
            embedded->autorelease();
            // If the placeholder was the document root, the embedded root replaces it as the
            // manager's root, and the placeholder's timelines move to it. The placeholder then
            // drops its hold, and node now names the embedded root, so the parent adds it and the
            // member assignment below names it.
            if (m_pAnimationManager->getRootNode() == ccbFile) m_pAnimationManager->setRootNode(embedded);
            m_pAnimationManager->moveAnimationsFromNode(ccbFile, embedded);
            ccbFile->setCCBFileNode(nullptr);
            node = embedded;
        } else {
            CCLog(kLogError, "ccbi: a CCBFile record at offset %d has no document; the placeholder stays",
                  m_nCurrentByte);
        }
    }

    if (kind != 0) {
        if (!m_bJSControlled) {
            // Kind 1 assigns to the document root and kind 2 to the owner; any other kind, or a
            // missing target, assigns nothing. The target itself is asked first when it is an
            // assigner, and the reader's assigner is asked only when the target declines.
            CCObject* target = kind == 1 ? m_pAnimationManager->getRootNode() : kind == 2 ? m_pOwner : nullptr;
            if (target) {
                bool assigned = false;
                if (auto* own = dynamic_cast<CCBMemberVariableAssigner*>(target))
                    assigned = own->assignMemberVariable(target, memberName.c_str(), node);
                if (!assigned && m_pMemberVariableAssigner)
                    m_pMemberVariableAssigner->assignMemberVariable(target, memberName.c_str(), node);
            }
        } else if (kind == 1) {
            // JS-controlled documents record the name and node instead: kind 1 goes to the
            // manager's document outlets, and any other nonzero kind goes to the owner outlets
            // shared with sub-file readers.
            m_pAnimationManager->addDocumentOutletName(memberName);
            m_pAnimationManager->addDocumentOutletNode(node);
        } else {
            m_ownerOutletNames->push_back(memberName);
            m_pOwnerOutletNodes->addObject(node);
        }
    }
    m_pAnimatedProps.reset();

    // Each child is read whole, with this node as its parent, before it is added; a failed child
    // fails every record above it.
    const unsigned int childCount = static_cast<unsigned int>(readInt(false));
    if (!checkCount(childCount, "child count")) return nullptr;
    for (unsigned int i = 0; i < childCount; ++i) {
        CCNode* child = readNodeGraph(node);
        if (!child || m_bFailed) return nullptr;
        node->addChild(child);
    }

    // A node that is itself a listener is told instead of the reader's listener, never both.
    if (auto* listener = dynamic_cast<CCNodeLoaderListener*>(node)) listener->onNodeLoadFinished(node, loader);
    else if (m_pNodeLoaderListener) m_pNodeLoaderListener->onNodeLoadFinished(node, loader);
    return node;
}

// ----- sub-files

CCNode* CCBReader::readSubFile(const std::string& path, CCNode* parent) {
    // Three limits refuse a sub-file, each logged and giving null. The first is a chain already
    // holding more than kMaxFileDepth paths. The second is a path already open on this chain. The
    // third is kMaxSubFileReads sub-files already read, counted across all readers sharing the
    // counter.
    const std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathFromRelativePath(path.c_str());
    if (static_cast<int>(m_fileChain.size()) > kMaxFileDepth) {
        CCLog(kLogError, "ccbi: sub-file '%s' nested deeper than %d files; none", path.c_str(), kMaxFileDepth);
        return nullptr;
    }
    for (const std::string& open : m_fileChain) {
        if (open == fullPath) {
            CCLog(kLogError, "ccbi: sub-file '%s' is already being read on this chain; none", path.c_str());
            return nullptr;
        }
    }
    if (*m_subFileReads >= kMaxSubFileReads) {
        CCLog(kLogError, "ccbi: more than %d sub-files in one read; '%s' gives none", kMaxSubFileReads, path.c_str());
        return nullptr;
    }
    // Counted before the read, so a sub-file that then fails still uses up a slot.
    ++*m_subFileReads;

    unsigned long size = 0;
    unsigned char* bytes = CCFileUtils::sharedFileUtils()->getFileData(fullPath.c_str(), "rb", &size);
    auto* child = new CCBReader(this);
    child->autorelease();
    // The sub-document is sized to the parent node's content size, or to this document's container
    // size when there is no parent.
    child->getAnimationManager()->setRootContainerSize(parent ? parent->getContentSize()
                                                              : m_pAnimationManager->getRootContainerSize());
    auto* data = new CCData(bytes, size);
    delete[] bytes;
    child->setData(data);
    data->release();
    // The child shares the owner and adds the sub-file's path to its copy of the chain, so deeper
    // files see every path from the top.
    child->setOwner(m_pOwner);
    child->m_fileChain.push_back(fullPath);
    // The record depth goes on from this reader's.
    child->m_nRecordDepth = m_nRecordDepth;

    // false: no user-object cleanup here, and the child's manager joins the shared managers
    // dictionary.
    CCNode* root = child->readFileWithCleanUp(false, m_pAnimationManagers);
    if (!root) {
        CCLog(kLogError, "ccbi: sub-file '%s' gave no node", path.c_str());
        return nullptr;
    }
    // The sub-document's auto-play sequence starts as soon as the sub-file is read, before the
    // embedding document finishes.
    if (child->getAnimationManager()->getAutoPlaySequenceId() != -1)
        child->getAnimationManager()->runAnimationsForSequenceIdTweenDuration(
            child->getAnimationManager()->getAutoPlaySequenceId(), 0);
    return root;
}

// ----- decoders

void CCBReader::fail(const char* what) {
    // Only the first error is logged, so the reported offset is where decoding first went wrong;
    // later calls change nothing.
    if (m_bFailed) return;
    m_bFailed = true;
    CCLog(kLogError, "ccbi: %s at offset %d", what, m_nCurrentByte);
}

bool CCBReader::checkCount(unsigned int count, const char* what) {
    if (m_bFailed) return false;
    // A read that has already failed returns false without a new message; this check sets the flag
    // itself with its own message.
    const unsigned long remaining = m_nSize - static_cast<unsigned long>(m_nCurrentByte);
    if (count > remaining) {
        CCLog(kLogError, "ccbi: %s %u past the data (%lu bytes left) at offset %d", what, count, remaining,
              m_nCurrentByte);
        m_bFailed = true;
        return false;
    }
    return true;
}

bool CCBReader::isSafeName(const std::string& name) {
    // A name is refused when it starts with '/' or when any '/'-separated part is exactly "..".
    // "a/../b" fails at its second part, while "a..b/c" passes because no part is exactly "..". An
    // empty name passes.
    bool safe = name.empty() || name[0] != '/';
    for (size_t start = 0; safe && start <= name.size();) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) safe = false;
        start = end + 1;
    }
    if (!safe) CCLog(kLogError, "ccbi: file name '%s' leaves the resource root; ignored", name.c_str());
    return safe;
}

bool CCBReader::readHeader() {
    if (!m_pBytes || m_nSize < 4) return false;
    // The first four bytes, read least significant first, must equal the constant, and the next
    // integer must be 4; either mismatch returns false. After them, one byte gives the
    // JS-controlled flag.
    const uint32_t magic = static_cast<uint32_t>(m_pBytes[0]) | static_cast<uint32_t>(m_pBytes[1]) << 8 |
                           static_cast<uint32_t>(m_pBytes[2]) << 16 | static_cast<uint32_t>(m_pBytes[3]) << 24;
    if (magic != 0x63636269u) return false;
    m_nCurrentByte = 4;
    m_nCurrentBit = 0;
    if (readInt(false) != 4 || m_bFailed) return false;
    m_bJSControlled = readBool();
    return !m_bFailed;
}

bool CCBReader::readStringCache() {
    const unsigned int count = static_cast<unsigned int>(readInt(false));
    if (!checkCount(count, "string count")) return false;
    // Each string takes at least its two count bytes.
    if (count * 2ull > m_nSize - static_cast<unsigned long>(m_nCurrentByte)) {
        fail("string count past the data");
        return false;
    }
    m_stringCache.reserve(count);
    for (unsigned int i = 0; i < count && !m_bFailed; ++i) m_stringCache.push_back(readUTF8());
    return !m_bFailed;
}

bool CCBReader::readSequences() {
    // Sequences are appended to the manager's list. Each one is a duration, a name index, an id
    // and a signed chained id; after them comes a signed auto-play id, where -1 means none.
    CCArray* sequences = m_pAnimationManager->getSequences();
    const unsigned int count = static_cast<unsigned int>(readInt(false));
    if (!checkCount(count, "sequence count")) return false;
    for (unsigned int i = 0; i < count; ++i) {
        auto* seq = new CCBSequence();
        seq->autorelease();
        seq->setDuration(readFloat());
        seq->setName(readCachedString().c_str());
        seq->setSequenceId(readInt(false));
        seq->setChainedSequenceId(readInt(true));
        if (m_bFailed) return false;
        sequences->addObject(seq);
    }
    m_pAnimationManager->setAutoPlaySequenceId(readInt(true));
    return !m_bFailed;
}

bool CCBReader::takeBit(bool* ok) {
    // Returns false both for a 0 bit and for running out of data; ok says which of the two
    // happened.
    if (m_bFailed || m_nCurrentByte < 0 || static_cast<unsigned long>(m_nCurrentByte) >= m_nSize) {
        fail("integer code past the end of the data");
        *ok = false;
        return false;
    }
    *ok = true;
    return getBit();
}

bool CCBReader::getBit() {
    if (m_nCurrentByte < 0 || static_cast<unsigned long>(m_nCurrentByte) >= m_nSize) {
        fail("bit past the end of the data");
        return false;
    }
    // Bits come from the least significant end of each byte; after bit 7 the cursor moves to the
    // next byte.
    const bool bit = (m_pBytes[m_nCurrentByte] & (1 << m_nCurrentBit)) != 0;
    if (++m_nCurrentBit >= 8) {
        m_nCurrentBit = 0;
        ++m_nCurrentByte;
    }
    return bit;
}

void CCBReader::alignBits() {
    // A partly used byte is skipped so the next value starts on a byte boundary.
    if (m_nCurrentBit != 0) {
        m_nCurrentBit = 0;
        ++m_nCurrentByte;
    }
}

int CCBReader::readInt(bool isSigned) {
    if (m_bFailed) return 0;
    bool ok = true;
    int zeros = 0;
    // The count of 0 bits before the first 1 says how many more bits follow, and v is that 1 with
    // those bits appended. Unsigned values are v-1; signed ones map odd v to (v-1)/2 and even v to
    // -(v/2). Bits 0,1,1 give v=3, which is 2 unsigned and 1 signed. Bits 0,1,0 give v=2, which is
    // 1 unsigned and -1 signed. A lone 1 gives 0 either way.
    while (!takeBit(&ok)) {
        if (!ok) return 0;
        // 64 bits hold the value: a longer code is no integer of this file.
        if (++zeros > 63) {
            fail("integer code of more than 63 zero bits");
            return 0;
        }
    }
    uint64_t v = 1;
    for (int i = 0; i < zeros; ++i) {
        const bool bit = takeBit(&ok);
        if (!ok) return 0;
        v = (v << 1) | (bit ? 1u : 0u);
    }
    // The integer ends its byte, so readByte and readFloat can follow it.
    alignBits();
    uint64_t result;
    if (isSigned) result = (v & 1) ? (v - 1) / 2 : static_cast<uint64_t>(-static_cast<int64_t>(v / 2));
    else result = v - 1;
    // Only the low 32 bits are kept, so a value beyond int's range wraps.
    return static_cast<int>(static_cast<uint32_t>(result));
}

unsigned char CCBReader::readByte() {
    if (m_bFailed) return 0;
    // The cursor is byte-aligned here, since readInt aligns after each integer.
    if (static_cast<unsigned long>(m_nCurrentByte) >= m_nSize) {
        fail("byte past the end of the data");
        return 0;
    }
    return m_pBytes[m_nCurrentByte++];
}

bool CCBReader::readBool() { return readByte() != 0; }

float CCBReader::readFloat() {
    // A type byte picks the form: 0 to 3 are the constants 0, 1, -1 and 0.5 with no more bytes, 4
    // is a signed integer code, and anything else is four raw bytes, least significant first.
    const unsigned char type = readByte();
    if (m_bFailed) return 0;
    switch (type) {
        case 0: return 0.0f;
        case 1: return 1.0f;
        case 2: return -1.0f;
        case 3: return 0.5f;
        case 4: return static_cast<float>(readInt(true));
        default: {
            if (m_nSize - static_cast<unsigned long>(m_nCurrentByte) < 4) {
                fail("float past the end of the data");
                return 0;
            }
            const unsigned char* p = m_pBytes + m_nCurrentByte;
            const uint32_t bits = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                  static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
            m_nCurrentByte += 4;
            float f;
            std::memcpy(&f, &bits, sizeof f);
            return f;
        }
    }
}

std::string CCBReader::readUTF8() {
    const unsigned int b0 = readByte();
    const unsigned int b1 = readByte();
    if (m_bFailed) return std::string();
    // The length is two bytes, most significant first (0x01 0x02 is 258), unlike the float bytes.
    const unsigned int count = b0 << 8 | b1;
    if (m_nSize - static_cast<unsigned long>(m_nCurrentByte) < count) {
        fail("string past the end of the data");
        return std::string();
    }
    const char* text = reinterpret_cast<const char*>(m_pBytes + m_nCurrentByte);
    // strnlen stops at an embedded zero byte: 5 bytes of "ab", zero, "cd" yield "ab", yet the
    // cursor still moves past all 5 bytes.
    const size_t length = strnlen(text, count);
    m_nCurrentByte += static_cast<int>(count);
    return std::string(text, length);
}

std::string CCBReader::readCachedString() {
    const unsigned int index = static_cast<unsigned int>(readInt(false));
    if (m_bFailed) return std::string();
    if (index >= m_stringCache.size()) {
        fail("string cache index past the cache");
        return std::string();
    }
    return m_stringCache[index];
}

CCSpriteFrame* CCBReader::keyframeSpriteFrame(const std::string& sheet, const std::string& frame) {
    // With no sheet, the frame names an image file under the root path, and the result is one
    // frame covering the whole texture. With a sheet, the sheet is added to the frame cache once
    // per reader and the frame is looked up by name; the loaded-sheet set is copied into child
    // readers. An unsafe or empty name gives no frame.
    if (sheet.empty()) {
        if (frame.empty() || !isSafeName(frame)) return nullptr;
        const std::string path = m_CCBRootPath + frame;
        CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(path.c_str());
        if (!texture) return nullptr;
        const CCSize size = texture->getContentSize();
        return CCSpriteFrame::createWithTexture(texture, CCRect(0, 0, size.width, size.height));
    }
    if (!isSafeName(sheet)) return nullptr;
    const std::string sheetPath = m_CCBRootPath + sheet;
    if (m_loadedSpriteSheets.count(sheetPath) == 0) {
        CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(sheetPath.c_str());
        m_loadedSpriteSheets.insert(sheetPath);
    }
    return CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(frame.c_str());
}

CCBKeyframe* CCBReader::readKeyframe(int propertyType) {
    auto* keyframe = new CCBKeyframe();
    keyframe->autorelease();
    keyframe->setTime(readFloat());
    const int easing = readInt(false);
    keyframe->setEasingType(easing);
    // The easing option is present only for easing types 2 through 7; other types store 0 and read
    // no bytes.
    keyframe->setEasingOpt(easing >= 2 && easing <= 7 ? readFloat() : 0.0f);
    CCObject* value = nullptr;
    // The property type decides the value's bytes. Position and scale lock take two floats,
    // degrees one float, check and byte one byte each, colour three bytes, and a sprite frame two
    // cache strings. A type with no case reads nothing and leaves no value.
    switch (propertyType) {
        case CCNodeLoader::kCCBPropTypePosition:
        case CCNodeLoader::kCCBPropTypeScaleLock: {
            const float x = readFloat();
            const float y = readFloat();
            value = CCArray::create(CCBValue::create(x), CCBValue::create(y));
            break;
        }
        case CCNodeLoader::kCCBPropTypeDegrees: value = CCBValue::create(readFloat()); break;
        case CCNodeLoader::kCCBPropTypeCheck: value = CCBValue::create(readBool()); break;
        case CCNodeLoader::kCCBPropTypeByte: value = CCBValue::create(readByte()); break;
        case CCNodeLoader::kCCBPropTypeColor3: {
            ccColor3B c;
            c.r = readByte();
            c.g = readByte();
            c.b = readByte();
            value = ccColor3BWapper::create(c);
            break;
        }
        case CCNodeLoader::kCCBPropTypeSpriteFrame: {
            const std::string sheet = readCachedString();
            const std::string frame = readCachedString();
            if (!m_bFailed) value = keyframeSpriteFrame(sheet, frame);
            break;
        }
        default: break;
    }
    // The keyframe is returned even after an error; the caller tests the failure flag.
    if (!m_bFailed) keyframe->setValue(value);
    return keyframe;
}

// ----- collections

void CCBReader::addOwnerCallbackName(const std::string& name) { m_ownerCallbackNames->push_back(name); }

void CCBReader::addOwnerCallbackNode(CCNode* node) {
    // Ignored for a null node, and before a read has made the array.
    if (m_pOwnerCallbackNodes && node) m_pOwnerCallbackNodes->addObject(node);
}

// Document callbacks go to the current animation manager, beside its outlets.
void CCBReader::addDocumentCallbackName(const std::string& name) {
    m_pAnimationManager->addDocumentCallbackName(name);
}

void CCBReader::addDocumentCallbackNode(CCNode* node) { m_pAnimationManager->addDocumentCallbackNode(node); }

CCArray* CCBReader::getOwnerCallbackNames() {
    // Builds a new autoreleased array of string copies in the order the names were added; names
    // added by sub-file readers are included because the store is shared.
    CCArray* names = CCArray::createWithCapacity(static_cast<unsigned int>(m_ownerCallbackNames->size()));
    for (const std::string& n : *m_ownerCallbackNames) names->addObject(CCString::create(n));
    return names;
}

CCArray* CCBReader::getOwnerOutletNames() {
    CCArray* names = CCArray::createWithCapacity(static_cast<unsigned int>(m_ownerOutletNames->size()));
    for (const std::string& n : *m_ownerOutletNames) names->addObject(CCString::create(n));
    return names;
}

// ----- helpers

bool CCBReader::endsWith(const std::string& text, const std::string& suffix) {
    // Case-sensitive: "a.CCBI" does not end with ".ccbi".
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string CCBReader::lastPathComponent(const std::string& path) {
    // "ui/menu.ccbi" gives "menu.ccbi"; a path without '/' is returned whole.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string CCBReader::deletePathExtension(const std::string& path) {
    // "sprites/hero.png" gives "sprites/hero"; only the last dot counts, so "a.b.png" gives "a.b".
    const size_t dot = path.rfind('.');
    return dot == std::string::npos ? path : path.substr(0, dot);
}

std::string CCBReader::toLowerCase(const std::string& text) {
    std::string out(text);
    // Changes ASCII letters only; other bytes pass through unchanged.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace extension
}  // namespace kite
