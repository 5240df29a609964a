// Picked labels through the program's type manager: what it answers for the label type and
// for others, the information box it fills, and the box's back history.
#include "framework/src/informationbox.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>

#include <map>

namespace informationbox_test {

using didodave::InformationBoxHistory;
using didodave::ModelLabel;
using didodave::PickObject;
using didodave::TypeManager;

class Labels : public didodave::ILabelList {
public:
    uint getGeneralType() const override { return 42; }
    const ModelLabel* findLabel(quint64 id) const override {
        const auto it = labels.find(id);
        return it == labels.end() ? nullptr : &it->second;
    }
    std::map<quint64, ModelLabel> labels;
};

class TypeManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (quint64 id : {7u, 8u, 9u})
            list.labels[id] = ModelLabel{id, kavoro::DVect(double(id), 1.0, 2.0), kavoro::DVect(0.0, 0.0, 0.5),
                                         QStringLiteral("label %1").arg(id), id == 8};
        TypeManager::setLabelList(&list);
    }
    void TearDown() override { TypeManager::setLabelList(nullptr); }

    static QString value(const didodave::InformationBox& box, const QString& label) {
        for (const auto& [l, v] : box.entries())
            if (l == label) return v;
        return QStringLiteral("<none>");
    }

    Labels list;
    TypeManager manager;
};

TEST_F(TypeManagerTest, LabelsHaveAPositionAndAnInformationBox) {
    EXPECT_EQ(didodave::TypeManagerBase::global_, &manager);
    EXPECT_TRUE(manager.supportsPosition(42));
    EXPECT_TRUE(manager.supportsQuery(42));
    EXPECT_FALSE(manager.supportsPosition(5));
    EXPECT_EQ(manager.getPosition(PickObject{9, 42}), kavoro::DVect(9.0, 1.0, 2.0));
    EXPECT_EQ(manager.getPosition(PickObject{100, 42}), kavoro::DVect());

    std::unique_ptr<didodave::InformationBox> box(manager.createInformationBox(nullptr));
    ASSERT_NE(dynamic_cast<InformationBoxHistory*>(box.get()), nullptr);
    ASSERT_TRUE(manager.fillInformationBox(box.get(), PickObject{7, 42}));
    const std::vector<std::pair<QString, QString>> expected = {
        {QStringLiteral("Type:"), QStringLiteral("Label")},      {QStringLiteral("Position:"), QStringLiteral("(7, 1, 2)")},
        {QStringLiteral("End:"), QStringLiteral("(0, 0, 0.5)")}, {QStringLiteral("Arrow:"), QStringLiteral("off")},
        {QStringLiteral("Text:"), QStringLiteral("label 7")},    {QStringLiteral("ID:"), QStringLiteral("7")}};
    EXPECT_EQ(box->entries(), expected);
    EXPECT_EQ(box->getPickObject(), (PickObject{7, 42}));
    // Another type, or a label that is not in the list, fills nothing.
    EXPECT_FALSE(manager.fillInformationBox(box.get(), PickObject{7, 5}));
    EXPECT_FALSE(manager.fillInformationBox(box.get(), PickObject{100, 42}));
    // Without a label list no type is the label type.
    TypeManager::setLabelList(nullptr);
    EXPECT_FALSE(manager.supportsQuery(42));
    EXPECT_EQ(manager.getPosition(PickObject{9, 42}), kavoro::DVect());
}

TEST_F(TypeManagerTest, BoxGoesBackThroughTheObjectsItShowed) {
    InformationBoxHistory box;
    auto* back = box.findChild<QToolButton*>(QStringLiteral("goBack"));
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->isEnabled());
    QSignalSpy empty(&box, &InformationBoxHistory::stackEmpty);
    for (quint64 id : {7u, 8u, 9u}) ASSERT_TRUE(manager.fillInformationBox(&box, PickObject{id, 42}));
    ASSERT_EQ(empty.count(), 3);
    EXPECT_TRUE(empty[0][0].toBool());
    EXPECT_FALSE(empty[1][0].toBool());
    EXPECT_TRUE(back->isEnabled());
    EXPECT_EQ(value(box, QStringLiteral("Text:")), QStringLiteral("label 9"));

    struct Step {
        QString text;
        std::vector<quint64> history;
        bool enabled;
    };
    const Step steps[] = {{QStringLiteral("label 8"), {7, 8}, true}, {QStringLiteral("label 7"), {7}, false}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.text.toStdString());
        back->click();
        EXPECT_EQ(value(box, QStringLiteral("Text:")), s.text);
        EXPECT_EQ(value(box, QStringLiteral("Arrow:")), s.text == QStringLiteral("label 8") ? QStringLiteral("on") : QStringLiteral("off"));
        std::vector<quint64> ids;
        for (const PickObject& p : box.history()) ids.push_back(p.id);
        EXPECT_EQ(ids, s.history);
        EXPECT_EQ(back->isEnabled(), s.enabled);
    }
    // Clearing the contents keeps the history; going back from one object empties it and
    // shows the same; from none nothing happens.
    box.clear();
    EXPECT_EQ(box.history().size(), 1u);
    box.goBack();
    EXPECT_TRUE(box.history().empty());
    box.goBack();
    EXPECT_TRUE(box.history().empty());
    // The same object twice: going back shows it again.
    manager.fillInformationBox(&box, PickObject{8, 42});
    manager.fillInformationBox(&box, PickObject{8, 42});
    box.goBack();
    EXPECT_EQ(box.history().size(), 1u);
    EXPECT_EQ(value(box, QStringLiteral("Text:")), QStringLiteral("label 8"));
}

// A query shows its box without waiting for it to close; a query while the box is open fills
// that box again, so the back button leads to the object shown before.  A type that no one
// describes shows nothing, and a described one is asked for the object's current state.
TEST_F(TypeManagerTest, QueriesFillTheOneOpenBox) {
    ASSERT_EQ(manager.openInformationBox(), nullptr);
    manager.query(nullptr, PickObject{7, 5});
    EXPECT_EQ(manager.openInformationBox(), nullptr) << "an unknown type opens no box";

    manager.query(nullptr, PickObject{7, 42});
    didodave::InformationBox* box = manager.openInformationBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(box->isModal());
    auto* back = box->findChild<QToolButton*>(QStringLiteral("goBack"));
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->isEnabled());
    manager.query(nullptr, PickObject{9, 42});
    EXPECT_EQ(manager.openInformationBox(), box);
    EXPECT_EQ(value(*box, QStringLiteral("Text:")), QStringLiteral("label 9"));
    EXPECT_TRUE(back->isEnabled());
    // An object that is gone leaves the box as it was.
    manager.query(nullptr, PickObject{100, 42});
    EXPECT_EQ(value(*box, QStringLiteral("Text:")), QStringLiteral("label 9"));
    back->click();
    EXPECT_EQ(value(*box, QStringLiteral("Text:")), QStringLiteral("label 7"));

    // A registered type: its describer fills the box from what it finds for the ID.
    std::map<quint64, QString> wells = {{3, QStringLiteral("north")}};
    didodave::TypeManagerBase::registerType(77, [&wells](didodave::InformationBox& b, quint64 id) {
        const auto it = wells.find(id);
        if (it == wells.end()) return false;
        b.addEntry(QStringLiteral("Well:"), it->second);
        return true;
    });
    EXPECT_TRUE(manager.supportsQuery(77));
    manager.query(nullptr, PickObject{3, 77});
    EXPECT_EQ(box->entries(), (std::vector<std::pair<QString, QString>>{{QStringLiteral("Well:"), QStringLiteral("north")}}));
    wells[3] = QStringLiteral("south");
    back->click();
    manager.query(nullptr, PickObject{3, 77});
    EXPECT_EQ(value(*box, QStringLiteral("Well:")), QStringLiteral("south"));

    // Once closed, the next query opens a new box.
    box->accept();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(manager.openInformationBox(), nullptr);
    manager.query(nullptr, PickObject{8, 42});
    ASSERT_NE(manager.openInformationBox(), nullptr);
    EXPECT_EQ(value(*manager.openInformationBox(), QStringLiteral("Text:")), QStringLiteral("label 8"));
}

}  // namespace informationbox_test
