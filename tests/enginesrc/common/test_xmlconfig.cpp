// Path-addressed configuration over an XML file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "enginesrc/common/config/xmlconfig.h"

namespace {

using engine_sdk::XMLConfig;
using Names = XMLConfig::NameList;

// Each test gets its own mkdtemp folder with cfg.xml already read into m_config. TearDown removes
// the folder with rm -rf through the shell.
class XMLConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so the template must be a writable array.
        char tmpl[] = "/tmp/kite_xmlconfig_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        m_dir = tmpl;
        Write("cfg.xml",
              "<?xml version=\"1.0\"?>\n"
              "<cfg><a>x</a><net port=\"80\" host=\"h\"/><odd_x>q</odd_x></cfg>\n");
        ASSERT_TRUE(m_config.read(Path("cfg.xml").c_str()));
    }
    void TearDown() override { std::system(("rm -rf '" + m_dir + "'").c_str()); }

    std::string Path(const std::string& name) const { return m_dir + "/" + name; }
    void Write(const std::string& name, const std::string& text) { std::ofstream(Path(name)) << text; }
    // Maps a false result to "<false>", so a miss differs from a found value.
    std::string Get(const char* path) {
        std::string v = "<none>";
        return m_config.get_item(path, v) ? v : "<false>";
    }

    std::string m_dir;
    XMLConfig m_config;
};

// In a path, '/' steps into a child element from the root and '@' names an attribute. ".." steps
// back to the parent and a backslash escapes the next character. An element without text of its
// own gives false.
TEST_F(XMLConfigTest, GetItem) {
    struct Case {
        const char* path;
        const char* value;
    } cases[] = {
        {"/cfg/a", "x"},
        {"/cfg/net@port", "80"},
        {"/cfg/net@host", "h"},
        {"/cfg/net/../a", "x"},
        {"/cfg/odd\\_x", "q"},   // escaped character
        {"/cfg/missing", "<false>"},
        {"/cfg/net@nope", "<false>"},
        {"/cfg/net", "<false>"},  // no text
        {"cfg/a", "<false>"},     // must start at "/"
        {"/cfg/a/..", "<false>"}, // cfg has no text of its own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.value, Get(c.path));
    }
}

TEST_F(XMLConfigTest, SetItemCreatesAndReplaces) {
    // set_item makes any missing elements on the way. "/cfg/deep/er@k" creates deep, er and the
    // attribute k together.
    EXPECT_TRUE(m_config.set_item("/cfg/b", "y"));
    EXPECT_EQ("y", Get("/cfg/b"));
    EXPECT_TRUE(m_config.set_item("/cfg/a", "z"));  // text replaced, not added
    EXPECT_EQ("z", Get("/cfg/a"));
    EXPECT_TRUE(m_config.set_item("/cfg/deep/er@k", "v"));
    EXPECT_EQ("v", Get("/cfg/deep/er@k"));
    EXPECT_FALSE(m_config.set_item("cfg/c", "w"));  // no "/": nothing reached

    Names children, attrs;
    ASSERT_TRUE(m_config.list_item("/cfg", &children, &attrs));
    // New elements follow the existing ones, in the order they were made.
    EXPECT_EQ((Names{"a", "net", "odd_x", "b", "deep"}), children);
    EXPECT_TRUE(attrs.empty());

    // Writing to a new file and reading it back must keep the created attribute.
    ASSERT_TRUE(m_config.write(Path("out.xml").c_str()));
    XMLConfig again;
    ASSERT_TRUE(again.read(Path("out.xml").c_str()));
    std::string v;
    EXPECT_TRUE(again.get_item("/cfg/deep/er@k", v));
    EXPECT_EQ("v", v);
}

TEST_F(XMLConfigTest, ListItem) {
    Names children, attrs;
    ASSERT_TRUE(m_config.list_item("/cfg/net", &children, &attrs));
    EXPECT_TRUE(children.empty());
    // Attributes are listed in document order.
    EXPECT_EQ((Names{"port", "host"}), attrs);
    // Null lists are accepted, and the call still reports whether the element exists.
    EXPECT_TRUE(m_config.list_item("/cfg", nullptr, nullptr));
    EXPECT_FALSE(m_config.list_item("/cfg/none", &children, nullptr));
    // A path that ends in an attribute cannot be listed.
    EXPECT_FALSE(m_config.list_item("/cfg/net@port", &children, nullptr));  // attribute mode
}

TEST_F(XMLConfigTest, MissingElementIsNotCreatedByReads) {
    std::string v;
    EXPECT_FALSE(m_config.get_item("/cfg/ghost", v));
    Names children;
    ASSERT_TRUE(m_config.list_item("/cfg", &children, nullptr));
    // The failed get_item for "ghost" must not have added a child to cfg.
    EXPECT_EQ((Names{"a", "net", "odd_x"}), children);
}

// A file is read as TinyXML reads one: CR and CR LF end lines, a NUL ends
// the text. A file ending in the first byte of a UTF-8 character once made
// the parser read past the end of its buffer (AddressSanitizer shows it).
TEST_F(XMLConfigTest, FileTextAsTinyXmlReadsIt) {
    struct Case {
        const char* name;
        std::string file;
        bool read;
        const char* a;  // "/cfg/a" when read
    };
    // CR LF, CR and LF become blanks: "x\r\ny\rz\n" reads as "x y z". The 19-character document
    // before the NUL reads whole, with "<b>" ignored. A NUL after "x" leaves <a> and <cfg>
    // unclosed, so the read fails.
    const Case cases[] = {
        {"line ends, blanks condensed", "<cfg><a>x\r\ny\rz\n</a></cfg>", true, "x y z"},
        {"a NUL ends the text", std::string("<cfg><a>x</a></cfg>\0<b>", 24), true, "x"},
        {"cut at a NUL", std::string("<cfg><a>x\0</a></cfg>", 20), false, ""},
        {"ends in a two-byte lead", "<?xml version=\"1.0\"?>\n<cfg><a>x</a>\xC3", false, ""},
        {"ends in a three-byte lead", "<?xml version=\"1.0\"?>\n<cfg><a>x&amp;\xE3", false, ""},
        {"ends in a four-byte lead", "<?xml version=\"1.0\"?>\n<cfg><a>x</a></cfg>\xF0", true, "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("case.xml", c.file);
        XMLConfig config;
        // Where a read is expected to fail, only the result is checked.
        ASSERT_EQ(c.read, config.read(Path("case.xml").c_str()));
        std::string v;
        if (c.read) {
            EXPECT_TRUE(config.get_item("/cfg/a", v));
            EXPECT_EQ(c.a, v);
        }
    }
}

TEST_F(XMLConfigTest, UnreadableFiles) {
    XMLConfig config;
    EXPECT_FALSE(config.read(Path("absent.xml").c_str()));
    Write("bad.xml", "<cfg><a></cfg>");
    EXPECT_FALSE(config.read(Path("bad.xml").c_str()));
    // write does not make missing folders, so a path through them fails.
    EXPECT_FALSE(config.write((m_dir + "/no/such/dir/x.xml").c_str()));
}

}  // namespace
