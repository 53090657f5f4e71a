// Rich-text markup parser; see CCMiniHtmlParser.h for the syntax.
//
// The scan is recursive: a tag's content is scanned (and its segments
// added) while the tag is parsed, and only then is the text before the tag
// known to be a segment. Each scan therefore keeps an insertion index, the
// place where its own pending text belongs:
//
//   "a<b>c</b>d"   scan(top) runs over "a", parses <b>; scan(b) appends "c";
//                  scan(top) inserts "a" before it, then appends "d".
//
// Hostile text (chat lines, server strings) stays linear in time and memory:
//   - a tag position that failed is not parsed again, and neither is one
//     that met the depth bound (kMaxDepth), so the bound, once hit, stays;
//     a tag that fails with the bound hit inside it drops the segments of
//     its content, which its text is read as again, so thousands of
//     never-closed tags do not leave two copies of every line break;
//   - a tag whose content runs to the end of the text unclosed settles the
//     tags around it at once: none of them can close, so none scans the
//     rest of the text again (which would cost one pass per level). Their
//     own text before the inner tag still becomes a segment;
//   - segments share their tag stack (AtomStack) instead of copying it.
#include "kite/support/CCMiniHtmlParser.h"

#include <cstring>

namespace kite {

namespace {

const char kBr[] = "<br>";
const char kBrClosed[] = "<br/>";

// Far beyond what any layout uses; a bound on the recursion only.
const size_t kMaxDepth = 128;

inline bool IsSpace(char c) { return c == ' ' || c == '\t'; }

const char* Eat(const char* p) {
    if (!p) return p;
    while (IsSpace(*p)) ++p;
    return p;
}

bool BeginWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

inline bool IsNameChar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

}  // namespace

// One tag of a shared stack: its parent is the tag around it. Counted by
// the stacks that point at it (main thread only, so a plain count).
struct CCMiniHtmlParser::AtomStack::Node {
    Atom atom;
    Node* parent;
    size_t depth;
    size_t refs;
};

CCMiniHtmlParser::AtomStack::AtomStack(Node* top) : m_top(top) {
    if (m_top) ++m_top->refs;
}

CCMiniHtmlParser::AtomStack::AtomStack(const AtomStack& other) : AtomStack(other.m_top) {}

CCMiniHtmlParser::AtomStack& CCMiniHtmlParser::AtomStack::operator=(const AtomStack& other) {
    if (other.m_top) ++other.m_top->refs;
    Release(m_top);
    m_top = other.m_top;
    return *this;
}

CCMiniHtmlParser::AtomStack::~AtomStack() { Release(m_top); }

void CCMiniHtmlParser::AtomStack::Release(Node* node) {
    // Iterative: a deep stack released at once must not recurse.
    while (node && --node->refs == 0) {
        Node* parent = node->parent;
        delete node;
        node = parent;
    }
}

size_t CCMiniHtmlParser::AtomStack::size() const { return m_top ? m_top->depth : 0; }

const CCMiniHtmlParser::Atom& CCMiniHtmlParser::AtomStack::operator[](size_t index) const {
    const Node* node = m_top;
    for (size_t steps = size() - 1 - index; steps > 0; --steps) node = node->parent;
    return node->atom;
}

const CCMiniHtmlParser::Atom& CCMiniHtmlParser::AtomStack::back() const { return m_top->atom; }

std::vector<CCMiniHtmlParser::Atom> CCMiniHtmlParser::AtomStack::ToVector() const {
    std::vector<Atom> atoms(size());
    size_t i = atoms.size();
    for (const Node* node = m_top; node; node = node->parent) atoms[--i] = node->atom;
    return atoms;
}

CCMiniHtmlParser::CCMiniHtmlParser() = default;

const std::vector<CCMiniHtmlParser::Data>& CCMiniHtmlParser::Parse(const char* text) {
    ResetData();
    if (!text) return m_datas;
    m_text = text;
    const size_t length = std::strlen(text);
    m_failedTag.assign(length + 1, false);
    // A line break and the text before it make two segments: sized once
    // for them, the list of a long text of many lines does not double (and
    // briefly hold both copies).
    size_t breaks = 0;
    for (size_t i = 0; i + 2 < length; ++i)
        if (text[i] == '<' && text[i + 1] == 'b' && text[i + 2] == 'r') ++breaks;
    m_datas.reserve(2 * breaks + 1);
    DataParse(text, nullptr, true);
    m_failedTag.clear();
    m_failedTag.shrink_to_fit();
    m_text = nullptr;
    PopTo(0);
    return m_datas;
}

void CCMiniHtmlParser::ResetData() {
    m_scratch.clear();
    PopTo(0);
    m_datas.clear();
    m_unclosedToEnd = false;
    m_depthHits = 0;
}

void CCMiniHtmlParser::PushAtom(const std::string& name) {
    auto* node = new AtomStack::Node{Atom{name, {}}, m_atoms.m_top, m_depth + 1, 0};
    if (node->parent) ++node->parent->refs;
    m_atoms = AtomStack(node);
    ++m_depth;
}

void CCMiniHtmlParser::PopTo(size_t depth) {
    while (m_depth > depth) {
        AtomStack::Node* parent = m_atoms.m_top->parent;
        m_atoms = AtomStack(parent);
        --m_depth;
    }
}

void CCMiniHtmlParser::AddAttr(const Attr& attr) {
    AtomStack::Node* top = m_atoms.m_top;
    // Segments made inside the value hold the tag as it was; they keep
    // that copy and the stack goes on with a new one.
    if (top->refs > 1) {
        auto* copy = new AtomStack::Node{top->atom, top->parent, top->depth, 0};
        if (copy->parent) ++copy->parent->refs;
        m_atoms = AtomStack(copy);
        top = copy;
    }
    top->atom.attrs.push_back(attr);
}

void CCMiniHtmlParser::Str(const char* begin, const char* end) { m_scratch.assign(begin, end); }

CCMiniHtmlParser::Data CCMiniHtmlParser::ToData(bool isBr, std::string text) const {
    Data data;
    data.isBr = isBr;
    data.text = std::move(text);
    data.atoms = m_atoms;
    return data;
}

void CCMiniHtmlParser::AddDataSegment(size_t index, bool isBr, std::string text) {
    Data data = ToData(isBr, std::move(text));
    if (index == m_datas.size())
        m_datas.push_back(std::move(data));
    else
        m_datas.insert(m_datas.begin() + static_cast<std::ptrdiff_t>(index), std::move(data));
}

// Scans text from p until the terminator or an unescaped endMark. In tag
// mode, tags are parsed and text runs become segments; otherwise (attribute
// values) only line breaks make segments and the text ends in the scratch.
// Returns the stop position.
const char* CCMiniHtmlParser::DataParse(const char* p, const char* endMark, bool tagMode) {
    size_t insertAt = m_datas.size();
    const char* run = p;
    const char* cur = p;
    while (*cur) {
        if (endMark && *cur == endMark[0] && BeginWith(cur, endMark) && (cur == p || cur[-1] != '\\'))
            break;

        const size_t brLen = BeginWith(cur, kBr) ? sizeof kBr - 1 : BeginWith(cur, kBrClosed) ? sizeof kBrClosed - 1 : 0;
        if (brLen) {
            if (run < cur) {
                AddDataSegment(insertAt, false, std::string(run, cur));
                insertAt = m_datas.size();
            }
            AddDataSegment(insertAt, true, std::string(cur, cur + brLen));
            insertAt = m_datas.size();
            cur += brLen;
            run = cur;
            continue;
        }

        if (tagMode && *cur == '<') {
            if (const char* after = AtomParse(cur)) {
                if (run < cur) AddDataSegment(insertAt, false, std::string(run, cur));
                run = cur = after;
                insertAt = m_datas.size();
                continue;
            }
            // Inside a tag's content, an inner tag left unclosed at the end
            // of the text settles this tag too: stop here.
            if (m_unclosedToEnd && endMark) break;
            // The scan of the whole text goes on; what follows is read anew.
            if (m_unclosedToEnd) m_unclosedToEnd = false;
        }
        ++cur;
    }
    Str(run, cur);
    if (tagMode && !m_scratch.empty()) AddDataSegment(insertAt, false, m_scratch);
    if (tagMode && endMark && !*cur) m_unclosedToEnd = true;
    return cur;
}

const char* CCMiniHtmlParser::AtomNameParse(const char* p, std::string* name) {
    const char* end = p;
    while (IsNameChar(*end)) ++end;
    name->assign(p, end);
    return end;
}

const char* CCMiniHtmlParser::AttrNameParse(const char* p, std::string* name) { return AtomNameParse(p, name); }

// Parses the tag at p ('<'); returns the position behind it, or null when
// it is not a valid, closed tag (the stack is then as before).
const char* CCMiniHtmlParser::AtomParse(const char* p) {
    const size_t offset = static_cast<size_t>(p - m_text);
    if (m_failedTag[offset]) return nullptr;
    if (m_depth >= kMaxDepth) {
        m_failedTag[offset] = true;
        ++m_depthHits;
        return nullptr;
    }
    // A tag that fails after nesting hit the bound inside it is hostile
    // markup: what its content produced is dropped, and the text is read
    // once more as the text around it.
    const size_t firstSegment = m_datas.size();
    const size_t hitsBefore = m_depthHits;

    std::string name;
    const char* q = AtomNameParse(p + 1, &name);
    if (name.empty()) return nullptr;

    const size_t depth = m_depth;
    PushAtom(name);
    for (;;) {
        q = Eat(q);
        if (*q == '/') {
            if (q[1] != '>') break;
            m_scratch.clear();
            m_datas.push_back(ToData(false, std::string()));
            PopTo(depth);
            return q + 2;
        }
        if (*q == '>') {
            q = DataParse(q + 1, "</", true);
            if (*q != '<' || q[1] != '/') break;
            std::string closeName;
            q = Eat(AtomNameParse(q + 2, &closeName));
            if (*q != '>') break;
            PopTo(depth);
            return q + 1;
        }

        std::string attrName;
        q = AttrNameParse(q, &attrName);
        if (attrName.empty()) break;
        q = Eat(q);
        if (*q != '=') break;
        q = Eat(q + 1);
        if (*q != '\'' && *q != '"') break;
        const char quote[2] = {*q, 0};
        q = DataParse(q + 1, quote, false);
        if (*q != quote[0]) break;
        AddAttr(Attr{attrName, m_scratch});
        ++q;
    }
    PopTo(depth);
    m_failedTag[offset] = true;
    if (m_depthHits != hitsBefore && m_datas.size() > firstSegment) m_datas.resize(firstSegment);
    return nullptr;
}

}  // namespace kite
