// Replacing the statistical joint sets of the model description: the given sets first, then
// the sets of the other kinds in their order, every one a fresh, complete copy, and every old
// set deleted exactly once.

#include "modeldata/modeldata.h"

#include <gtest/gtest.h>

#include <set>

namespace jointsetreplace_test {

using namespace voduzavavedur;

// A joint-set kind the replacement does not know; counts the live objects.
class CountedSet : public JointSet {
public:
    CountedSet() { ++alive; }
    CountedSet(const CountedSet& other) : JointSet(other) { ++alive; }
    ~CountedSet() override { --alive; }
    static int alive;
};
int CountedSet::alive = 0;

JointSet* make(char kind, const QString& label) {
    JointSet* set = nullptr;
    switch (kind) {
    case 'S': set = new JointSetStat; break;
    case 'D': set = new JointSetDFN; break;
    case 'F': set = new JointSetFracman; break;
    case 'X': set = new JointSetDXF; break;
    case 'R': set = new JointSetRect; break;
    default: set = new CountedSet; break;
    }
    set->label = label;
    return set;
}

char kindOf(const JointSet* set) {
    if (dynamic_cast<const JointSetStat*>(set)) return 'S';
    if (dynamic_cast<const JointSetDFN*>(set)) return 'D';
    if (dynamic_cast<const JointSetFracman*>(set)) return 'F';
    if (dynamic_cast<const JointSetDXF*>(set)) return 'X';
    if (dynamic_cast<const JointSetRect*>(set)) return 'R';
    return '?';
}

JointSetStat given(const char* label) {
    JointSetStat s;
    s.label = label;
    return s;
}

TEST(JointSetReplace, GivenStatisticalSetsFirstThenTheOtherKinds) {
    const struct {
        const char* name;
        const char* kinds;           // the model's list before, one letter per set
        std::vector<const char*> given;
        QStringList after;           // kind letter and label of each set after
    } cases[] = {
        {"DFN, statistical, DXF", "DSX", {"A", "B"}, {"SA", "SB", "D0", "X2"}},
        {"nothing given removes the statistical sets", "SRSF", {}, {"R1", "F3"}},
        {"only statistical sets", "SS", {"A"}, {"SA"}},
        {"every kept kind, in order", "RXFDS", {"A"}, {"SA", "R0", "X1", "F2", "D3"}},
        {"an unknown kind is left out", "D?", {}, {"D0"}},
        {"empty model", "", {"A", "B"}, {"SA", "SB"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int countedBefore = CountedSet::alive;
        {
            ModelData model;
            std::set<const JointSet*> old;
            for (int i = 0; c.kinds[i] != '\0'; ++i) {
                model.jointSets.push_back(make(c.kinds[i], QString::number(i)));
                old.insert(model.jointSets.back());
            }
            std::vector<JointSetStat> sets;
            for (const char* label : c.given) sets.push_back(given(label));

            model.replaceStatJointSets(sets);

            QStringList after;
            for (const JointSet* set : model.jointSets) {
                after << QString(QLatin1Char(kindOf(set))) + set->label;
                // Every set is new: the old ones were still alive while the copies were made,
                // so no copy can sit at an old set's address.
                EXPECT_EQ(old.count(set), 0u);
            }
            EXPECT_EQ(after, c.after);
            // The unknown kind was deleted, not kept or leaked.
            EXPECT_EQ(CountedSet::alive, countedBefore);
        }
        EXPECT_EQ(CountedSet::alive, countedBefore);
    }
}

TEST(JointSetReplace, CopiesAreComplete) {
    ModelData model;
    auto* dfn = new JointSetDFN;
    dfn->aperture = Distribution(0.002, 0.0001, "Uniform");
    dfn->triangles.push_back({kavoro::DVect(1, 2, 3), kavoro::DVect(4, 5, 6)});
    auto* dxf = new JointSetDXF;
    dxf->faces.addFace(kavoro::DVect(0, 0, 0), kavoro::DVect(1, 0, 0), kavoro::DVect(0, 1, 0));
    dxf->rotation = 12.0;
    auto* rect = new JointSetRect;
    rect->addFracture({kavoro::DVect(0, 0, 0), kavoro::DVect(1, 0, 0), kavoro::DVect(1, 1, 0)}, 0.5, 2.0, 3.0);
    rect->description = "Medium";
    model.jointSets = {dfn, dxf, rect};

    JointSetStat stat;
    stat.description = "Weak= (0.10)";
    stat.dipAngle = Distribution(35.0, 2.0, "Gauss");
    stat.singleJoints.resize(2);
    stat.singleJoints[0].aperture = Distribution(0.003, 0.0, "Uniform");
    model.replaceStatJointSets({stat});

    ASSERT_EQ(model.jointSets.size(), 4u);
    const auto* s = dynamic_cast<const JointSetStat*>(model.jointSets[0]);
    const auto* d = dynamic_cast<const JointSetDFN*>(model.jointSets[1]);
    const auto* x = dynamic_cast<const JointSetDXF*>(model.jointSets[2]);
    const auto* r = dynamic_cast<const JointSetRect*>(model.jointSets[3]);
    ASSERT_TRUE(s && d && x && r);
    EXPECT_EQ(s->description, "Weak= (0.10)");
    EXPECT_EQ(s->dipAngle, Distribution(35.0, 2.0, "Gauss"));
    EXPECT_EQ(s->singleJoints.size(), 2u);
    EXPECT_EQ(s->getAperture(), Distribution(0.003, 0.0, "Uniform"));
    EXPECT_EQ(d->getAperture(), Distribution(0.002, 0.0001, "Uniform"));
    ASSERT_EQ(d->triangles.size(), 1u);
    EXPECT_EQ(d->triangles[0].point2, kavoro::DVect(4, 5, 6));
    EXPECT_EQ(x->faces.count(), 1);
    EXPECT_EQ(x->rotation, 12.0);
    ASSERT_EQ(r->fractures.size(), 1);
    EXPECT_EQ(r->fractures[0].vertices.size(), 3);
    EXPECT_EQ(r->fractures[0].shearStiffness, 3.0);
    EXPECT_EQ(r->description, "Medium");
}

}  // namespace jointsetreplace_test
