// The spring-model plug-in interface as springs use it: data objects created and handed back,
// model data carried in spring records, and models looked up by name on reading.

#include "lattice/ispringmodel.h"
#include "lattice/spring.h"
#include "latticerecordbytes.h"
#include "ostrel005_64/exception.h"
#include "ostrel005_64/variant.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace springmodel_test {

using namespace voduzavavedur;

// A model whose per-spring data is two doubles; it counts the objects it hands out.
class TwoValueModel final : public ISpringModel {
public:
    struct Data {
        double damage = 0.0;
        double peak = 0.0;
    };

    explicit TwoValueModel(const wchar_t* name = L"Softening") : name_(name) {}
    const wchar_t* getName() const override { return name_; }
    void* createSpringData() override {
        auto* d = new Data;
        live.insert(d);
        return d;
    }
    void releaseSpringData(void* data) override {
        if (data == nullptr) return;
        live.erase(static_cast<Data*>(data));
        delete static_cast<Data*>(data);
    }
    int getDataSize() const override { return static_cast<int>(sizeof(Data)); }
    int evaluateSpring(SpringMechRecord&, Global&) override { return 0; }
    const char* getVariableNames() const override { return "damage,peak"; }
    double getVariableValue(const void* data, int variable) const override {
        const auto* d = static_cast<const Data*>(data);
        return variable == 1 ? d->damage : variable == 2 ? d->peak : 0.0;
    }
    void setParameter(int index, const kavoro::Variant& value) override { parameters[index] = value.toDouble(); }
    void archive(std::iostream&, bool) override {}

    std::set<Data*> live;
    std::map<int, double> parameters;

private:
    const wchar_t* name_;
};

struct SpringDeleter {
    void operator()(SpringML* s) const { delete s; }
};
using SpringMLPtr = std::unique_ptr<SpringML, SpringDeleter>;

// A spring running model with data (damage, peak).
SpringMLPtr springWithModel(TwoValueModel& model, double damage, double peak) {
    SpringMLPtr s(new SpringML);
    s->setId64(4);
    s->setSpringModel(&model);
    auto* d = static_cast<TwoValueModel::Data*>(model.createSpringData());
    d->damage = damage;
    d->peak = peak;
    s->setSpringModelData(d);
    return s;
}

std::string bytesOf(const QByteArray& a) { return std::string(a.constData(), static_cast<std::size_t>(a.size())); }

TEST(SpringModelTest, DestroyingASpringHandsItsDataBack) {
    TwoValueModel model;
    {
        SpringMLPtr s = springWithModel(model, 0.5, 2.0);
        EXPECT_EQ(model.live.size(), 1u);
        EXPECT_EQ(s->getSpringModel(), &model);
        // Plot items read variables through the spring's data object.
        EXPECT_EQ(model.getVariableValue(s->getSpringModelData(), 1), 0.5);
        EXPECT_EQ(model.getVariableValue(s->getSpringModelData(), 2), 2.0);
    }
    EXPECT_TRUE(model.live.empty());
}

TEST(SpringModelTest, TailCarriesTheModelNameAndData) {
    TwoValueModel model;
    SpringMLPtr s = springWithModel(model, 0.25, -1.5);
    recordbytes::Writer w;
    w.i32(1).f64(0.0).boolean(false).f64(0.0).boolean(false).utf16(u"Softening").i32(16);
    const TwoValueModel::Data data{0.25, -1.5};
    // The data object's bytes travel as they are in memory.
    w.raw(&data, sizeof data);
    EXPECT_EQ(recordbytes::firstDifference(s->packData(false, 0, 0, 12), w.bytes()), -1);
}

TEST(SpringModelTest, ReadingGivesTheSpringTheNamedModelAndItsData) {
    TwoValueModel model;
    SpringMLPtr s = springWithModel(model, 0.75, 3.0);
    std::stringstream file(bytesOf(s->packData(true, 1, 2, 12)));
    SpringReadBuffers buffers;
    SpringMLPtr r(new SpringML);
    const auto lookup = [&model](const QString& name) -> ISpringModel* {
        return name == QStringLiteral("Softening") ? &model : nullptr;
    };
    ASSERT_TRUE(r->readData(true, {}, file, buffers, 12, lookup));
    EXPECT_EQ(r->getSpringModel(), &model);
    ASSERT_NE(r->getSpringModelData(), nullptr);
    EXPECT_NE(r->getSpringModelData(), s->getSpringModelData());
    EXPECT_EQ(model.getVariableValue(r->getSpringModelData(), 1), 0.75);
    EXPECT_EQ(model.getVariableValue(r->getSpringModelData(), 2), 3.0);
    EXPECT_EQ(model.live.size(), 2u);
}

TEST(SpringModelTest, UnknownModelIsSkippedAndTheNextRecordStillReads) {
    TwoValueModel model(L"Unloaded");
    SpringMLPtr first = springWithModel(model, 1.0, 1.0);
    SpringMLPtr second(new SpringML);
    second->setId64(9);
    second->setPorePressure(2.0e6);
    std::stringstream file(bytesOf(first->packData(true, 1, 2, 12)) + bytesOf(second->packData(true, 3, 4, 12)));
    SpringReadBuffers buffers;
    const auto none = [](const QString&) -> ISpringModel* { return nullptr; };
    SpringMLPtr r1(new SpringML);
    SpringMLPtr r2(new SpringML);
    ASSERT_TRUE(r1->readData(true, {}, file, buffers, 12, none));
    ASSERT_TRUE(r2->readData(true, {}, file, buffers, 12, none));
    EXPECT_EQ(r1->getSpringModel(), nullptr);
    EXPECT_EQ(r1->getSpringModelData(), nullptr);
    EXPECT_EQ(r2->id(), 9);
    EXPECT_EQ(r2->end1(), 3);
    EXPECT_EQ(r2->getPorePressure(false), 2.0e6);
}

TEST(SpringModelTest, StoredSizeOtherThanTheModelsIsRefused) {
    TwoValueModel writer;
    SpringMLPtr s = springWithModel(writer, 1.0, 1.0);
    // The loaded model of the same name keeps three doubles per spring.
    class WiderModel final : public ISpringModel {
    public:
        const wchar_t* getName() const override { return L"Softening"; }
        void* createSpringData() override { return nullptr; }
        void releaseSpringData(void*) override {}
        int getDataSize() const override { return 24; }
        int evaluateSpring(SpringMechRecord&, Global&) override { return 1; }
        const char* getVariableNames() const override { return ""; }
        double getVariableValue(const void*, int) const override { return 0.0; }
        void setParameter(int, const kavoro::Variant&) override {}
        void archive(std::iostream&, bool) override {}
    } wider;
    std::stringstream file(bytesOf(s->packData(true, 1, 2, 12)));
    SpringReadBuffers buffers;
    SpringMLPtr r(new SpringML);
    try {
        r->readData(true, {}, file, buffers, 12, [&wider](const QString&) -> ISpringModel* { return &wider; });
        ADD_FAILURE() << "size mismatch accepted";
    } catch (const kavoro::Exception& e) {
        EXPECT_STREQ(e.what(), "Spring model data size buffer is greated than allocated buffer'Softening'");
    }
    EXPECT_EQ(r->getSpringModel(), nullptr);
}

TEST(SpringModelTest, ParametersArriveAsDoubles) {
    TwoValueModel model;
    ISpringModel& plugIn = model;
    const std::pair<int, double> rows[] = {{1, 0.5}, {2, 1.42}, {3, 2.82}, {4, 0.175}, {5, 0.01}};
    for (const auto& [index, value] : rows) plugIn.setParameter(index, kavoro::Variant(value));
    for (const auto& [index, value] : rows) EXPECT_EQ(model.parameters.at(index), value) << index;
}

}  // namespace springmodel_test
