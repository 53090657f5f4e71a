// Menus under a real director on a 480 x 320 view, touched through the real
// touch dispatcher: items that note what happens to them in one journal, a
// target whose selector notes its sender (and may run a step of the test
// inside the activation), and a small label with text, colour and opacity.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kite/CCDirector.h"
#include "kite/base_nodes/CCProtocols.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/menu_nodes/CCMenu.h"
#include "kite/menu_nodes/CCMenuItem.h"
#include "tests/kite/base_nodes/node_fixture.h"
#include "tests/kite/menu_nodes/test_label.h"
#include "tests/support/log_capture.h"
#include "tests/support/touch_injector.h"

namespace kite {
namespace test {

// An item noting "<name> selected", "<name> unselected" and
// "<name> activated" (the last only while enabled, when it fires).
class NotedItem : public CCMenuItem {
public:
    static NotedItem* make(Names& journal, const std::string& name, const CCRect& area) {
        NotedItem* item = new NotedItem(journal, name);
        item->initWithTarget(nullptr, nullptr);
        item->setContentSize(area.size);
        item->setPosition(CCPoint(area.getMidX(), area.getMidY()));
        item->autorelease();
        return item;
    }
    void selected() override {
        m_journal.push_back(m_name + " selected");
        CCMenuItem::selected();
    }
    void unselected() override {
        m_journal.push_back(m_name + " unselected");
        CCMenuItem::unselected();
    }
    void activate() override {
        if (isEnabled()) m_journal.push_back(m_name + " activated");
        CCMenuItem::activate();
    }

private:
    NotedItem(Names& journal, std::string name) : m_journal(journal), m_name(std::move(name)) {}
    Names& m_journal;
    std::string m_name;
};

// The target of items: notes "tap <tag>" and then runs `then` with the
// sender, still inside the item's activation.
class TapTarget : public CCObject {
public:
    explicit TapTarget(Names& journal) : m_journal(journal) {}
    void onTap(CCObject* sender) {
        CCNode* node = static_cast<CCNode*>(sender);
        m_journal.push_back("tap " + std::to_string(node->getTag()));
        if (then) then(node);
    }
    std::function<void(CCNode*)> then;

private:
    Names& m_journal;
};

class MenuTest : public NodeTest {
protected:
    static constexpr float kWidth = 480;
    static constexpr float kHeight = 320;

    void SetUp() override {
        NodeTest::SetUp();
        director->setOpenGLView(new NotingView(kWidth, kHeight));
    }

    // Runs a new scene holding `content` and draws one frame.
    CCScene* Show(CCNode* content) {
        CCScene* scene = CCScene::create();
        scene->addChild(content);
        if (director->getRunningScene()) director->replaceScene(scene);
        else director->runWithScene(scene);
        Tick();
        return scene;
    }
    // A menu of the items, at the window's centre.
    static CCMenu* MenuOf(std::initializer_list<CCMenuItem*> items) {
        CCMenu* menu = CCMenu::create();
        for (CCMenuItem* item : items) menu->addChild(item);
        return menu;
    }
    // A finger at a point of a menu that sits at the window's centre (menu
    // space), as the view reports it.
    static Finger At(int id, float x, float y) {
        const CCPoint view = CCDirector::sharedDirector()->convertToUI(CCPoint(kWidth / 2 + x, kHeight / 2 + y));
        return Finger{id, view.x, view.y};
    }
    // How many log lines contain `needle`.
    size_t LogCount(const std::string& needle) const {
        size_t n = 0;
        for (const LogCapture::Line& line : log.Lines())
            if (line.text.find(needle) != std::string::npos) ++n;
        return n;
    }

    LogCapture log;  // outlives the director's workers
    Names journal;
    TapTarget target{journal};
};

}  // namespace test
}  // namespace kite
