// Simulation sequences kept in step with the model's resolution domains (append and delete),
// and stage records removed from the wells when their stage design goes.

#include "modeldata/modeldata.h"

#include <gtest/gtest.h>

namespace simsequences_test {

using namespace voduzavavedur;

// The east origin is twice the resolution so that a copy losing this field shows up: domain("New",
// 7.5) has localResolution 7.5 and originEast 15.0.
ResolutionSpecification domain(const char* name, double resolution) {
    ResolutionSpecification d;
    d.name = name;
    d.localResolution = resolution;
    d.originEast = resolution * 2;
    return d;
}

// The domain names of every sequence, one list per sequence.
std::vector<QStringList> namesBySequence(const ModelData& model) {
    std::vector<QStringList> all;
    for (const SimSequence& seq : model.simSequences) {
        QStringList names;
        for (const ResolutionSpecification& d : seq.resolutionSpecifications) names << d.name;
        all.push_back(names);
    }
    return all;
}

// Sequences whose domain lists hold the first n of D1, D2, D3, ... for each given n.
void fillSequences(ModelData& model, const std::vector<int>& lengths) {
    for (int n : lengths) {
        SimSequence seq;
        // Names count from 1 while deleteVARFromSimSequences takes an index counted from 0, so
        // deleting index 1 from D1, D2, D3 leaves D1 and D3.
        for (int i = 1; i <= n; ++i)
            seq.resolutionSpecifications.push_back(domain(QStringLiteral("D%1").arg(i).toLatin1().constData(), i));
        model.simSequences.append(seq);
    }
}

TEST(SimSequenceDomains, AppendGivesEverySequenceACopy) {
    // Appending adds to the sequences that exist and must not create one, so a model without
    // sequences stays without.
    ModelData none;
    none.appendToSimSequences(domain("X", 1));
    EXPECT_TRUE(none.simSequences.isEmpty());

    ModelData model;
    fillSequences(model, {2, 2, 2});
    const ResolutionSpecification added = domain("New", 7.5);
    model.appendToSimSequences(added);
    for (const SimSequence& seq : model.simSequences) {
        // Two domains from fillSequences plus the appended one. The check is an ASSERT because
        // back() and front() below have no meaning on an empty list.
        ASSERT_EQ(seq.resolutionSpecifications.size(), 3u);
        const ResolutionSpecification& last = seq.resolutionSpecifications.back();
        EXPECT_EQ(last.name, "New");
        EXPECT_EQ(last.localResolution, 7.5);
        EXPECT_EQ(last.originEast, 15.0);
        EXPECT_EQ(seq.resolutionSpecifications.front().name, "D1");
    }
}

TEST(SimSequenceDomains, DeleteRemovesTheIndexWhereItExists) {
    const struct {
        const char* name;
        std::vector<int> lengths;
        int index;
        std::vector<QStringList> expected;
    } cases[] = {
        {"middle of three", {3, 3, 3}, 1, {{"D1", "D3"}, {"D1", "D3"}, {"D1", "D3"}}},
        {"short lists are left alone", {3, 1, 2}, 1, {{"D1", "D3"}, {"D1"}, {"D1"}}},
        {"index equal to a list's size", {3, 2}, 2, {{"D1", "D2"}, {"D1", "D2"}}},
        {"negative index", {3, 2}, -1, {{"D1", "D2", "D3"}, {"D1", "D2"}}},
        {"no sequences", {}, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelData model;
        fillSequences(model, c.lengths);
        // The index is applied to each sequence on its own: with lengths 3, 1, 2 and index 1, the
        // list of one domain has no such index and stays, while the others lose D2.
        model.deleteVARFromSimSequences(c.index);
        EXPECT_EQ(namesBySequence(model), c.expected);
    }
}

TEST(SimSequenceStageRecords, RemovesRecordsOfTheDeletedDesign) {
    const auto stageNames = [](const WellGeometry& w) {
        QStringList names;
        for (const StageMeasureDepth& s : w.stages) names << s.stageName;
        return names;
    };
    const struct {
        const char* name;
        const char* design;
        QStringList wellA, wellB;
    } cases[] = {
        // "SD" is also a stage name in well A: that record names design X and stays.
        {"records of the design go, in every well, the rest keep their order", "SD", {"SD", "S3"}, {}},
        {"a name nothing refers to", "none", {"S1", "SD", "S2", "S3"}, {"T1", "T2"}},
        {"the other design", "X", {"S1", "S2"}, {"T1", "T2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelData model;
        WellGeometry a;
        // A record holds the stage name, the design name and a number; deletion compares the
        // second. For "SD" the records S1 and S2 go, and SD and S3 stay in that order.
        a.stages = {{"S1", "SD", 10}, {"SD", "X", 20}, {"S2", "SD", 30}, {"S3", "X", 40}};
        WellGeometry b;
        b.stages = {{"T1", "SD", 10}, {"T2", "SD", 20}};
        model.wellGeometries["A"] = a;
        model.wellGeometries["B"] = b;
        model.deleteWellGeometryStageRecords(c.design);
        EXPECT_EQ(stageNames(model.wellGeometries.at("A")), c.wellA);
        // at() throws for a missing key, so this also requires that a well losing all its records,
        // as B does for "SD", stays in the model with an empty list.
        EXPECT_EQ(stageNames(model.wellGeometries.at("B")), c.wellB);
    }
}

}  // namespace simsequences_test
