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
// Running a sequence turns each animated node's keyframes into engine
// actions on that node (one CCSequence a property: an optional wait, then
// one eased action per pair of neighbouring keyframes), resets what the
// sequence leaves alone to its base value, and has the root run the
// completion step: a wait of the sequence's duration, then
// sequenceCompleted, which tells the delegate and the callback and starts
// the chained sequence. The root stopping its actions is what cancels a
// pending completion, so a sequence started over another one silences it.
//
// Keyframe values come from a hostile file: a value that is not of its
// property's kind (a colour under "rotation", say) is logged and skipped,
// and a time that is negative or not a number counts as 0.
#pragma once

#include <string>
#include <vector>

#include "enginesrc/common/memory/classmempool.h"
#include "extensions/CCBReader/CCBSequence.h"
#include "kite/actions/CCActionInstant.h"
#include "kite/actions/CCActionInterval.h"
#include "kite/base_nodes/CCNode.h"
#include "kite/cocoa/CCArray.h"
#include "kite/cocoa/CCDictionary.h"
#include "kite/cocoa/CCGeometry.h"

namespace kite {
class CCSpriteFrame;
namespace extension {

// Turns its target from the rotation it finds at start to the destination,
// unwrapped: 350 to 10 degrees goes back through 180.
class CCBRotateTo : public CCActionInterval {
public:
    KITE_MEM_POOL_DECLARE();

    static CCBRotateTo* create(float duration, float angle);
    bool initWithDuration(float duration, float angle);

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    void update(float t) override;

private:
    float m_fStartAngle = 0;
    float m_fDstAngle = 0;
    float m_fDiffAngle = 0;
};

// Shows a frame on its target sprite (a target that is no sprite is left
// alone).
class CCBSetSpriteFrame : public CCActionInstant {
public:
    KITE_MEM_POOL_DECLARE();

    CCBSetSpriteFrame() = default;
    ~CCBSetSpriteFrame() override;
    CCBSetSpriteFrame(const CCBSetSpriteFrame&) = delete;
    CCBSetSpriteFrame& operator=(const CCBSetSpriteFrame&) = delete;

    static CCBSetSpriteFrame* create(CCSpriteFrame* frame);
    // Holds the frame.
    bool initWithSpriteFrame(CCSpriteFrame* frame);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float t) override;

private:
    CCSpriteFrame* m_pSpriteFrame = nullptr;
};

class CCBKeyframe;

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
    // Null when the node has none.
    CCDictionary* getBaseValues(CCNode* node) const;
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

    // Stops what runs, sets every animated property to its first keyframe
    // (over `tween` seconds when it is above 0), runs the keyframes and
    // resets the rest to base values. An unknown id (-1) is logged and only
    // stops and resets.
    void runAnimationsForSequenceIdTweenDuration(int id, float tween);
    void runAnimationsForSequenceNamedTweenDuration(const char* name, float tween);
    void runAnimationsForSequenceNamed(const char* name);
    void runAnimations(const char* name, float tween) { runAnimationsForSequenceNamedTweenDuration(name, tween); }
    void runAnimations(const char* name) { runAnimationsForSequenceNamed(name); }
    void runAnimations(int id, float tween) { runAnimationsForSequenceIdTweenDuration(id, tween); }

    void setAnimationCompletedCallback(CCObject* target, SEL_CCBCompletion callback);
    // The completion step's call: records the name, tells the delegate and
    // the callback, then starts the chained sequence (tween 0).
    void sequenceCompleted();
    void debug() {}

    // The steps of a run, open for tools and tests.
    void setFirstFrame(CCNode* node, CCBSequenceProperty* property, float tween);
    void runAction(CCNode* node, CCBSequenceProperty* property, float tween);
    // The action moving the property from keyframe0 (none: from time 0) to
    // keyframe1's value; none for a property without one.
    CCActionInterval* getAction(CCBKeyframe* keyframe0, CCBKeyframe* keyframe1, const char* propertyName, CCNode* node);
    // The action wrapped by the ease of the easing type; the action itself
    // for types without one.
    CCActionInterval* getEaseAction(CCActionInterval* action, int easingType, float easingOpt);
    void setAnimatedProperty(const char* propertyName, CCNode* node, CCObject* value, float tween);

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
