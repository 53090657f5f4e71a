// The action manager against a small model under seeded random sequences of
// operations, issued from outside and from inside probe actions' step and
// stop (so that every operation also runs re-entrantly, in the middle of the
// manager's walk). After every update the model is checked: each list in
// priority-then-arrival order (read from a quiet update's step order), no
// action stepped twice in one update or after its removal, every removed
// action stopped, entries (and the node references they hold) exactly for
// non-empty lists, and all references back to the start after
// removeAllActions. Then the hit-effect pattern: a stop that removes its own
// node from the parent, which cleans the node up and so re-enters the
// manager for the same node.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "kite/actions/CCActionManager.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/cocoa/CCSet.h"
#include "tests/kite/actions/action_fixture.h"

namespace kite {
namespace test {
namespace {

class Invariants {
public:
    Invariants(CCActionManager* manager, unsigned int seed) : m_manager(manager), m_rng(seed) {
        for (int i = 0; i < 4; ++i) {
            CCNode* node = new CCNode();
            node->init();
            m_nodes.push_back(node);
        }
    }
    ~Invariants() {
        if (m_lastSet) m_lastSet->release();
        for (ProbeAction* p : m_probes) p->release();
        for (CCNode* node : m_nodes) node->release();
    }

    void Round() {
        // The sets pauseAll returns are autoreleased: a pool of the round's
        // own lets them go before the references are counted.
        CCPoolManager::sharedPoolManager()->push();
        for (int i = Pick(4); i >= 0; --i) RandomOp();
        for (auto& info : m_info) info.second.stepsThisUpdate = 0;
        m_manager->update(0.1f);
        LeaveWalk();
        CCPoolManager::sharedPoolManager()->pop();
        CheckEntries();
        CheckOrder();
    }

    void Finish() {
        m_quiet = true;
        m_manager->removeAllActions();
        if (m_lastSet) m_lastSet->release();
        m_lastSet = nullptr;
        for (CCNode* node : m_nodes) EXPECT_EQ(node->retainCount(), 1u);
        for (ProbeAction* p : m_probes) {
            EXPECT_EQ(p->retainCount(), 1u) << p->name();
            if (m_info[p].removed) {
                EXPECT_GE(p->stops, 1) << p->name() << " removed without a stop";
            }
        }
        for (auto& entry : m_model) entry.second.list.clear();
        for (ProbeAction* p : m_probes) EXPECT_GE(p->stops, 1) << p->name();
    }

private:
    struct Entry {
        bool exists = false;
        bool paused = false;
        std::vector<ProbeAction*> list;
    };
    struct Info {
        CCNode* target = nullptr;
        bool removed = false;
        int stepsThisUpdate = 0;
    };

    int Pick(int n) { return static_cast<int>(m_rng() % static_cast<unsigned int>(n)); }
    CCNode* AnyNode() { return m_nodes[Pick(static_cast<int>(m_nodes.size()))]; }

    void RandomOp() {
        ++m_depth;
        CCNode* t = AnyNode();
        switch (Pick(8)) {
        case 0:
        case 1: Add(t); break;
        case 2:
            if (!m_probes.empty()) Remove(m_probes[Pick(static_cast<int>(m_probes.size()))]);
            break;
        case 3: RemoveByTag(t, 1 + Pick(3)); break;
        case 4: RemoveAll(t); break;
        case 5:
            if (Pick(2)) Pause(t);
            else Resume(t);
            break;
        case 6: PauseAll(); break;
        case 7: ResumeLastSet(); break;
        }
        --m_depth;
    }
    // A hook fires an operation now and then, two levels deep at most.
    void MaybeOp(int oneIn) {
        if (!m_quiet && m_depth < 2 && Pick(oneIn) == 0) RandomOp();
    }

    void Add(CCNode* t) {
        const int priority = Pick(3) - 1;
        ProbeAction* p = ProbeAction::owned("p" + std::to_string(m_probes.size()), nullptr, priority);
        p->setTag(1 + Pick(3));
        p->onStep = [this, p] { OnStep(p); };
        p->onStop = [this] { MaybeOp(4); };
        m_probes.push_back(p);
        m_info[p].target = t;
        const bool paused = Pick(4) == 0;
        Entry& e = m_model[t];
        if (!e.exists) {
            e.exists = true;
            e.paused = paused;
        }
        size_t position = e.list.size();
        while (position > 0 && priority < e.list[position - 1]->getPriority()) --position;
        e.list.insert(e.list.begin() + static_cast<long>(position), p);
        m_manager->addAction(p, t, paused);
    }
    void Erase(ProbeAction* p) {
        std::vector<ProbeAction*>& list = m_model[m_info[p].target].list;
        auto it = std::find(list.begin(), list.end(), p);
        if (it == list.end()) return;
        list.erase(it);
        m_info[p].removed = true;
        AfterErase(m_info[p].target);
    }
    // The manager keeps an emptied entry while its walk or a removal of all
    // its actions still works on it.
    void AfterErase(CCNode* t) {
        Entry& e = m_model[t];
        if (e.list.empty() && e.exists && t != m_walking && !m_stoppingAll.count(t)) e = Entry();
    }
    void LeaveWalk() {
        if (!m_walking) return;
        CCNode* left = m_walking;
        m_walking = nullptr;
        AfterErase(left);
    }
    void Remove(ProbeAction* p) {
        m_manager->removeAction(p);
        Erase(p);
    }
    void RemoveByTag(CCNode* t, int tag) {
        ProbeAction* first = nullptr;
        for (ProbeAction* p : m_model[t].list)
            if (p->getTag() == tag) {
                first = p;
                break;
            }
        m_manager->removeActionByTag(static_cast<unsigned int>(tag), t);
        if (first) Erase(first);
    }
    void RemoveAll(CCNode* t) {
        if (m_stoppingAll.count(t)) {  // nested: returns at once
            m_manager->removeAllActionsFromTarget(t);
            return;
        }
        const std::vector<ProbeAction*> snapshot = m_model[t].list;
        m_stoppingAll.insert(t);
        m_manager->removeAllActionsFromTarget(t);
        m_stoppingAll.erase(t);
        for (ProbeAction* p : snapshot) Erase(p);
        AfterErase(t);
    }
    void Pause(CCNode* t) {
        if (m_model[t].exists) m_model[t].paused = true;
        m_manager->pauseTarget(t);
    }
    void Resume(CCNode* t) {
        if (m_model[t].exists) m_model[t].paused = false;
        m_manager->resumeTarget(t);
    }
    void PauseAll() {
        std::set<CCObject*> expected;
        for (auto& entry : m_model)
            if (entry.second.exists && !entry.second.paused) {
                expected.insert(entry.first);
                entry.second.paused = true;
            }
        CCSet* set = m_manager->pauseAllRunningActions();
        std::set<CCObject*> got(set->begin(), set->end());
        EXPECT_EQ(got, expected) << "pauseAll returns exactly the running entries";
        set->retain();
        if (m_lastSet) m_lastSet->release();
        m_lastSet = set;
    }
    void ResumeLastSet() {
        if (!m_lastSet) return;
        for (CCSetIterator it = m_lastSet->begin(); it != m_lastSet->end(); ++it) {
            Entry& e = m_model[static_cast<CCNode*>(*it)];
            if (e.exists) e.paused = false;
        }
        m_manager->resumeTargets(m_lastSet);
    }

    void OnStep(ProbeAction* p) {
        Info& info = m_info[p];
        EXPECT_FALSE(info.removed) << p->name() << " stepped after its removal";
        EXPECT_LE(++info.stepsThisUpdate, 1) << p->name() << " stepped twice in one update";
        m_stepOrder.push_back(p);
        if (m_walking != info.target) {
            LeaveWalk();
            m_walking = info.target;
        }
        MaybeOp(3);
    }

    void CheckEntries() {
        for (CCNode* t : m_nodes) {
            const Entry& e = m_model[t];
            EXPECT_EQ(e.exists, !e.list.empty()) << "an entry exactly for a non-empty list";
            const unsigned int held = 1u + (m_lastSet && m_lastSet->containsObject(t) ? 1u : 0u);
            EXPECT_EQ(t->retainCount(), held + (e.exists ? 1u : 0u)) << "the entry holds its node";
            EXPECT_EQ(m_manager->numberOfRunningActionsInTarget(t), e.list.size());
        }
    }
    // A quiet update steps every running list once, in its order.
    void CheckOrder() {
        m_quiet = true;
        m_stepOrder.clear();
        for (auto& info : m_info) info.second.stepsThisUpdate = 0;
        m_manager->update(0.1f);
        LeaveWalk();
        m_quiet = false;
        for (CCNode* t : m_nodes) {
            std::vector<ProbeAction*> stepped;
            for (ProbeAction* p : m_stepOrder)
                if (m_info[p].target == t) stepped.push_back(p);
            const Entry& e = m_model[t];
            const std::vector<ProbeAction*> expected = e.exists && !e.paused ? e.list : std::vector<ProbeAction*>();
            EXPECT_EQ(stepped, expected) << "priority then arrival order";
        }
    }

    CCActionManager* m_manager;
    std::mt19937 m_rng;
    std::vector<CCNode*> m_nodes;
    std::vector<ProbeAction*> m_probes;
    std::map<ProbeAction*, Info> m_info;
    std::map<CCNode*, Entry> m_model;
    std::set<CCNode*> m_stoppingAll;
    std::vector<ProbeAction*> m_stepOrder;
    CCNode* m_walking = nullptr;
    CCSet* m_lastSet = nullptr;
    int m_depth = 0;
    bool m_quiet = false;
};

using ActionManagerInvariants = ActionTest;

TEST_F(ActionManagerInvariants, Random) {
    for (unsigned int seed : {1u, 2u, 3u, 17u, 99u, 2024u}) {
        SCOPED_TRACE(seed);
        CCActionManager* own = new CCActionManager();
        {
            Invariants run(own, seed);
            for (int round = 0; round < 60 && !HasFailure(); ++round) run.Round();
            run.Finish();
        }
        own->release();
    }
}

// A node that counts its clean-ups and tells when it dies.
class CountingNode : public CCNode {
public:
    static CountingNode* make(bool* gone) {
        CountingNode* node = new CountingNode(gone);
        node->init();
        return node;
    }
    ~CountingNode() override { *m_gone = true; }
    void cleanup() override {
        ++cleanups;
        CCNode::cleanup();
    }
    int cleanups = 0;

private:
    explicit CountingNode(bool* gone) : m_gone(gone) {}
    bool* m_gone;
};

TEST_F(ActionManagerInvariants, AStopThatRemovesItsOwnNodeLeavesTheWalksIntact) {
    enum class How { FinishesByItself, NodeStopsAll, ManagerRemovesAll };
    for (How how : {How::FinishesByItself, How::NodeStopsAll, How::ManagerRemovesAll}) {
        SCOPED_TRACE(static_cast<int>(how));
        CCNode* parent = RunningNode();
        bool gone = false;
        CountingNode* node = CountingNode::make(&gone);
        parent->addChild(node);
        node->release();  // the parent's now
        CCNode* bystander = RunningNode();

        ProbeAction* hit = Probe("hit");
        hit->stepsToDone = 1;
        hit->onStop = [&] {
            // Only the first stop removes; the nested ones only clear the target.
            if (node->getParent()) node->removeFromParent();
        };
        ProbeAction* after = Probe("after");
        ProbeAction* other = Probe("other");
        node->runAction(hit);
        node->runAction(after);
        bystander->runAction(other);

        switch (how) {
        case How::FinishesByItself: manager->update(0.1f); break;
        case How::NodeStopsAll:
            node->retain();  // the caller's own hold while it calls
            node->stopAllActions();
            EXPECT_EQ(node->cleanups, 1);
            node->release();
            break;
        case How::ManagerRemovesAll: manager->removeAllActions(); break;
        }
        EXPECT_EQ(parent->getChildrenCount(), 0u) << "removed once";
        EXPECT_TRUE(gone) << "released once the manager let it go";
        EXPECT_GE(after->stops, 1);
        EXPECT_EQ(bystander->numberOfRunningActions(), how == How::ManagerRemovesAll ? 0u : 1u);
        manager->update(0.1f);
        EXPECT_EQ(other->steps, how == How::ManagerRemovesAll ? 0 : how == How::FinishesByItself ? 2 : 1);
        bystander->stopAllActions();
    }
}

}  // namespace
}  // namespace test
}  // namespace kite
