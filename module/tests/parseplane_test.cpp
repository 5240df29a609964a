// The plane phrase read from a command line: keywords in any order, each acting on what the
// ones before it left, and the first other token left to the caller.
#include "console.h"

#include "parse/inputstack.h"
#include "parse/parse.h"
#include "parse/parseplane.h"

#include <cmath>

namespace {

using namespace moduletest;
using kavoro::DVect;
using kavoro::Orientation3;
using kavoro3d::Parse;
using kavoro3d::Plane;

class PlanePhraseTest : public ConsoleTest {
protected:
    Plane read(const QString& line) {
        parse.clear();
        parse.addTokens(line, nullptr);
        return kavoro3d::parsePlane(parse);
    }
    QString rest() { return parse.isToken() ? parse.getToken() : QStringLiteral("<end>"); }
    Parse parse{new kavoro3d::InputStack(terminal.get())};
};

void expectNear(const DVect& a, const DVect& b) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-15) << i;
}

TEST_F(PlanePhraseTest, KeywordsBuildOnWhatCameBefore) {
    const Plane none = read("size 3");
    EXPECT_EQ(rest(), "size");
    expectNear(none.normal(), Orientation3().getNormal());
    EXPECT_EQ(none.offset(), 0.0);

    const Plane origin = read("origin (1,2,3)");
    expectNear(origin.normal(), Orientation3().getNormal());
    EXPECT_DOUBLE_EQ(origin.offset(), Orientation3().getNormal().dot(DVect(1, 2, 3)));
    EXPECT_EQ(rest(), "<end>");

    const Plane flat = read("normal (0,0,2) origin (0,0,5) then");
    expectNear(flat.normal(), DVect(0, 0, 1));
    EXPECT_DOUBLE_EQ(flat.offset(), 5.0);
    EXPECT_EQ(rest(), "then");

    // Dip, then dip direction, each on the orientation the one before left.
    Orientation3 expected;
    expected.setDip(M_PI / 2);
    expected.setDipDirection(M_PI / 4);
    expectNear(read("dip 90 dd 45").normal(), expected.getNormal());
    // A later normal replaces both angles; the angles after a normal turn that normal.
    expectNear(read("dip 30 dd 10 normal (1,0,0)").normal(), DVect(1, 0, 0));
    Orientation3 turned(DVect(1, 0, 0));
    turned.setDip(20 * M_PI / 180);
    expectNear(read("normal (1,0,0) dip 20").normal(), turned.getNormal());
    // The offset follows the last orientation and origin.
    const Plane last = read("origin (0,0,5) normal (0,0,1) origin (0,0,7)");
    EXPECT_DOUBLE_EQ(last.offset(), 7.0);
}

TEST_F(PlanePhraseTest, AMissingOrBadValueGivesTheReadersMessage) {
    for (const char* line : {"normal", "origin (1,2)", "dip x", "dd"}) {
        QString message;
        try {
            read(line);
        } catch (const kavoro::Exception& e) {
            message = e.message();
        }
        EXPECT_TRUE(message.startsWith("Missing expected parameter") || message.startsWith("Bad conversion"))
            << line << ": " << message.toStdString();
    }
}

} // namespace
