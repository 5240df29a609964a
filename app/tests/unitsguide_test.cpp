// The units guide (docs/units.md) against datasets the window saves in both unit systems: what
// it says a dataset saved in oil-field units holds (which parts of the file are in which
// system), its worked example of the radial example's numbers and hints as the two saves hold
// them, and the units its table gives for every pair of units the saved hints name.  The hints
// themselves are checked against the values beside them: a hint that names a unit names the one
// its value is in, by the factor between the two saves.

#include "guitesting.h"
#include "widgetinput.h"

#include "modelmanager.h"
#include "ui_zvgui.h"
#include "zvgui.h"
#include "zvmainwindow.h"

#include <QCheckBox>
#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

namespace unitsguide_test {

using fraxotest::click;
using fraxotest::dialogs;
using fraxotest::trigger;
using fraxotest::window;

// One item of a saved dataset: the page or table it is on ("page mainrock", "table rock"),
// the names of the groups and items it lies in, and its own name, hint and text.
struct Item {
    QString where;
    QStringList groups;
    QString name;
    QString hint;
    QString text;
    bool prototype = false;  // in a repeated group's prototype
};

void collectItems(const QDomElement& element, const QString& where, QStringList groups, bool prototype,
                  std::vector<Item>& items) {
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        // The group an item lies in decides: one marked as a prototype holds the template's
        // defaults, any other (a fracture of a fracture list marked so) the dataset's values.
        const bool inPrototype = child.tagName() == QLatin1String("group")
                                     ? child.attribute(QStringLiteral("prototype")) == QLatin1String("yes")
                                     : prototype;
        if (child.tagName() == QLatin1String("item")) {
            QString text;
            for (QDomNode n = child.firstChild(); !n.isNull(); n = n.nextSibling())
                if (n.isText()) text += n.nodeValue();
            items.push_back({where, groups, child.attribute(QStringLiteral("name")), child.attribute(QStringLiteral("hint")),
                             text.trimmed(), inPrototype});
        }
        QStringList inner = groups;
        if (child.tagName() != QLatin1String("properties")) inner << child.attribute(QStringLiteral("name"));
        collectItems(child, where, inner, inPrototype, items);
    }
}

// A saved dataset: its items in document order, and each table's text as the file holds it.
struct Saved {
    std::vector<Item> items;
    std::map<QString, QString> tables;
    bool fieldUnits = false;
};

Saved readSaved(const QString& path) {
    Saved saved;
    QDomDocument document;
    EXPECT_TRUE(document.setContent(fraxotest::readAll(path))) << path.toStdString();
    const QDomElement root = document.documentElement();
    for (QDomElement part = root.firstChildElement(); !part.isNull(); part = part.nextSiblingElement()) {
        if (part.tagName() == QLatin1String("table")) {
            const QString name = part.attribute(QStringLiteral("name"));
            QString text;
            QTextStream stream(&text);
            part.save(stream, 1);
            saved.tables[name] = text;
            collectItems(part, QStringLiteral("table ") + name, {}, false, saved.items);
        } else if (part.tagName() == QLatin1String("model")) {
            for (QDomElement page = part.firstChildElement(); !page.isNull(); page = page.nextSiblingElement())
                collectItems(page, QStringLiteral("page ") + page.attribute(QStringLiteral("name")), {}, false, saved.items);
        }
    }
    for (const Item& item : saved.items)
        if (item.where == QLatin1String("page Solution") && item.name == QLatin1String("use field units"))
            saved.fieldUnits = item.text == QLatin1String("yes");
    return saved;
}

// The dataset at source, opened in the window and saved as it shows in metric units, then in
// oil-field units; the switch is put back and the dataset saved again, so that the window holds
// no edits for the tests after these.
std::pair<Saved, Saved> savedBothWays(const QString& source, const QTemporaryDir& dir) {
    ZvMainWindow& w = window();
    ZvGui* page = w.setupPage();
    dialogs().answerFile(source);
    trigger(w.loadDatasetAction);
    QCheckBox* units = page->form().useFieldUnitsChk;
    page->form().mainTab->setCurrentIndex(0);
    EXPECT_FALSE(units->isChecked());
    const QString metric = dir.filePath(QStringLiteral("metric.xml"));
    const QString field = dir.filePath(QStringLiteral("oil-field.xml"));
    dialogs().answerFile(metric);
    trigger(w.saveDatasetAsAction);
    click(units);
    EXPECT_TRUE(units->isChecked());
    dialogs().answerFile(field);
    trigger(w.saveDatasetAsAction);
    std::pair<Saved, Saved> saves{readSaved(metric), readSaved(field)};
    click(units);
    EXPECT_FALSE(units->isChecked());
    trigger(w.saveDatasetAction);
    EXPECT_FALSE(w.modelManager()->isChanged());
    return saves;
}

// The lines of the guide.
QStringList guideLines() {
    QFile file(QStringLiteral(FRAXO_SOURCE_ROOT "/docs/units.md"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

// The rows of the guide's table whose header line starts with header, each split into its
// cells (trimmed).
std::vector<QStringList> tableRows(const QStringList& lines, const QString& header) {
    std::vector<QStringList> rows;
    qsizetype n = 0;
    while (n < lines.size() && !lines[n].startsWith(header)) ++n;
    EXPECT_LT(n, lines.size()) << "docs/units.md has no table headed " << header.toStdString();
    for (n += 2; n < lines.size() && lines[n].startsWith(QLatin1Char('|')); ++n) {
        QStringList cells = lines[n].split(QLatin1Char('|'));
        cells = cells.mid(1, cells.size() - 2);
        for (QString& cell : cells) cell = cell.trimmed();
        rows.push_back(cells);
    }
    return rows;
}

QStringList backticked(const QString& text) {
    QStringList names;
    static const QRegularExpression quoted(QStringLiteral("`([^`]+)`"));
    for (const QRegularExpressionMatch& m : quoted.globalMatch(text)) names << m.captured(1);
    return names;
}

// The units a hint names in parentheses, in its order: "s" of "finish time (s)", "m" and
// "degrees" of "seam width (m), or a cylinder's arc (degrees)".
QStringList hintUnits(const QString& hint) {
    static const QRegularExpression unit(QStringLiteral("\\(([^()]+)\\)"));
    QStringList units;
    for (const QRegularExpressionMatch& m : unit.globalMatch(hint)) units << m.captured(1);
    return units;
}

QString hintUnit(const QString& hint) { return hintUnits(hint).value(0); }

// The oil-field number of one metric unit of each pair of units the saved hints may name.
double fieldPerMetric(const QString& metric, const QString& field) {
    static const std::map<std::pair<QString, QString>, double> factors = {
        {{"m", "ft"}, 1.0 / 0.3048},
        {{"m", "in"}, 1.0 / 0.0254},
        {{"cm", "ft"}, 0.01 / 0.3048},
        {{"mm", "in"}, 0.001 / 0.0254},
        {{"1/m", "1/ft"}, 0.3048},
        {{"m/s^2", "ft/s^2"}, 1.0 / 0.3048},
        {{"s", "min"}, 1.0 / 60.0},
        {{"Pa", "psi"}, 1.0 / 6894.757},
        {{"MPa", "psi"}, 1.0e6 / 6894.757},
        {{"m^3/s", "bbl/min"}, 1.0 / 0.0026497882},
        {{"kg/m^3", "lb/ft^3"}, 1.0 / 16.0184633},
    };
    const auto found = factors.find({metric, field});
    return found == factors.end() ? 0.0 : found->second;
}

// The units guide's notation for a unit as the hints write it: "m³/s" is "m^3/s", "°C" is "C".
QString hintNotation(QString unit) {
    unit.replace(QStringLiteral("³"), QStringLiteral("^3")).replace(QStringLiteral("²"), QStringLiteral("^2"));
    unit.remove(QStringLiteral("°"));
    return unit;
}

class UnitsGuide : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        const QString complete = dir_->filePath(QStringLiteral("complete.xml"));
        QFile::copy(QStringLiteral(FRAXO_SOURCE_ROOT "/kernel/tests/data/complete.xml"), complete);
        QFile::setPermissions(complete, QFile::ReadOwner | QFile::WriteOwner);
        QTemporaryDir completeSaves;
        complete_ = new std::pair<Saved, Saved>(savedBothWays(complete, completeSaves));
        QTemporaryDir radialSaves;
        radial_ = new std::pair<Saved, Saved>(savedBothWays(fraxotest::copyRadialExample(dir_->path()), radialSaves));
    }
    static void TearDownTestSuite() {
        delete complete_;
        delete radial_;
        delete dir_;
    }
    static QTemporaryDir* dir_;
    // A dataset with a value in nearly every item (the kernel's complete fixture) and the radial
    // example, each saved in metric and in oil-field units.
    static std::pair<Saved, Saved>* complete_;
    static std::pair<Saved, Saved>* radial_;
};
QTemporaryDir* UnitsGuide::dir_ = nullptr;
std::pair<Saved, Saved>* UnitsGuide::complete_ = nullptr;
std::pair<Saved, Saved>* UnitsGuide::radial_ = nullptr;

// The guide's table of what a dataset saved in oil-field units holds: the tables it names as
// metric are those of the metric save, those it names as oil-field differ, the pages differ
// but for the repeated groups' prototypes, and every table it does not name holds nothing that
// converts.
TEST_F(UnitsGuide, SaysWhichPartsOfAFileSavedInOilFieldUnitsAreInWhichSystem) {
    const auto& [metric, field] = *complete_;
    ASSERT_FALSE(metric.fieldUnits);
    ASSERT_TRUE(field.fieldUnits);
    ASSERT_EQ(metric.items.size(), field.items.size());
    const std::vector<QStringList> rows = tableRows(guideLines(), QStringLiteral("| in the file |"));
    ASSERT_GE(rows.size(), 3u);
    std::set<QString> named;
    bool pagesNamed = false, prototypesNamed = false;
    for (const QStringList& row : rows) {
        ASSERT_EQ(row.size(), 2) << row.join('|').toStdString();
        const bool inField = row[1].startsWith(QStringLiteral("oil-field"));
        ASSERT_TRUE(inField || row[1].startsWith(QStringLiteral("metric"))) << row[1].toStdString();
        if (row[0].contains(QStringLiteral("prototype"))) {
            prototypesNamed = true;
            EXPECT_FALSE(inField) << "prototypes";
            for (std::size_t i = 0; i < metric.items.size(); ++i) {
                if (!metric.items[i].prototype) continue;
                EXPECT_EQ(metric.items[i].text, field.items[i].text)
                    << metric.items[i].where.toStdString() << " / " << metric.items[i].groups.join(" / ").toStdString()
                    << " / " << metric.items[i].name.toStdString();
            }
        } else if (row[0].contains(QStringLiteral("pages"))) {
            pagesNamed = true;
            EXPECT_TRUE(inField) << "the pages";
            int converted = 0;
            for (std::size_t i = 0; i < metric.items.size(); ++i)
                if (metric.items[i].where.startsWith(QStringLiteral("page ")) && metric.items[i].text != field.items[i].text)
                    ++converted;
            EXPECT_GT(converted, 100) << "the pages hold few numbers in oil-field units";
        } else {
            const QStringList tables = backticked(row[0]);
            ASSERT_FALSE(tables.isEmpty()) << row[0].toStdString();
            for (const QString& table : tables) {
                named.insert(table);
                ASSERT_TRUE(metric.tables.count(table)) << "the file has no table " << table.toStdString();
                if (inField)
                    EXPECT_NE(metric.tables.at(table), field.tables.at(table)) << table.toStdString() << " is metric";
                else
                    EXPECT_EQ(metric.tables.at(table), field.tables.at(table)) << table.toStdString() << " is not metric";
            }
        }
    }
    EXPECT_TRUE(pagesNamed && prototypesNamed);
    for (const auto& [table, text] : metric.tables) {
        if (named.count(table)) continue;
        EXPECT_EQ(text, field.tables.at(table)) << "the guide does not say that table " << table.toStdString()
                                                 << " holds oil-field units";
    }
}

// Every hint that names a unit names the one of the value beside it: where the two saves hold
// different numbers, the oil-field save's hint names another unit, and the two numbers are the
// same quantity in the two units; where they hold the same number (a prototype's, an angle, a
// count), the hints are the same.
TEST_F(UnitsGuide, EveryHintNamesTheUnitOfTheValueBesideIt) {
    for (const auto* saves : {complete_, radial_}) {
        const auto& [metric, field] = *saves;
        ASSERT_EQ(metric.items.size(), field.items.size());
        int checked = 0;
        for (std::size_t i = 0; i < metric.items.size(); ++i) {
            const Item& m = metric.items[i];
            const Item& f = field.items[i];
            const std::string where =
                (m.where + QStringLiteral(" / ") + m.groups.join(QStringLiteral(" / ")) + QStringLiteral(" / ") + m.name)
                    .toStdString();
            ASSERT_EQ(m.name, f.name) << where;
            EXPECT_FALSE(m.hint.contains(QStringLiteral(") or ("))) << where << ": " << m.hint.toStdString();
            EXPECT_FALSE(f.hint.contains(QStringLiteral(") or ("))) << where << ": " << f.hint.toStdString();
            const QString metricUnit = hintUnit(m.hint);
            if (metricUnit.isEmpty() || m.name == QLatin1String("use field units")) continue;
            const QString fieldUnit = hintUnit(f.hint);
            bool ok = false;
            const double a = m.text.toDouble(&ok);
            const double b = ok ? f.text.toDouble(&ok) : 0.0;
            if (m.text == f.text) {
                // A zero is the same in every unit; another number held alike is in a unit of
                // both systems (degrees), which both hints name.
                if (!ok || a == 0.0) continue;
                const QStringList common = hintUnits(f.hint);
                bool shared = false;
                for (const QString& unit : hintUnits(m.hint)) shared = shared || common.contains(unit);
                EXPECT_TRUE(shared) << where << " holds " << m.text.toStdString() << " in both saves, named \""
                                    << m.hint.toStdString() << "\" and \"" << f.hint.toStdString() << "\"";
                continue;
            }
            ASSERT_TRUE(ok) << where << ": " << m.text.toStdString() << " / " << f.text.toStdString();
            ++checked;
            if (metricUnit == QLatin1String("C")) {
                EXPECT_EQ(fieldUnit, QStringLiteral("F")) << where;
                EXPECT_NEAR(b, a * 1.8 + 32.0, 1e-9 * std::abs(b)) << where;
                continue;
            }
            const double factor = fieldPerMetric(metricUnit, fieldUnit);
            EXPECT_NE(factor, 0.0) << where << ": the hint names (" << metricUnit.toStdString() << ") in metric and ("
                                   << fieldUnit.toStdString() << ") in oil-field units";
            if (factor != 0.0) {
                EXPECT_NEAR(b / a, factor, factor * 1e-5) << where;
            }
        }
        EXPECT_GT(checked, 10) << "few hints with a unit on a converted value";
    }
}

// The guide's worked example: each item of the radial example as the two saves hold it, with
// the oil-field save's hint.  A row names the item, where it is (page "..." or table "...",
// then a group it lies in), the two texts and the hint ("—" for none).
TEST_F(UnitsGuide, TheWorkedExampleIsWhatTheTwoSavesOfTheRadialExampleHold) {
    const auto& [metric, field] = *radial_;
    const std::vector<QStringList> rows = tableRows(guideLines(), QStringLiteral("| item | where |"));
    ASSERT_GE(rows.size(), 4u);
    static const QRegularExpression place(QStringLiteral("^(page|table) \"([^\"]+)\"(?:, (?:group )?\"([^\"]+)\")?$"));
    for (const QStringList& row : rows) {
        ASSERT_EQ(row.size(), 5) << row.join('|').toStdString();
        const QString name = row[0].mid(1, row[0].size() - 2);
        const QRegularExpressionMatch m = place.match(row[1]);
        ASSERT_TRUE(m.hasMatch()) << row[1].toStdString();
        const QString where = m.captured(1) + QLatin1Char(' ') + m.captured(2);
        std::size_t i = 0;
        for (; i < metric.items.size(); ++i) {
            const Item& item = metric.items[i];
            if (!item.prototype && item.name == name && item.where == where &&
                (m.captured(3).isEmpty() || item.groups.contains(m.captured(3))))
                break;
        }
        ASSERT_LT(i, metric.items.size()) << "no item " << row[0].toStdString() << " on " << row[1].toStdString();
        EXPECT_EQ(QStringLiteral("`%1`").arg(metric.items[i].text), row[2]) << row[0].toStdString() << " in metric units";
        EXPECT_EQ(QStringLiteral("`%1`").arg(field.items[i].text), row[3]) << row[0].toStdString() << " in oil-field units";
        EXPECT_EQ(field.items[i].hint.isEmpty() ? QStringLiteral("—") : QStringLiteral("\"%1\"").arg(field.items[i].hint),
                  row[4])
            << row[0].toStdString() << ": the oil-field save's hint";
    }
}

// The guide's table of quantities gives, for every pair of units the saved hints name (the
// metric save's and the oil-field save's of one item), a row with those two units.
TEST_F(UnitsGuide, ItsTableHasARowForEveryPairOfUnitsTheHintsName) {
    const std::vector<QStringList> rows = tableRows(guideLines(), QStringLiteral("| quantity |"));
    ASSERT_GE(rows.size(), 10u);
    std::set<std::pair<QString, QString>> pairs;
    for (const QStringList& row : rows) {
        ASSERT_EQ(row.size(), 4) << row.join('|').toStdString();
        pairs.insert({hintNotation(row[2]), hintNotation(row[3])});
    }
    const auto& [metric, field] = *complete_;
    for (std::size_t i = 0; i < metric.items.size(); ++i) {
        const QString a = hintUnit(metric.items[i].hint), b = hintUnit(field.items[i].hint);
        if (a == b) continue;
        EXPECT_TRUE(pairs.count({a, b})) << "docs/units.md has no row of " << a.toStdString() << " and "
                                         << b.toStdString() << " (" << metric.items[i].name.toStdString() << ")";
    }
}

}  // namespace unitsguide_test
