// Every registered plot item carries all of its settings through the two ways the program
// copies items: the "plot copy" of a page into another, and the plot file written and read
// again.  Each setting is first moved off its default, so a setting the copy drops shows.
#include "plotitemtesting.h"

#include "framework/src/plotmodule.h"
#include "framework/src/plotpage.h"
#include "plendor005_64/attribute.h"

#include <QDir>

#include <cmath>

using namespace plotitemtest;

namespace {

// Every field of an item that a copy must carry, as text, with the field's name.
QStringList fields(const didodave::PlotItem& item) {
    QStringList out{QStringLiteral("type %1").arg(item.typeName()), QStringLiteral("label %1").arg(item.label()),
                    QStringLiteral("active %1").arg(item.getActive()),
                    QStringLiteral("caption %1").arg(item.showCaption()),
                    QStringLiteral("transparency %1 %2").arg(item.transparency()).arg(item.transparencyActive())};
    for (const didodave::Attribute* a : item.attributes()) out << a->name() + QStringLiteral(" = ") + settingText(*a);
    // The item's own fields and its range, as its block stores them.
    out << QStringLiteral("block %1").arg(QString::fromLatin1(itemBytes(item).toHex()));
    return out;
}

class ItemFrame : public PlotItemTest {};

TEST_F(ItemFrame, EverySettingSurvivesAPageCopyAndThePlotFile) {
    const QStringList types = didodave::PlotItemRegistry::global_->typeNames();
    ASSERT_GT(types.size(), 20);
    int moved = 0;
    for (const QString& type : types) {
        didodave::PlotItem* item = add(type);
        ASSERT_NE(item, nullptr) << type.toStdString();
        const QStringList defaults = fields(*item);
        for (didodave::Attribute* a : item->attributes()) {
            const QVariant before = a->value();
            a->setValue(otherValue(*a));
            moved += a->value() != before;
        }
        item->setLabel(QStringLiteral("copied %1").arg(type));
        item->setActive(false);
        item->setShowCaption(!item->showCaption());
        item->setTransparency(37);
        item->setTransparencyActive(true);
        EXPECT_NE(fields(*item), defaults) << type.toStdString();
    }
    // Nearly every setting could be moved off its default.
    EXPECT_GT(moved, 4 * types.size());
    QList<QStringList> expected;
    for (const didodave::PlotItem* item : page->plotItems()) expected << fields(*item);
    ASSERT_EQ(expected.size(), types.size());

    const auto compare = [&expected](const didodave::PlotPage& copy, const char* how) {
        const QList<didodave::PlotItem*> items = copy.plotItems();
        ASSERT_EQ(items.size(), expected.size()) << how;
        for (int i = 0; i < items.size(); ++i) {
            const QStringList got = fields(*items[i]);
            ASSERT_EQ(got.size(), expected[i].size()) << how << ' ' << expected[i].first().toStdString();
            for (int f = 0; f < got.size(); ++f)
                EXPECT_EQ(got[f], expected[i][f]) << how << ": " << expected[i].first().toStdString();
        }
    };
    // The page's items copied into another page, as "plot copy ... items" does.
    didodave::PlotPage* copy = module->createPlotPage(0, QString(), false);
    ASSERT_NE(copy, nullptr);
    copy->copyFrom(*page, false, true);
    compare(*copy, "page copy");
    // The plot file written and read into a third page.
    const QString file = QDir(dir.path()).filePath(QStringLiteral("every-item.plt"));
    ASSERT_TRUE(page->writePlotFile(file));
    didodave::PlotPage* read = module->createPlotPage(0, QString(), false);
    ASSERT_NE(read, nullptr);
    ASSERT_TRUE(read->readPlotFile(file));
    compare(*read, "plot file");
}

} // namespace
