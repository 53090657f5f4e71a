// The scripts' XML reader over TinyXML: queries on a small document, handles
// that count up and are never reused, the lifetimes of roots and nodes (a
// node outliving its root answers null; nodes from before a second parse
// keep answering from their own document, which ASan checks), and refusals:
// malformed or truncated texts, missing or oversized files, deep nesting.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "kite/cocoa/CCAutoreleasePool.h"
#include "scripting/lua/lua_helper/BaseSysUtil.h"
#include "tests/support/log_capture.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace test {
namespace {

// The text holds a declaration, an entity in an attribute, an empty element, CDATA, stray text and
// a comment, and each of these is checked below.
const char* const kDocument =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<config id=\"1\" name=\"a &amp; b\">\n"
    "  <item>first</item>\n"
    "  <other/>\n"
    "  <item><![CDATA[<second>]]></item>\n"
    "  just text\n"
    "  <!-- note -->\n"
    "</config>\n";

// The tests never release what ReadXmlStr and create return. Purging the pool after each test
// frees those objects, so no test sees another's roots or nodes.
class XmlReader : public ::testing::Test {
protected:
    void TearDown() override { CCPoolManager::purgePoolManager(); }
};

TEST_F(XmlReader, QueriesOnADocument) {
    XmlRoot* root = BaseSysUtil::ReadXmlStr(kDocument);
    ASSERT_TRUE(root->IsParseSuccess());
    EXPECT_STREQ(root->GetVersion(), "1.0");
    EXPECT_STREQ(root->GetEncoding(), "UTF-8");

    XmlNode* top = root->GetRootNode();
    ASSERT_NE(top, nullptr);
    EXPECT_STREQ(top->GetAttribute("id"), "1");
    // The &amp; entity comes back decoded.
    EXPECT_STREQ(top->GetAttribute("name"), "a & b");
    EXPECT_EQ(top->GetAttribute("missing"), nullptr);
    std::map<std::string, std::string> attributes{{"kept", "x"}};
    // GetAllAttribute adds to the map without clearing it, so "kept" survives and the keys come
    // out sorted by std::map.
    top->GetAllAttribute(attributes);
    EXPECT_EQ(attributes, (std::map<std::string, std::string>{{"id", "1"}, {"kept", "x"}, {"name", "a & b"}}));

    std::vector<std::string> tags;
    top->GetChildTagList(tags);
    // Child tags are given in document order, with repeats kept; the text and comment children add
    // no tag.
    EXPECT_EQ(tags, (std::vector<std::string>{"item", "other", "item"}));

    std::vector<XmlNode*> items;
    top->GetNodes("item", items);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_STREQ(items[0]->GetText(), "first");
    EXPECT_STREQ(items[1]->GetText(), "<second>");  // CDATA counts as text
    // An empty element answers null text, not an empty string.
    EXPECT_EQ(top->GetSingleNode("other")->GetText(), nullptr);
    // With two matches, GetSingleNode gives the first one in document order.
    EXPECT_STREQ(top->GetSingleNode("item")->GetText(), "first");
    EXPECT_EQ(top->GetSingleNode("nothing"), nullptr);

    // A text node is found by its content, and has no attributes.
    XmlNode* text = top->GetSingleNode("just text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetAttribute("id"), nullptr);
    std::map<std::string, std::string> none;
    text->GetAllAttribute(none);
    EXPECT_TRUE(none.empty());
    // A comment is matched by its content, including the spaces inside the markers.
    EXPECT_NE(top->GetSingleNode(" note "), nullptr);
}

TEST_F(XmlReader, HandlesCountUpAndAreNeverReused) {
    XmlRoot* root = BaseSysUtil::ReadXmlStr("<a><b/></a>");
    XmlNode* first = root->GetRootNode();
    XmlNode* second = root->GetRootNode();
    // Each GetRootNode call makes a new node object, which takes the next handle.
    EXPECT_NE(first, second);
    EXPECT_EQ(first->GetHandle(), 0);
    EXPECT_EQ(second->GetHandle(), 1);
    // Nodes that have gone leave their numbers unused.
    root->retain();
    CCPoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(root->GetRootNode()->GetHandle(), 2);
    // This balances the retain taken above.
    root->release();
}

TEST_F(XmlReader, NoDeclarationGivesEmptyVersionAndEncoding) {
    XmlRoot* root = BaseSysUtil::ReadXmlStr("<a/>");
    ASSERT_TRUE(root->IsParseSuccess());
    // Without a declaration these are empty strings; after a failed parse they are null, as the
    // later tests show.
    EXPECT_STREQ(root->GetVersion(), "");
    EXPECT_STREQ(root->GetEncoding(), "");
    // A re-parse without a declaration keeps what an earlier one found.
    root->ParseXmlStr("<?xml version=\"1.1\" encoding=\"latin1\"?><a/>");
    root->ParseXmlStr("<b/>");
    EXPECT_STREQ(root->GetVersion(), "1.1");
    EXPECT_STREQ(root->GetEncoding(), "latin1");
}

TEST_F(XmlReader, NodeOutlivingItsRootAnswersNull) {
    // A root built with new is not in the pool, so the release below is the one that destroys it.
    XmlRoot* root = new XmlRoot(kDocument, true);
    XmlNode* node = root->GetRootNode();
    // Both nodes are retained so that they outlive the root.
    node->retain();
    XmlNode* item = node->GetSingleNode("item");
    item->retain();
    root->release();  // the pool still holds nothing of the root: it goes now
    // Once its root is gone, a node answers null to every query and fills no output container.
    EXPECT_EQ(node->GetText(), nullptr);
    EXPECT_EQ(node->GetAttribute("id"), nullptr);
    EXPECT_EQ(node->GetSingleNode("item"), nullptr);
    std::vector<std::string> tags;
    node->GetChildTagList(tags);
    std::vector<XmlNode*> nodes;
    node->GetNodes("item", nodes);
    EXPECT_TRUE(tags.empty());
    EXPECT_TRUE(nodes.empty());
    EXPECT_EQ(item->GetText(), nullptr);
    node->release();
    item->release();
}

TEST_F(XmlReader, NodesFromBeforeAReparseKeepTheirDocument) {
    XmlRoot* root = BaseSysUtil::ReadXmlStr("<a><b>old</b></a>");
    XmlNode* old = root->GetRootNode()->GetSingleNode("b");
    // The re-parse replaces the root's document, while the node taken before it keeps answering
    // from the old one.
    ASSERT_TRUE(root->ParseXmlStr("<a><b>new</b></a>"));
    EXPECT_STREQ(old->GetText(), "old");
    EXPECT_STREQ(root->GetRootNode()->GetSingleNode("b")->GetText(), "new");
    // A failed parse leaves the root without a document to answer from.
    EXPECT_FALSE(root->ParseXmlStr("<a>"));
    EXPECT_EQ(root->GetRootNode(), nullptr);
    EXPECT_EQ(root->GetVersion(), nullptr);
    // Even after the root has lost its document, the old node still reads from its own.
    EXPECT_STREQ(old->GetText(), "old");
}

TEST_F(XmlReader, FilesAreReadFromTheGivenPath) {
    ScratchDir dir;
    const std::string path = dir.path() + "/doc.xml";
    // "wb" writes the text byte for byte, so the file parses just as the string does.
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(kDocument, f);
    std::fclose(f);
    XmlRoot* root = BaseSysUtil::ReadXmlFile(path.c_str());
    ASSERT_TRUE(root->IsParseSuccess());
    EXPECT_STREQ(root->GetRootNode()->GetAttribute("id"), "1");
}

TEST_F(XmlReader, BadInputIsRefusedAndReported) {
    ScratchDir dir;
    const std::string big = dir.path() + "/big.xml";
    {
        FILE* f = std::fopen(big.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // One chunk is 1 MiB of spaces. For a limit of k whole MiB the loop writes k+1 chunks, so
        // the file is over the limit whatever its remainder.
        std::string chunk(1 << 20, ' ');
        std::fputs("<a>", f);
        for (long i = 0; i <= XmlRoot::kMaxXmlBytes / (1 << 20); ++i) std::fwrite(chunk.data(), 1, chunk.size(), f);
        std::fputs("</a>", f);
        std::fclose(f);
    }
    std::string deep;
    // The tags are never closed, yet the log must name the nesting, so depth is refused before the
    // missing end tags are.
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    // isText chooses whether data is XML text or a file path; it is passed as create's second
    // argument.
    struct Case {
        const char* name;
        bool isText;
        std::string data;
        const char* logged;
    } cases[] = {
        {"malformed", true, "<a><b></a>", "does not parse"},
        {"empty", true, "", "does not parse"},
        {"missing file", false, dir.path() + "/none.xml", "cannot open"},
        {"oversized file", false, big, "larger than the limit"},
        {"deep nesting", true, deep, "nested deeper"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture for each case, so each case's log words are checked on their own.
        LogCapture log;
        XmlRoot* root = XmlRoot::create(c.data.c_str(), c.isText);
        EXPECT_FALSE(root->IsParseSuccess());
        EXPECT_EQ(root->GetRootNode(), nullptr);
        EXPECT_EQ(root->GetVersion(), nullptr);
        EXPECT_EQ(root->GetEncoding(), nullptr);
        EXPECT_TRUE(log.Contains(c.logged));
    }
    // A null text is refused as a failed parse; no log line is checked for it.
    XmlRoot* root = XmlRoot::create(nullptr, true);
    EXPECT_FALSE(root->IsParseSuccess());
}

TEST_F(XmlReader, EveryCutOfADocumentIsHandled) {
    const std::string text = kDocument;
    // Every prefix is parsed, from the empty string up to one byte short of the whole, so
    // documents are cut mid-declaration, mid-tag, mid-CDATA and mid-comment.
    for (size_t n = 0; n < text.size(); ++n) {
        XmlRoot* root = BaseSysUtil::ReadXmlStr(text.substr(0, n).c_str());
        if (XmlNode* top = root->GetRootNode()) {
            std::vector<XmlNode*> nodes;
            top->GetNodes("item", nodes);
            // Nothing is asserted: each cut only has to parse and be walked without fault.
            for (XmlNode* node : nodes) node->GetText();
        }
        // Popping every round frees this round's root and nodes before the next cut is parsed.
        CCPoolManager::sharedPoolManager()->pop();
    }
}

}  // namespace
}  // namespace test
}  // namespace kite
