// Picking model objects: in the manipulate mode a click on an object a plot item draws opens an
// information box describing the model object behind it, read from the running model; a click on
// another object refills the open box and offers the way back to the first.  The crack and spring
// items name their springs in their picks, the fluid-node items their fluid nodes.
#include "plotitemtesting.h"

#include "cracks/plotitemsmicrocracks.h"
#include "fluid/plotitemsfluidpressure.h"
#include "lattice/plotitemspringmodel.h"

#include "framework/src/informationbox.h"
#include "framework/src/plotmodule.h"
#include "framework/src/plotpage.h"

#include "driver/iglobal.h"
#include "fluid/ifjoint.h"
#include "fluid/ifjointcontainer.h"
#include "lattice/ilattice.h"
#include "lattice/ispring.h"
#include "modeldata/modeldata.h"

#include <QLineF>
#include <QTest>
#include <QToolButton>
#include <QMatrix4x4>
#include <QVector4D>

#include <algorithm>
#include <functional>
#include <limits>
#include <vector>

namespace pickinformation_test {

using namespace plotitemtest;
using didodave::InformationBox;
using didodave::InformationBoxHistory;
using didodave::PlotItem;
using didodave::PlotPage;

class PickInformation : public PlotItemTest {
protected:
    void SetUp() override {
        PlotItemTest::SetUp();
        // As the crack items' tests run it, so the program runs the model once.
        ASSERT_TRUE(runExample(Example::RadialPointInjection, 0.01));
        module->manipulateModeAction()->trigger();
        page->legend()->setShow(false);  // the view takes the whole page, as pickPixel assumes
    }
    void TearDown() override {
        if (didodave::TypeManagerBase::global_ != nullptr)
            delete didodave::TypeManagerBase::global_->openInformationBox();
        PlotItemTest::TearDown();
    }
    static InformationBox* openBox() {
        return didodave::TypeManagerBase::global_ != nullptr ? didodave::TypeManagerBase::global_->openInformationBox()
                                                             : nullptr;
    }
};

// Where object k of the item lands on the page, before rounding to a pixel.
QPointF projected(PlotPage& page, const PlotItem& item, int k) {
    const kavoro::DVect& p = item.displayItem().pickPoints().at(std::size_t(k));
    const QSize size = page.size();
    const QMatrix4x4 toClip = page.getView().projection(size) * page.getView().modelView();
    const QVector4D c = toClip * QVector4D(float(p.x()), float(p.y()), float(p.z()), 1.0f);
    return QPointF((c.x() / c.w() + 1.0) * 0.5 * size.width(), (1.0 - c.y() / c.w()) * 0.5 * size.height());
}

// Centres the page's view on object k of the item and magnifies it until every other object
// lies more than twice the pick radius from it on the page, so that a click on it can find it
// alone.  False when another object lies right in front of or behind it.
bool focusOn(PlotPage& page, const PlotItem& item, int k) {
    const int n = int(item.displayItem().pickPoints().size());
    const double apart = 2.0 * didodave::InteractiveTargetManipulate::kPickRadius + 4.0;
    page.getView().setCentre(item.displayItem().pickPoints().at(std::size_t(k)));
    for (int round = 0; round < 2; ++round) {
        const QPointF at = projected(page, item, k);
        double nearest = std::numeric_limits<double>::max();
        for (int j = 0; j < n; ++j)
            if (j != k) nearest = std::min(nearest, QLineF(at, projected(page, item, j)).length());
        if (!(nearest > 1e-6)) return false;
        if (nearest > apart) return true;
        page.getView().setRadius(page.getView().radius() * nearest / (1.5 * apart));
    }
    return false;
}

// Two clicks on two fluid nodes: the box names the node clicked, with its pressure as the item
// drew it; the second refills the same box and enables the back button, which returns to the
// first node.
TEST_F(PickInformation, ClickedFluidNodesFillOneBoxThatGoesBack) {
    auto* item = addAs<plotitems::PlotItemsFluidPressure>(QStringLiteral("fluidPressure"));
    ASSERT_NE(item, nullptr);
    lookAtItems(*page);
    regenerate(*item);
    ASSERT_GE(item->recordCount(), 2) << "the fixture's model has too few fluid nodes";
    const std::vector<int> objects = {0, item->recordCount() - 1};
    ASSERT_EQ(openBox(), nullptr);

    // Each click first brings its object to the middle of the page, alone within reach.
    const auto click = [&](int object) {
        ASSERT_TRUE(focusOn(*page, *item, object)) << "object " << object;
        QTest::mouseClick(page, Qt::LeftButton, {}, pickPixel(*page, *item, object, page->size()));
    };
    const auto expectShows = [&](InformationBox* box, int object) {
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->value(QStringLiteral("Type:")), QStringLiteral("Fluid Node"));
        EXPECT_EQ(box->value(QStringLiteral("ID:")), QString::number(item->recordId(object)));
        const QString pressure = modelData().useFieldUnits ? QStringLiteral("Pressure (psi):") : QStringLiteral("Pressure (Pa):");
        EXPECT_NEAR(box->value(pressure).toDouble(), item->recordValue(object),
                    1e-5 * std::abs(item->recordValue(object)) + 1e-9);
    };
    click(objects[0]);
    InformationBox* box = openBox();
    ASSERT_NE(dynamic_cast<InformationBoxHistory*>(box), nullptr) << "the program's boxes keep a history";
    expectShows(box, objects[0]);
    auto* back = box->findChild<QToolButton*>(QStringLiteral("goBack"));
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->isEnabled());

    click(objects[1]);
    EXPECT_EQ(openBox(), box) << "the open box is filled again";
    expectShows(box, objects[1]);
    EXPECT_TRUE(back->isEnabled());

    QTest::mouseClick(back, Qt::LeftButton);
    expectShows(box, objects[0]);
    EXPECT_FALSE(back->isEnabled());

    // In the view mode a click only turns the view: the box keeps the node it shows.
    module->viewModeAction()->trigger();
    click(objects[1]);
    expectShows(box, objects[0]);
}

// Beside the fluid nodes, the spring and crack items name the spring behind each object they
// draw; the box tells that spring's identifier and ends as the model has them.
TEST_F(PickInformation, SpringAndCrackPicksNameTheirSprings) {
    struct Case {
        const char* keyword;
        const char* type;  // the box's "Type:"
        std::function<std::uint64_t(const PlotItem&, int)> springId;  // from the item's own records
    };
    const Case cases[] = {
        {"spmodel", "Spring",
         [](const PlotItem& i, int k) { return dynamic_cast<const plotitems::PlotItemSpringModel&>(i).records()[std::size_t(k)] - 1; }},
        {"microCracks", "Microcrack",
         [](const PlotItem& i, int k) { return dynamic_cast<const plotitems::cracks::PlotItemsMicroCracks&>(i).records()[std::size_t(k)].spring; }},
    };
    const voduzavavedur::ILattice* lattice = global()->L();
    ASSERT_NE(lattice, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        PlotItem* item = add(QString::fromLatin1(c.keyword));
        ASSERT_NE(item, nullptr);
        regenerate(*item);
        const int n = int(item->displayItem().pickPoints().size());
        ASSERT_GT(n, 0);
        for (int k : {0, n / 2, n - 1}) {
            const didodave::PickObject pick = item->getPickObject(k);
            ASSERT_TRUE(didodave::TypeManagerBase::global_->supportsQuery(pick.type));
            didodave::TypeManagerBase::global_->query(page, pick);
            InformationBox* box = openBox();
            ASSERT_NE(box, nullptr);
            const std::uint64_t id = c.springId(*item, k);
            EXPECT_EQ(box->value(QStringLiteral("Type:")), QString::fromLatin1(c.type));
            EXPECT_EQ(box->value(QStringLiteral("ID:")), QString::number(id));
            // The ends the box gives are those of the spring with that identifier.
            const voduzavavedur::ISpring* spring = nullptr;
            for (int s = 0; s < lattice->getSpringCount() && spring == nullptr; ++s)
                if (const auto* candidate = lattice->getSpring(s); candidate != nullptr && candidate->getId() == id)
                    spring = candidate;
            ASSERT_NE(spring, nullptr);
            EXPECT_EQ(box->value(QStringLiteral("End nodes:")),
                      QStringLiteral("%1, %2").arg(spring->getNode1Index()).arg(spring->getNode2Index()));
        }
        page->removePlotItem(item);
    }
}

}  // namespace pickinformation_test
