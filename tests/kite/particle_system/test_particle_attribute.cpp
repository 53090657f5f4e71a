// The attribute base: the one-line texts of dynamic attributes both ways,
// the XML form of each kind written and read back through a script element,
// the element reader's choices (which children become settings, which
// become dynamic attributes, which are skipped), and hostile texts.
//
// A recording attribute object writes every SetAttribute and SetDynAttrib
// call into a journal, a dynamic attribute as its one-line text; it refuses
// names it is told to, and LeakSanitizer checks that a refused attribute is
// not left behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kite/particle_system/CCParticleAttribute.h"
#include "kite/particle_system/DynamicAttribute.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace {

using testing::ElementsAre;
using Curve = DynamicAttributeCurved;

// SetDynAttrib keeps ownership of an accepted attribute and deletes it in the destructor. For a
// refused attribute it returns false, so the caller must free it; LeakSanitizer reports a leak if
// it does not. GetAttribute always reports failure, so nothing can be read back through this
// object.
class RecordingAttribute : public CCParticleAttribute {
public:
    ~RecordingAttribute() override {
        for (DynamicAttribute* a : kept) delete a;
    }
    bool SetAttribute(const char* name, const char* value) override {
        journal.push_back(std::string("set ") + name + "=" + value);
        return true;
    }
    bool GetAttribute(const char*, char*, unsigned long) override { return false; }
    bool SetDynAttrib(const char* name, DynamicAttribute* attribute) override {
        std::string text;
        GetDynamicAttribute(attribute, text);
        // A name is accepted unless the test has put it in the refused set.
        const bool take = refused.count(name) == 0;
        journal.push_back(std::string(take ? "dyn " : "refused ") + name + "=" + text);
        if (take) kept.push_back(attribute);
        return take;
    }

    std::vector<std::string> journal;
    std::set<std::string> refused;
    std::vector<DynamicAttribute*> kept;
};

// Gives the one-line text through the same static writer the journal uses.
std::string TextOf(DynamicAttribute* attribute) {
    std::string text;
    CCParticleAttribute::GetDynamicAttribute(attribute, text);
    return text;
}

// ---------------------------------------------------------------------------
// One-line texts

TEST(DynamicText, ReadsTheClassWordAndItsSettings) {
    // Each row gives the input text, the expected type, a point count checked only when the result
    // is a curve, the text written back, and whether a "ParticleAttribute:" log line is expected.
    // Malformed settings such as a single random bound fall back to zero defaults and log. A
    // non-number such as "abc" reads as 0 silently.
    const struct {
        const char* text;
        int type;
        size_t points;
        const char* readBack;
        bool logged;
    } rows[] = {
        {"random:1,3", DynamicAttribute::DAT_RANDOM, 0, "random:1.0000,3.0000", false},
        {"random: 1 , -3 ", DynamicAttribute::DAT_RANDOM, 0, "random:1.0000,-3.0000", false},
        {"random:1", DynamicAttribute::DAT_RANDOM, 0, "random:0.0000,0.0000", true},
        {"random:1,2,3", DynamicAttribute::DAT_RANDOM, 0, "random:0.0000,0.0000", true},
        {"fixed:2.5", DynamicAttribute::DAT_FIXED, 0, "fixed:2.5000", false},
        {"fixed:abc", DynamicAttribute::DAT_FIXED, 0, "fixed:0.0000", false},
        {"fixed:2.5:1", DynamicAttribute::DAT_FIXED, 0, "fixed:0.0000", true},
        {"spline:1", DynamicAttribute::DAT_FIXED, 0, "fixed:0.0000", true},
        {"fixed", DynamicAttribute::DAT_FIXED, 0, "fixed:0.0000", true},
        {"", DynamicAttribute::DAT_FIXED, 0, "fixed:0.0000", true},
        {"|||", DynamicAttribute::DAT_FIXED, 0, "fixed:0.0000", true},
        {"curve_linear:", DynamicAttribute::DAT_FIXED, 0, "fixed:0.0000", true},
        // A leading colon adds no piece.
        {":fixed:2", DynamicAttribute::DAT_FIXED, 0, "fixed:2.0000", false},
        {"curve_linear:1 10|0 0|", DynamicAttribute::DAT_CURVED, 2, "curve_linear:0.0000 0.0000|1.0000 10.0000|",
         false},
        {"curve_spline:0 1| |2 3", DynamicAttribute::DAT_CURVED, 2, "curve_spline:0.0000 1.0000|2.0000 3.0000|",
         false},
        {"curve_linear:|||", DynamicAttribute::DAT_CURVED, 0, "curve_linear:", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        test::LogCapture log;
        std::unique_ptr<DynamicAttribute> a(CCParticleAttribute::ParseDynamicAttribute(r.text));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->GetType(), r.type);
        // Only curve results have control points, so the count column is ignored for fixed and
        // random rows.
        if (auto* curve = dynamic_cast<Curve*>(a.get())) {
            EXPECT_EQ(curve->GetNumControlPoints(), r.points);
        }
        EXPECT_EQ(TextOf(a.get()), r.readBack);
        EXPECT_EQ(log.Contains("ParticleAttribute:"), r.logged);
    }
    // A null text still yields an object, a fixed zero, while writing a null attribute gives an
    // empty string.
    std::unique_ptr<DynamicAttribute> fromNull(CCParticleAttribute::ParseDynamicAttribute(nullptr));
    EXPECT_EQ(TextOf(fromNull.get()), "fixed:0.0000");
    EXPECT_EQ(TextOf(nullptr), "");
}

// The curve class is shared by both words; only the interpolation type records which one was read.
TEST(DynamicText, TypeOfACurveFollowsItsWord) {
    std::unique_ptr<DynamicAttribute> spline(CCParticleAttribute::ParseDynamicAttribute("curve_spline:0 0|1 1|"));
    std::unique_ptr<DynamicAttribute> linear(CCParticleAttribute::ParseDynamicAttribute("curve_linear:0 0|1 1|"));
    EXPECT_EQ(static_cast<Curve*>(spline.get())->GetInterpolationType(), Curve::IT_SPLINE);
    EXPECT_EQ(static_cast<Curve*>(linear.get())->GetInterpolationType(), Curve::IT_LINEAR);
}

TEST(DynamicText, HostileTextsGiveDefaultsOrCutTexts) {
    test::LogCapture log;
    // A point list far beyond the 4096-byte read: written back cut, and the
    // cut text still reads.
    std::string list = "curve_linear:";
    // Builds pairs x, 2x, as in "0 0|1 2|2 4|", until the text passes 5000 characters. Reading
    // 10.5 therefore lies between (10,20) and (11,22) and linearly gives 21.
    for (int i = 0; list.size() < 5000; ++i) list += std::to_string(i) + " " + std::to_string(i * 2) + "|";
    std::unique_ptr<DynamicAttribute> longCurve(CCParticleAttribute::ParseDynamicAttribute(list.c_str()));
    const size_t points = static_cast<Curve*>(longCurve.get())->GetNumControlPoints();
    EXPECT_GT(points, 400u);
    EXPECT_FLOAT_EQ(longCurve->GetValue(10.5f), 21.0f);
    const std::string back = TextOf(longCurve.get());
    // The written text is the class word followed by exactly 4095 characters of point list.
    EXPECT_EQ(back.size(), std::string("curve_linear:").size() + 4095);
    std::unique_ptr<DynamicAttribute> reread(CCParticleAttribute::ParseDynamicAttribute(back.c_str()));
    // Reading the cut text back loses the points past the cut but keeps more than 100 of them.
    EXPECT_LT(static_cast<Curve*>(reread.get())->GetNumControlPoints(), points);
    EXPECT_GT(static_cast<Curve*>(reread.get())->GetNumControlPoints(), 100u);

    const std::string hostile[] = {
        "curve_linear:a b|c d|",
        "random:x,y",
        "fixed:" + std::string(100000, '9'),
        "random:" + std::string(3000, '1') + "," + std::string(3000, '-'),
        "curve_spline:" + std::string(20000, '|'),
        "curve_linear:nan 1|inf 2|-inf 3|nan nan|0 0|",
        std::string(10000, ':'),
    };
    // Enough NaN times among numbers that sorting runs past its small-list
    // path: the order is undefined, but the sort stays inside the list.
    std::string nanList = "curve_linear:";
    // Every third entry, where i % 3 is 0, gets a NaN time; the others get time i % 17. Every y is
    // 1, and all 300 points must survive the read.
    for (int i = 0; i < 300; ++i) nanList += (i % 3 ? std::to_string(i % 17) : std::string("nan")) + " 1|";
    std::unique_ptr<DynamicAttribute> nanCurve(CCParticleAttribute::ParseDynamicAttribute(nanList.c_str()));
    EXPECT_EQ(static_cast<Curve*>(nanCurve.get())->GetNumControlPoints(), 300u);
    // Every y is 1; a segment that starts or ends at NaN gives NaN.
    for (float t : {-1.0f, 3.0f, 20.0f, 0.0f}) {
        const float v = nanCurve->GetValue(t);
        EXPECT_TRUE(v == 1.0f || std::isnan(v)) << v;
    }

    for (const std::string& text : hostile) {
        SCOPED_TRACE(text.substr(0, 40));
        std::unique_ptr<DynamicAttribute> a(CCParticleAttribute::ParseDynamicAttribute(text.c_str()));
        ASSERT_NE(a, nullptr);
        // The values are ignored. The reads and the clone only have to finish without crashing or
        // tripping a sanitizer.
        for (float t : {-1.0f, 0.0f, 0.5f, 2.0f, 0.25f}) a->GetValue(t);
        std::unique_ptr<DynamicAttribute> clone(CloneDynamicAttribute(a.get()));
        // 13 is the length of "curve_linear:" or "curve_spline:", the longest class words, so no
        // written text may exceed the word plus the 4095-character cut.
        EXPECT_LE(TextOf(a.get()).size(), 13u + 4095u);
    }
    // The log quotes at most the head of a hostile text.
    for (const auto& line : log.Lines()) EXPECT_LT(line.text.size(), 300u);
}

// ---------------------------------------------------------------------------
// XML

// `attribute` saved into <dyn type="velocity"> under <emitter>, printed,
// parsed again and read by the element reader.
std::vector<std::string> RoundTrip(DynamicAttribute& attribute, std::string* xml) {
    // The element stands inside <emitter> so that ParseScript sees it as a child. The type
    // attribute supplies the name under which the reader journals it.
    engine_sdk::TiXmlElement emitter("emitter");
    engine_sdk::TiXmlElement dyn("dyn");
    dyn.SetAttribute("type", "velocity");
    attribute.SaveScript(&dyn);
    emitter.InsertEndChild(dyn);
    engine_sdk::TiXmlPrinter printer;
    // Stream printing emits no indentation or newlines, which lets the whole printed text be
    // compared with the single-line strings in the table.
    printer.SetStreamPrinting();
    emitter.Accept(&printer);
    *xml = printer.CStr();

    engine_sdk::TiXmlDocument doc;
    doc.Parse(xml->c_str());
    RecordingAttribute reader;
    // The reader gets the parsed root <emitter>, not the <dyn> element, just as it would when
    // reading a script.
    reader.ParseScript(doc.RootElement());
    return reader.journal;
}

TEST(ParticleScript, EachKindRoundTripsThroughXml) {
    DynamicAttributeFixed fixed;
    fixed.SetValue(2.5f);
    DynamicAttributeRandom random;
    random.SetMin(-1.0f);
    random.SetMax(3.0f);
    // Saved in list order, unsorted as appended.
    Curve spline(Curve::IT_SPLINE);
    spline.AddControlPoint(1.0f, 10.0f);
    spline.AddControlPoint(0.0f, 0.5f);
    const struct {
        DynamicAttribute* attribute;
        const char* xml;
        const char* read;
    } rows[] = {
        {&fixed, "<emitter><dyn type=\"velocity\" dyn_type=\"fixed\"><value>2.5000</value></dyn></emitter>",
         "dyn velocity=fixed:2.5000"},
        {&random,
         "<emitter><dyn type=\"velocity\" dyn_type=\"random\"><min>-1.0000</min><max>3.0000</max></dyn></emitter>",
         "dyn velocity=random:-1.0000,3.0000"},
        {&spline,
         "<emitter><dyn type=\"velocity\" dyn_type=\"curve_spline\"><points>1.0000 10.0000</points>"
         "<points>0.0000 0.5000</points></dyn></emitter>",
         "dyn velocity=curve_spline:1.0000 10.0000|0.0000 0.5000|"},
    };
    // Each row checks both the exact printed XML and the single journal entry produced by reading
    // it back.
    for (const auto& r : rows) {
        std::string xml;
        EXPECT_THAT(RoundTrip(*r.attribute, &xml), ElementsAre(r.read));
        EXPECT_EQ(xml, r.xml);
    }
    // A default-constructed curve is saved under the word curve_linear. Its points are set here
    // through the point_list setting rather than by AddControlPoint.
    Curve linear;
    linear.SetAttribute("point_list", "0 1|2 3|");
    std::string xml;
    EXPECT_THAT(RoundTrip(linear, &xml), ElementsAre("dyn velocity=curve_linear:0.0000 1.0000|2.0000 3.0000|"));
}

// Plain children become settings with their raw text. <colour/> and <colour></colour> leave no
// journal entry. A <dyn> without a type, or with an unknown or missing dyn_type, is logged and
// skipped. The unknown <odd> child of the random attribute is ignored. Names are case-sensitive,
// so "Speed" and "Rate" are recorded as given. An empty <value/> reads as 0.
TEST(ParticleScript, ChildrenBecomeSettingsDynamicAttributesOrNothing) {
    const char* script =
        "<emitter>"
        "  <rate>5</rate>"
        "  <dyn dyn_type=\"fixed\"><value>1</value></dyn>"
        "  <colour/>"
        "  <colour></colour>"
        "  <dyn type=\"speed\" dyn_type=\"curve\"><value>1</value></dyn>"
        "  <dyn type=\"speed\"><value>1</value></dyn>"
        "  <dyn type=\"angle\" dyn_type=\"random\"><min>1</min><max>2</max><odd>3</odd></dyn>"
        "  <dyn type=\"refused\" dyn_type=\"curve_linear\"><points>0 1</points></dyn>"
        "  <dyn type=\"Speed\" dyn_type=\"fixed\"><value/></dyn>"
        "  <Rate>1 2 3</Rate>"
        "</emitter>";
    engine_sdk::TiXmlDocument doc;
    doc.Parse(script);
    ASSERT_FALSE(doc.Error());
    test::LogCapture log;
    RecordingAttribute reader;
    // Refusing "refused" shows that a refused attribute is still parsed and offered before the
    // reader rejects it.
    reader.refused = {"refused"};
    reader.ParseScript(doc.RootElement());
    EXPECT_THAT(reader.journal, ElementsAre("set rate=5", "dyn angle=random:1.0000,2.0000",
                                            "refused refused=curve_linear:0.0000 1.0000|",
                                            "dyn Speed=fixed:0.0000", "set Rate=1 2 3"));
    EXPECT_TRUE(log.Contains("without \"type\""));
    EXPECT_TRUE(log.Contains("unknown dyn_type \"curve\""));
    EXPECT_TRUE(log.Contains("unknown dyn_type \"\""));

    // A null element adds nothing to the journal and does not fail.
    reader.journal.clear();
    reader.ParseScript(nullptr);
    EXPECT_TRUE(reader.journal.empty());
}

// Only <points> children are read, in document order. The empty <points/> becomes a third point of
// its own, and <bogus> is skipped.
TEST(ParticleScript, DynamicAttributeReadsEveryChildInOrder) {
    engine_sdk::TiXmlDocument doc;
    doc.Parse("<dyn><points>1 10</points><points>0 0</points><bogus>1</bogus><points/></dyn>");
    Curve curve;
    curve.ParseScript(doc.RootElement());
    // Appended as read, an empty element as a point of its own, unsorted.
    ASSERT_EQ(curve.GetNumControlPoints(), 3u);
    EXPECT_EQ(curve.GetControlPoints()[0].x, 1.0f);
    EXPECT_EQ(curve.GetControlPoints()[2].x, 0.0f);
    // A null element leaves the curve's existing points untouched rather than clearing them.
    curve.ParseScript(nullptr);
    EXPECT_EQ(curve.GetNumControlPoints(), 3u);
}

}  // namespace
}  // namespace kite
