// CCBAnimationManager: the timelines of one ".ccbi" document as the reader
// leaves them: the document's sequences, its auto-play sequence, its root
// node, each animated node's keyframed properties per sequence and each
// node's base values (the values the document sets outside any timeline),
// and the outlets and callbacks of JS-controlled documents.
//
// The root node keeps its manager as its user object, so the manager never
// takes a reference on its own root node, wherever it names it (the root
// field, the node keys of its two stores, its document node lists): a read
// document is freed with its root. Every other node it names it holds.
//
// Starting a sequence here records which sequence runs; turning keyframes
// into actions lives beside it.
#pragma once

#include <string>
#include <vector>

#include "enginesrc/common/memory/classmempool.h"
#include "extensions/CCBReader/CCBSequence.h"
#include "kite/base_nodes/CCNode.h"
#include "kite/cocoa/CCArray.h"
#include "kite/cocoa/CCDictionary.h"
#include "kite/cocoa/CCGeometry.h"

namespace kite {
namespace extension {

class CCBAnimationManagerDelegate {
public:
    KITE_MEM_POOL_DECLARE();

    virtual ~CCBAnimationManagerDelegate() {}
    virtual void onSequenceFinished(const char* name) = 0;
};

typedef void (CCObject::*SEL_CCBCompletion)();

class CCBAnimationManager : public CCObject {
public:
    KITE_MEM_POOL_DECLARE();

    CCBAnimationManager();
    ~CCBAnimationManager() override;
    CCBAnimationManager(const CCBAnimationManager&) = delete;
    CCBAnimationManager& operator=(const CCBAnimationManager&) = delete;

    virtual bool init();

    CCArray* getSequences() { return m_pSequences; }
    // Holds the new array and gives up the old one.
    void setSequences(CCArray* sequences);
    int getAutoPlaySequenceId() const { return m_nAutoPlaySequenceId; }
    void setAutoPlaySequenceId(int id) { m_nAutoPlaySequenceId = id; }

    CCNode* getRootNode() const { return m_pRootNode; }
    // Names the root without holding it (see the banner).
    void setRootNode(CCNode* node);
    const CCSize& getRootContainerSize() const { return m_rootContainerSize; }
    void setRootContainerSize(const CCSize& size) { m_rootContainerSize = size; }
    // The node's content size; the root container size for no node.
    CCSize getContainerSize(CCNode* node) const;

    CCBAnimationManagerDelegate* getDelegate() const { return m_pDelegate; }
    void setDelegate(CCBAnimationManagerDelegate* delegate);

    const char* getDocumentControllerName() const { return m_documentControllerName.c_str(); }
    void setDocumentControllerName(const std::string& name) { m_documentControllerName = name; }
    void addDocumentOutletName(const std::string& name);
    void addDocumentOutletNode(CCNode* node);
    void addDocumentCallbackName(const std::string& name);
    void addDocumentCallbackNode(CCNode* node);
    CCArray* getDocumentOutletNames() { return m_pDocumentOutletNames; }
    CCArray* getDocumentCallbackNames() { return m_pDocumentCallbackNames; }
    // New autoreleased arrays of the nodes, in order.
    CCArray* getDocumentOutletNodes() { return ArrayOf(m_documentOutletNodes); }
    CCArray* getDocumentCallbackNodes() { return ArrayOf(m_documentCallbackNodes); }

    std::string getLastCompletedSequenceName() const { return m_lastCompletedSequenceName; }
    // The running sequence's name; null when none runs.
    const char* getRunningSequenceName() const;

    // node's timelines: sequence id -> property name -> CCBSequenceProperty.
    void addNode(CCNode* node, CCDictionary* sequences);
    // Null when the node has none.
    CCDictionary* getNodeSequences(CCNode* node) const;
    void setBaseValue(CCObject* value, CCNode* node, const char* propertyName);
    CCObject* getBaseValue(CCNode* node, const char* propertyName) const;
    // The nodes with timelines or base values, for tools and tests.
    unsigned int getAnimatedNodeCount() const { return static_cast<unsigned int>(m_nodeSequences.size()); }
    unsigned int getBaseValueNodeCount() const { return static_cast<unsigned int>(m_baseValues.size()); }

    // The first sequence, in list order, of that name; -1 when none.
    int getSequenceId(const char* name) const;
    CCBSequence* getSequence(int id) const;
    // fromNode's timelines and base values become toNode's.
    void moveAnimationsFromNode(CCNode* fromNode, CCNode* toNode);

    // Records the sequence as the running one (none for an unknown id).
    void runAnimationsForSequenceIdTweenDuration(int id, float tween);
    void runAnimationsForSequenceNamedTweenDuration(const char* name, float tween);
    void runAnimationsForSequenceNamed(const char* name);
    void runAnimations(const char* name, float tween) { runAnimationsForSequenceNamedTweenDuration(name, tween); }
    void runAnimations(const char* name) { runAnimationsForSequenceNamed(name); }
    void runAnimations(int id, float tween) { runAnimationsForSequenceIdTweenDuration(id, tween); }

    void setAnimationCompletedCallback(CCObject* target, SEL_CCBCompletion callback);
    void debug() {}

private:
    // A node named by the manager, held unless it is the root.
    struct NodeRef {
        CCNode* node;
        bool held;
    };
    struct NodeEntry {
        NodeRef ref;
        CCDictionary* dict;  // held
    };
    NodeRef Name(CCNode* node) const;
    static void Drop(NodeRef& ref);
    static CCArray* ArrayOf(const std::vector<NodeRef>& refs);
    static NodeEntry* Find(std::vector<NodeEntry>& entries, CCNode* node);
    static const NodeEntry* Find(const std::vector<NodeEntry>& entries, CCNode* node);
    void Rehold(CCNode* oldRoot, CCNode* newRoot);

    CCArray* m_pSequences = nullptr;
    std::vector<NodeEntry> m_nodeSequences;
    std::vector<NodeEntry> m_baseValues;
    int m_nAutoPlaySequenceId = 0;
    CCNode* m_pRootNode = nullptr;
    CCSize m_rootContainerSize;
    CCBAnimationManagerDelegate* m_pDelegate = nullptr;
    CCBSequence* m_pRunningSequence = nullptr;
    CCArray* m_pDocumentOutletNames = nullptr;
    std::vector<NodeRef> m_documentOutletNodes;
    CCArray* m_pDocumentCallbackNames = nullptr;
    std::vector<NodeRef> m_documentCallbackNodes;
    std::string m_documentControllerName;
    std::string m_lastCompletedSequenceName;
    CCObject* m_pCompletionTarget = nullptr;
    SEL_CCBCompletion m_completionCallback = nullptr;
};

}  // namespace extension
}  // namespace kite
