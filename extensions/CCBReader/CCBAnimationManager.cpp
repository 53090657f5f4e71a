/*
 * Plays timeline animations from ccbi data on the nodes of one document. For each node it keeps
 * two dictionaries: its sequences keyed by sequence id, and its base values keyed by property
 * name. Each is stored in a vector entry that retains the node unless that node is the root, and
 * Rehold keeps this rule when the root changes. A run stops each node's actions and sets every
 * animated property to its first keyframe, or tweens to it. It then chains one eased action per
 * pair of keyframes, resets the unanimated properties to their base values, and schedules
 * sequenceCompleted on the root. sequenceCompleted notifies the delegate and the completion
 * target, then may start the chained sequence. CCBRotateTo and CCBSetSpriteFrame are the two
 * actions the keyframes need beyond the stock ones.
 */
#include "extensions/CCBReader/CCBAnimationManager.h"

#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "extensions/CCBReader/CCBReader.h"
#include "extensions/CCBReader/CCBValue.h"
#include "extensions/CCBReader/CCNodeLoader.h"
#include "kite/actions/CCActionEase.h"
#include "kite/base_nodes/CCProtocols.h"
#include "kite/cocoa/CCString.h"
#include "kite/platform/CCCommon.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/sprite_nodes/CCSpriteFrame.h"

namespace kite {
namespace extension {

namespace {

// A keyframe time or duration from the file: negative or not a number
// counts as 0, so no wait runs backwards or forever.
float Seconds(float value) { return value > 0 && std::isfinite(value) ? value : 0; }

// A CCBValue of float kind is taken as it is; any other kind goes through its integer value.
// Anything that is not a CCBValue answers false and leaves out untouched.
bool FloatOf(CCObject* value, float* out) {
    auto* v = dynamic_cast<CCBValue*>(value);
    if (!v) return false;
    *out = v->getKind() == CCBValue::kFloatValue ? v->getFloatValue() : static_cast<float>(v->getIntValue());
    return true;
}

// x and y of a position or scale value (two numbers, a third for the type
// in a base value).
bool PairOf(CCObject* value, float* x, float* y) {
    // Both of the first two entries must convert; otherwise the caller logs the value as the wrong
    // kind.
    auto* array = dynamic_cast<CCArray*>(value);
    if (!array || array->count() < 2) return false;
    return FloatOf(array->objectAtIndex(0), x) && FloatOf(array->objectAtIndex(1), y);
}

// The position or scale type of a node's base value; 0 without one.
int TypeOf(CCObject* base) {
    // A base value with fewer than three entries, or a third entry that is not a CCBValue, counts
    // as type 0.
    auto* array = dynamic_cast<CCArray*>(base);
    if (!array || array->count() < 3) return 0;
    auto* v = dynamic_cast<CCBValue*>(array->objectAtIndex(2));
    return v ? v->getIntValue() : 0;
}

void WrongValue(const char* propertyName) {
    CCLog(kLogError, "ccbi: a value of \"%s\" is not of its kind; skipped", propertyName);
}

void WrongNode(const char* propertyName, const char* needs) {
    CCLog(kLogError, "ccbi: \"%s\" needs a %s; not animated", propertyName, needs);
}

}  // namespace

CCBAnimationManager::CCBAnimationManager() { init(); }

CCBAnimationManager::~CCBAnimationManager() {
    // Each entry holds one reference to its dictionary and, unless the node was the root, one to
    // its node. Both are given back here.
    for (NodeEntry& e : m_nodeSequences) {
        Drop(e.ref);
        e.dict->release();
    }
    for (NodeEntry& e : m_baseValues) {
        Drop(e.ref);
        e.dict->release();
    }
    for (NodeRef& r : m_documentOutletNodes) Drop(r);
    for (NodeRef& r : m_documentCallbackNodes) Drop(r);
    if (m_pSequences) m_pSequences->release();
    if (m_pDocumentOutletNames) m_pDocumentOutletNames->release();
    if (m_pDocumentCallbackNames) m_pDocumentCallbackNames->release();
    // The delegate is counted only when it is also a CCObject, matching setDelegate.
    if (CCObject* d = dynamic_cast<CCObject*>(m_pDelegate)) d->release();
    if (m_pCompletionTarget) m_pCompletionTarget->release();
}

// Only missing arrays are created, so a second init keeps the recorded sequences and names.
bool CCBAnimationManager::init() {
    if (!m_pSequences) m_pSequences = new CCArray();
    if (!m_pDocumentOutletNames) m_pDocumentOutletNames = new CCArray();
    if (!m_pDocumentCallbackNames) m_pDocumentCallbackNames = new CCArray();
    m_completionCallback = nullptr;
    return true;
}

void CCBAnimationManager::setSequences(CCArray* sequences) {
    // The running sequence lives in the old array.
    m_pRunningSequence = nullptr;
    // Held, unlike a plain store: the caller keeps its own reference and the
    // old array is not leaked.
    if (sequences) sequences->retain();
    if (m_pSequences) m_pSequences->release();
    m_pSequences = sequences;
}

// The root is stored without a reference. The held flag tells Drop and Rehold whether a release is
// owed.
CCBAnimationManager::NodeRef CCBAnimationManager::Name(CCNode* node) const {
    const bool held = node != m_pRootNode;
    if (held) node->retain();
    return NodeRef{node, held};
}

void CCBAnimationManager::Drop(NodeRef& ref) {
    // Drop resets the ref, so dropping it twice releases at most once.
    if (ref.held && ref.node) ref.node->release();
    ref.node = nullptr;
    ref.held = false;
}

CCArray* CCBAnimationManager::ArrayOf(const std::vector<NodeRef>& refs) {
    CCArray* array = CCArray::createWithCapacity(static_cast<unsigned int>(refs.size()));
    for (const NodeRef& r : refs) array->addObject(r.node);
    return array;
}

CCBAnimationManager::NodeEntry* CCBAnimationManager::Find(std::vector<NodeEntry>& entries, CCNode* node) {
    for (NodeEntry& e : entries)
        if (e.ref.node == node) return &e;
    return nullptr;
}

const CCBAnimationManager::NodeEntry* CCBAnimationManager::Find(const std::vector<NodeEntry>& entries, CCNode* node) {
    for (const NodeEntry& e : entries)
        if (e.ref.node == node) return &e;
    return nullptr;
}

// Entries naming the new root give up their reference, because the root is not held. Entries
// naming the old root take one, because it is now an ordinary node.
void CCBAnimationManager::Rehold(CCNode* oldRoot, CCNode* newRoot) {
    auto fix = [&](NodeRef& r) {
        if (r.node == newRoot && r.held) {
            r.held = false;
            r.node->release();
        } else if (r.node == oldRoot && oldRoot && !r.held) {
            r.held = true;
            r.node->retain();
        }
    };
    for (NodeEntry& e : m_nodeSequences) fix(e.ref);
    for (NodeEntry& e : m_baseValues) fix(e.ref);
    for (NodeRef& r : m_documentOutletNodes) fix(r);
    for (NodeRef& r : m_documentCallbackNodes) fix(r);
}

void CCBAnimationManager::setRootNode(CCNode* node) {
    // Setting the same root again changes nothing, which keeps Rehold's counts balanced.
    if (node == m_pRootNode) return;
    CCNode* old = m_pRootNode;
    m_pRootNode = node;
    Rehold(old, node);
}

CCSize CCBAnimationManager::getContainerSize(CCNode* node) const {
    // A null node, meaning a node without a parent, measures against the root container.
    return node ? node->getContentSize() : m_rootContainerSize;
}

void CCBAnimationManager::setDelegate(CCBAnimationManagerDelegate* delegate) {
    // The new delegate is retained before the old one is released, so setting the same delegate
    // again does not free it.
    if (CCObject* d = dynamic_cast<CCObject*>(delegate)) d->retain();
    if (CCObject* d = dynamic_cast<CCObject*>(m_pDelegate)) d->release();
    m_pDelegate = delegate;
}

void CCBAnimationManager::addDocumentOutletName(const std::string& name) {
    m_pDocumentOutletNames->addObject(CCString::create(name));
}

void CCBAnimationManager::addDocumentOutletNode(CCNode* node) {
    if (node) m_documentOutletNodes.push_back(Name(node));
}

void CCBAnimationManager::addDocumentCallbackName(const std::string& name) {
    m_pDocumentCallbackNames->addObject(CCString::create(name));
}

void CCBAnimationManager::addDocumentCallbackNode(CCNode* node) {
    if (node) m_documentCallbackNodes.push_back(Name(node));
}

const char* CCBAnimationManager::getRunningSequenceName() const {
    return m_pRunningSequence ? m_pRunningSequence->getName() : nullptr;
}

void CCBAnimationManager::addNode(CCNode* node, CCDictionary* sequences) {
    if (!node || !sequences) return;
    // The new dictionary is retained before any release, so passing the same dictionary again
    // keeps it alive. A second add for the same node replaces its dictionary without retaining the
    // node again.
    sequences->retain();
    if (NodeEntry* e = Find(m_nodeSequences, node)) {
        e->dict->release();
        e->dict = sequences;
        return;
    }
    m_nodeSequences.push_back(NodeEntry{Name(node), sequences});
}

CCDictionary* CCBAnimationManager::getNodeSequences(CCNode* node) const {
    const NodeEntry* e = Find(m_nodeSequences, node);
    return e ? e->dict : nullptr;
}

void CCBAnimationManager::setBaseValue(CCObject* value, CCNode* node, const char* propertyName) {
    if (!node || !propertyName || !*propertyName) return;
    NodeEntry* e = Find(m_baseValues, node);
    if (!e) {
        // The entry owns this new dictionary's first reference; the destructor or a later move
        // releases it.
        m_baseValues.push_back(NodeEntry{Name(node), new CCDictionary()});
        e = &m_baseValues.back();
    }
    // A frame that was not found is recorded as none: nothing to store.
    if (value)
        e->dict->setObject(value, std::string(propertyName));
    else
        e->dict->removeObjectForKey(std::string(propertyName));
}

CCDictionary* CCBAnimationManager::getBaseValues(CCNode* node) const {
    const NodeEntry* e = Find(m_baseValues, node);
    return e ? e->dict : nullptr;
}

CCObject* CCBAnimationManager::getBaseValue(CCNode* node, const char* propertyName) const {
    const NodeEntry* e = Find(m_baseValues, node);
    if (!e || !propertyName) return nullptr;
    return e->dict->objectForKey(std::string(propertyName));
}

int CCBAnimationManager::getSequenceId(const char* name) const {
    if (!name) return -1;
    // Every entry is treated as a CCBSequence. The first name match wins, and no match or a null
    // name gives -1.
    for (CCObject* o : *m_pSequences) {
        auto* seq = static_cast<CCBSequence*>(o);
        if (std::strcmp(seq->getName(), name) == 0) return seq->getSequenceId();
    }
    return -1;
}

CCBSequence* CCBAnimationManager::getSequence(int id) const {
    for (CCObject* o : *m_pSequences) {
        auto* seq = static_cast<CCBSequence*>(o);
        if (seq->getSequenceId() == id) return seq;
    }
    return nullptr;
}

void CCBAnimationManager::moveAnimationsFromNode(CCNode* fromNode, CCNode* toNode) {
    if (!fromNode || !toNode || fromNode == toNode) return;
    // For each store, the source entry's dictionary moves to the target node and replaces any
    // dictionary the target already had. That old dictionary is released.
    for (std::vector<NodeEntry>* store : {&m_baseValues, &m_nodeSequences}) {
        NodeEntry* from = Find(*store, fromNode);
        if (!from) continue;
        CCDictionary* dict = from->dict;
        Drop(from->ref);
        // The dictionary was saved before the erase, which invalidates from. The target is
        // searched only afterwards because the erase shifts later entries.
        store->erase(store->begin() + (from - store->data()));
        if (NodeEntry* to = Find(*store, toNode)) {
            to->dict->release();
            to->dict = dict;
        } else {
            store->push_back(NodeEntry{Name(toNode), dict});
        }
    }
}

void CCBAnimationManager::runAnimationsForSequenceIdTweenDuration(int id, float tween) {
    // This is only logged; the run still goes on with id -1.
    if (id == -1) CCLog(kLogError, "assertion failed:(%s) %s", "nSeqId != -1", "Sequence id couldn't be found");
    // A negative or NaN tween counts as 0, because !(NaN > 0) is true.
    if (!(tween > 0)) tween = 0;
    // Stopping the root also cancels the completion wait of any earlier run.
    if (m_pRootNode) m_pRootNode->stopAllActions();

    // A copy of the nodes: a node's setter may reach user code that drops a
    // node from this manager.
    std::vector<CCNode*> nodes;
    nodes.reserve(m_nodeSequences.size());
    for (NodeEntry& e : m_nodeSequences) {
        // Each node is retained so it outlives its removal from the manager during the loop; the
        // release after the loop balances this.
        e.ref.node->retain();
        nodes.push_back(e.ref.node);
    }
    for (CCNode* node : nodes) {
        node->stopAllActions();
        // This set records the properties this sequence animates, so their base values are not
        // applied over the animation below.
        std::set<std::string> animated;
        CCDictionary* sequences = getNodeSequences(node);
        auto* properties = sequences ? dynamic_cast<CCDictionary*>(sequences->objectForKey(id)) : nullptr;
        if (properties) {
            for (CCDictElement* e : *properties) {
                auto* property = dynamic_cast<CCBSequenceProperty*>(e->getObject());
                if (!property) continue;
                animated.insert(property->getName());
                setFirstFrame(node, property, tween);
                runAction(node, property, tween);
            }
        }
        if (CCDictionary* base = getBaseValues(node)) {
            for (CCDictElement* e : *base) {
                if (animated.count(e->getStrKey()) != 0 || !e->getObject()) continue;
                setAnimatedProperty(e->getStrKey(), node, e->getObject(), tween);
            }
        }
    }
    for (CCNode* node : nodes) node->release();

    CCBSequence* sequence = getSequence(id);
    if (sequence && m_pRootNode) {
        // For example, a 2-second sequence with a 0.5-second tween calls sequenceCompleted after
        // 2.5 seconds.
        CCFiniteTimeAction* wait = CCDelayTime::create(Seconds(sequence->getDuration()) + tween);
        CCFiniteTimeAction* done = CCCallFunc::create(this, callfunc_selector(CCBAnimationManager::sequenceCompleted));
        m_pRootNode->runAction(CCSequence::createWithTwoActions(wait, done));
    }
    // This is set even when the sequence was not found, which leaves no sequence running.
    m_pRunningSequence = sequence;
}

void CCBAnimationManager::runAnimationsForSequenceNamedTweenDuration(const char* name, float tween) {
    runAnimationsForSequenceIdTweenDuration(getSequenceId(name), tween);
}

void CCBAnimationManager::runAnimationsForSequenceNamed(const char* name) {
    runAnimationsForSequenceNamedTweenDuration(name, 0);
}

void CCBAnimationManager::setAnimationCompletedCallback(CCObject* target, SEL_CCBCompletion callback) {
    if (target) target->retain();
    if (m_pCompletionTarget) m_pCompletionTarget->release();
    m_pCompletionTarget = target;
    m_completionCallback = callback;
}

void CCBAnimationManager::sequenceCompleted() {
    // When no sequence is running, nothing is reported.
    if (!m_pRunningSequence) return;
    // The delegate and the callback may start another sequence or drop
    // the document: keep this manager and the finished sequence alive.
    retain();
    CCBSequence* finished = m_pRunningSequence;
    finished->retain();
    m_lastCompletedSequenceName = finished->getName();
    if (m_pDelegate) m_pDelegate->onSequenceFinished(m_lastCompletedSequenceName.c_str());
    if (m_pCompletionTarget && m_completionCallback) (m_pCompletionTarget->*m_completionCallback)();
    // The chained id is read while finished is still retained.
    const int chained = finished->getChainedSequenceId();
    finished->release();
    // A callback that started a sequence of its own has the last word; one
    // that took the document off the stage ends its chain (the actions of a
    // chained run would hold the nodes with nothing left to stop them).
    if (m_pRunningSequence == finished) {
        m_pRunningSequence = nullptr;
        // A document without a root counts as on stage.
        const bool onStage = !m_pRootNode || m_pRootNode->isRunning();
        if (chained != -1 && onStage) runAnimationsForSequenceIdTweenDuration(chained, 0);
    }
    // This release balances the retain at the start.
    release();
}

// ------------------------------------------------------------ the steps of a
// run

void CCBAnimationManager::setFirstFrame(CCNode* node, CCBSequenceProperty* property, float tween) {
    // When there is a first keyframe, its value wins; the base value is the fallback only when the
    // property has no keyframes. With a tween, setAnimatedProperty turns either one into a timed
    // move.
    CCArray* keyframes = property->getKeyframes();
    if (keyframes && keyframes->count() > 0) {
        auto* first = dynamic_cast<CCBKeyframe*>(keyframes->objectAtIndex(0));
        if (first) setAnimatedProperty(property->getName(), node, first->getValue(), tween);
        return;
    }
    CCObject* base = getBaseValue(node, property->getName());
    if (!base) {
        CCLog(kLogError, "assertion failed:(%s) %s", "baseValue", "No baseValue found for property");
        return;
    }
    setAnimatedProperty(property->getName(), node, base, tween);
}

void CCBAnimationManager::runAction(CCNode* node, CCBSequenceProperty* property, float tween) {
    CCArray* keyframes = property->getKeyframes();
    // With fewer than two keyframes there is nothing to interpolate; setFirstFrame has already
    // placed the single value.
    if (!keyframes || keyframes->count() < 2) return;
    CCArray* actions = CCArray::create();
    auto* first = dynamic_cast<CCBKeyframe*>(keyframes->objectAtIndex(0));
    // For example, a first keyframe at 0.5 seconds with a tween of 0.25 gives a 0.75-second wait
    // before the first interval.
    const float delay = (first ? Seconds(first->getTime()) : 0) + tween;
    if (delay > 0) actions->addObject(CCDelayTime::create(delay));
    for (unsigned int i = 0; i + 1 < keyframes->count(); ++i) {
        auto* kf0 = dynamic_cast<CCBKeyframe*>(keyframes->objectAtIndex(i));
        auto* kf1 = dynamic_cast<CCBKeyframe*>(keyframes->objectAtIndex(i + 1));
        if (!kf0 || !kf1) continue;
        if (CCActionInterval* action = getAction(kf0, kf1, property->getName(), node))
            actions->addObject(getEaseAction(action, kf0->getEasingType(), kf0->getEasingOpt()));
    }
    if (actions->count() == 0) return;
    if (CCFiniteTimeAction* sequence = CCSequence::create(actions)) node->runAction(sequence);
}

CCActionInterval* CCBAnimationManager::getAction(CCBKeyframe* keyframe0, CCBKeyframe* keyframe1,
                                                 const char* propertyName, CCNode* node) {
    if (!keyframe1 || !propertyName || !node) return nullptr;
    // A null first keyframe means the interval starts at 0, as setAnimatedProperty's one-keyframe
    // tween needs.
    const float start = keyframe0 ? Seconds(keyframe0->getTime()) : 0;
    // The difference is clamped too. Keyframes at 1.0 and 0.5 give a duration of 0, not -0.5.
    const float duration = Seconds(Seconds(keyframe1->getTime()) - start);
    CCObject* value = keyframe1->getValue();
    const std::string name = propertyName;

    if (name == "rotation") {
        float angle;
        if (!FloatOf(value, &angle)) return WrongValue(propertyName), nullptr;
        // CCBRotateTo interpolates straight from the current angle to the target. Going from 350
        // to 10, it turns back through 340 degrees.
        return CCBRotateTo::create(duration, angle);
    }
    if (name == "opacity") {
        auto* v = dynamic_cast<CCBValue*>(value);
        if (!v) return WrongValue(propertyName), nullptr;
        if (!dynamic_cast<CCRGBAProtocol*>(node))
            return WrongNode(propertyName, "node with colour and opacity"), nullptr;
        return CCFadeTo::create(duration, v->getByteValue());
    }
    if (name == "color") {
        auto* c = dynamic_cast<ccColor3BWapper*>(value);
        if (!c) return WrongValue(propertyName), nullptr;
        if (!dynamic_cast<CCSprite*>(node)) return WrongNode(propertyName, "sprite"), nullptr;
        const ccColor3B& rgb = c->getColor();
        return CCTintTo::create(duration, rgb.r, rgb.g, rgb.b);
    }
    if (name == "visible") {
        auto* v = dynamic_cast<CCBValue*>(value);
        if (!v) return WrongValue(propertyName), nullptr;
        CCFiniteTimeAction* toggle = v->getBoolValue() ? static_cast<CCFiniteTimeAction*>(CCShow::create())
                                                       : static_cast<CCFiniteTimeAction*>(CCHide::create());
        // Visibility changes at the end of the interval, not gradually.
        return CCSequence::createWithTwoActions(CCDelayTime::create(duration), toggle);
    }
    if (name == "displayFrame") {
        auto* frame = dynamic_cast<CCSpriteFrame*>(value);
        if (!frame) return WrongValue(propertyName), nullptr;
        if (!dynamic_cast<CCSprite*>(node)) return WrongNode(propertyName, "sprite"), nullptr;
        return CCSequence::createWithTwoActions(CCDelayTime::create(duration), CCBSetSpriteFrame::create(frame));
    }
    if (name == "position") {
        float x, y;
        if (!PairOf(value, &x, &y)) return WrongValue(propertyName), nullptr;
        // The position type comes from the node's base value, because keyframe values carry only x
        // and y.
        const int type = TypeOf(getBaseValue(node, propertyName));
        const CCPoint to = getAbsolutePosition(CCPoint(x, y), type, getContainerSize(node->getParent()), propertyName);
        return CCMoveTo::create(duration, to);
    }
    if (name == "scale") {
        float x, y;
        if (!PairOf(value, &x, &y)) return WrongValue(propertyName), nullptr;
        // Type 1 scales are multiplied by the resolution scale here; the instant path leaves that
        // to setRelativeScale.
        if (TypeOf(getBaseValue(node, propertyName)) == 1) {
            x *= CCBReader::getResolutionScale();
            y *= CCBReader::getResolutionScale();
        }
        return CCScaleTo::create(duration, x, y);
    }
    // An unknown property yields no action and, unlike setAnimatedProperty, no log line.
    return nullptr;
}

CCActionInterval* CCBAnimationManager::getEaseAction(CCActionInterval* action, int easingType, float easingOpt) {
    if (!action) return nullptr;
    // Type 1, which setAnimatedProperty uses for its tween keyframe, and any number outside 2 to
    // 13 return the action without easing. The bounce and back cases ignore easingOpt.
    switch (easingType) {
        case 2: return CCEaseIn::create(action, easingOpt);
        case 3: return CCEaseOut::create(action, easingOpt);
        case 4: return CCEaseInOut::create(action, easingOpt);
        case 5: return CCEaseElasticIn::create(action, easingOpt);
        case 6: return CCEaseElasticOut::create(action, easingOpt);
        case 7: return CCEaseElasticInOut::create(action, easingOpt);
        case 8: return CCEaseBounceIn::create(action);
        case 9: return CCEaseBounceOut::create(action);
        case 10: return CCEaseBounceInOut::create(action);
        case 11: return CCEaseBackIn::create(action);
        case 12: return CCEaseBackOut::create(action);
        case 13: return CCEaseBackInOut::create(action);
        default: return action;
    }
}

void CCBAnimationManager::setAnimatedProperty(const char* propertyName, CCNode* node, CCObject* value, float tween) {
    if (!propertyName || !node) return;
    // With a tween, a keyframe at time tween is built and moved to from the current value. A tween
    // of 0.3 gives a 0.3-second action from start 0.
    if (tween > 0) {
        auto* keyframe = new CCBKeyframe();
        keyframe->autorelease();
        keyframe->setValue(value);
        keyframe->setTime(tween);
        keyframe->setEasingType(1);
        if (CCActionInterval* action = getAction(nullptr, keyframe, propertyName, node)) node->runAction(action);
        return;
    }
    const std::string name = propertyName;
    if (name == "position") {
        float x, y;
        if (!PairOf(value, &x, &y)) return WrongValue(propertyName);
        const int type = TypeOf(getBaseValue(node, propertyName));
        node->setPosition(getAbsolutePosition(CCPoint(x, y), type, getContainerSize(node->getParent()), propertyName));
    } else if (name == "scale") {
        float x, y;
        if (!PairOf(value, &x, &y)) return WrongValue(propertyName);
        setRelativeScale(node, x, y, TypeOf(getBaseValue(node, propertyName)), propertyName);
    } else if (name == "rotation") {
        float angle;
        if (!FloatOf(value, &angle)) return WrongValue(propertyName);
        node->setRotation(angle);
    } else if (name == "opacity") {
        auto* v = dynamic_cast<CCBValue*>(value);
        if (!v) return WrongValue(propertyName);
        auto* rgba = dynamic_cast<CCRGBAProtocol*>(node);
        if (!rgba) return WrongNode(propertyName, "node with colour and opacity");
        rgba->setOpacity(v->getByteValue());
    } else if (name == "displayFrame") {
        auto* frame = dynamic_cast<CCSpriteFrame*>(value);
        if (!frame) return WrongValue(propertyName);
        auto* sprite = dynamic_cast<CCSprite*>(node);
        if (!sprite) return WrongNode(propertyName, "sprite");
        sprite->setDisplayFrame(frame);
    } else if (name == "color") {
        auto* c = dynamic_cast<ccColor3BWapper*>(value);
        if (!c) return WrongValue(propertyName);
        auto* sprite = dynamic_cast<CCSprite*>(node);
        if (!sprite) return WrongNode(propertyName, "sprite");
        sprite->setColor(c->getColor());
    } else if (name == "visible") {
        auto* v = dynamic_cast<CCBValue*>(value);
        if (!v) return WrongValue(propertyName);
        node->setVisible(v->getBoolValue());
    } else {
        // Unsupported names are logged and leave the node unchanged.
        CCLog(kLogError, "assertion failed:(%s) %s", "false", "unsupported property now");
    }
}

// ------------------------------------------------------------ CCBRotateTo

CCBRotateTo* CCBRotateTo::create(float duration, float angle) {
    auto* action = new CCBRotateTo();
    // On a failed init, the action is deleted before any autorelease, so nothing is left behind.
    if (!action->initWithDuration(duration, angle)) {
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

bool CCBRotateTo::initWithDuration(float duration, float angle) {
    if (!CCActionInterval::initWithDuration(duration)) return false;
    m_fDstAngle = angle;
    return true;
}

CCObject* CCBRotateTo::copyWithZone(CCZone* zone) {
    // The start of a copy chain (no zone naming an object) makes the copy;
    // the interval's own copy step then fills its fields.
    CCZone* made = nullptr;
    CCBRotateTo* copy;
    // An outer copy step has already made the object, so it is filled in rather than replaced.
    if (zone && zone->m_pCopyTarget) {
        copy = static_cast<CCBRotateTo*>(zone->m_pCopyTarget);
    } else {
        copy = new CCBRotateTo();
        zone = made = new CCZone(copy);
    }
    CCActionInterval::copyWithZone(zone);
    // The duration and the target angle are set again on the copy after the interval's copy step.
    copy->initWithDuration(m_fDuration, m_fDstAngle);
    // The zone is deleted only when this call made it.
    delete made;
    return copy;
}

void CCBRotateTo::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    // Without a target, the angles from any earlier start are kept.
    if (!target) return;
    m_fStartAngle = target->getRotation();
    // For example, a start of 30 and a target of 90 give a difference of 60, and at t = 0.5 update
    // sets 60.
    m_fDiffAngle = m_fDstAngle - m_fStartAngle;
}

void CCBRotateTo::update(float t) {
    if (m_pTarget) m_pTarget->setRotation(m_fStartAngle + m_fDiffAngle * t);
}

// ------------------------------------------------------------
// CCBSetSpriteFrame

CCBSetSpriteFrame::~CCBSetSpriteFrame() {
    if (m_pSpriteFrame) m_pSpriteFrame->release();
}

CCBSetSpriteFrame* CCBSetSpriteFrame::create(CCSpriteFrame* frame) {
    auto* action = new CCBSetSpriteFrame();
    // The result is not checked, because initWithSpriteFrame always answers true.
    action->initWithSpriteFrame(frame);
    action->autorelease();
    return action;
}

bool CCBSetSpriteFrame::initWithSpriteFrame(CCSpriteFrame* frame) {
    // The new frame is retained before the old one is released, so re-initialising with the same
    // frame keeps it alive.
    if (frame) frame->retain();
    if (m_pSpriteFrame) m_pSpriteFrame->release();
    m_pSpriteFrame = frame;
    return true;
}

CCObject* CCBSetSpriteFrame::copyWithZone(CCZone* zone) {
    CCZone* made = nullptr;
    CCBSetSpriteFrame* copy;
    if (zone && zone->m_pCopyTarget) {
        copy = static_cast<CCBSetSpriteFrame*>(zone->m_pCopyTarget);
    } else {
        copy = new CCBSetSpriteFrame();
        zone = made = new CCZone(copy);
    }
    CCActionInstant::copyWithZone(zone);
    copy->initWithSpriteFrame(m_pSpriteFrame);
    delete made;
    return copy;
}

void CCBSetSpriteFrame::update(float t) {
    (void)t;
    if (!takeTurn()) return;
    // Only sprite targets take the frame; any other target is left unchanged.
    auto* sprite = dynamic_cast<CCSprite*>(m_pTarget);
    if (sprite && m_pSpriteFrame) sprite->setDisplayFrame(m_pSpriteFrame);
}

}  // namespace extension
}  // namespace kite
