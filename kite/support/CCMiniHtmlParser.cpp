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
// Two guards keep hostile text (chat lines, server strings) cheap: a tag
// position that failed once is not parsed again, which would otherwise make
// nested unclosed tags cost twice as much per level; and tags nested deeper
// than kMaxDepth are read as text, so the recursion cannot run out of stack.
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

CCMiniHtmlParser::CCMiniHtmlParser() = default;

const std::vector<CCMiniHtmlParser::Data>& CCMiniHtmlParser::Parse(const char* text) {
    ResetData();
    if (!text) return m_datas;
    m_text = text;
    m_failedTag.assign(std::strlen(text) + 1, false);
    DataParse(text, nullptr, true);
    m_failedTag.clear();
    m_text = nullptr;
    return m_datas;
}

void CCMiniHtmlParser::ResetData() {
    m_scratch.clear();
    m_atoms.clear();
    m_datas.clear();
}

void CCMiniHtmlParser::Str(const char* begin, const char* end) { m_scratch.assign(begin, end); }

CCMiniHtmlParser::Data CCMiniHtmlParser::ToData(bool isBr, const std::string& text) const {
    Data data;
    data.isBr = isBr;
    data.text = text;
    data.atoms = m_atoms;
    return data;
}

void CCMiniHtmlParser::AddDataSegment(size_t index, bool isBr, const std::string& text) {
    m_datas.insert(m_datas.begin() + static_cast<std::ptrdiff_t>(index), ToData(isBr, text));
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
        }
        ++cur;
    }
    Str(run, cur);
    if (tagMode && !m_scratch.empty()) AddDataSegment(insertAt, false, m_scratch);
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
    if (m_failedTag[offset] || m_atoms.size() >= kMaxDepth) return nullptr;

    std::string name;
    const char* q = AtomNameParse(p + 1, &name);
    if (name.empty()) return nullptr;

    const size_t depth = m_atoms.size();
    m_atoms.push_back(Atom{name, {}});
    for (;;) {
        q = Eat(q);
        if (*q == '/') {
            if (q[1] != '>') break;
            m_scratch.clear();
            m_datas.push_back(ToData(false, m_scratch));
            m_atoms.resize(depth);
            return q + 2;
        }
        if (*q == '>') {
            q = DataParse(q + 1, "</", true);
            if (*q != '<' || q[1] != '/') break;
            std::string closeName;
            q = Eat(AtomNameParse(q + 2, &closeName));
            if (*q != '>') break;
            m_atoms.resize(depth);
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
        m_atoms[depth].attrs.push_back(Attr{attrName, m_scratch});
        ++q;
    }
    m_atoms.resize(depth);
    m_failedTag[offset] = true;
    return nullptr;
}

}  // namespace kite
