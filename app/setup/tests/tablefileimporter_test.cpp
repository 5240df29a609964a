// Two-column tables read from text files: comments, blank lines, missing words, sorting on
// either column, duplicate keys, and files that are refused whole for a bad number.
#include "setuptesting.h"

#include "tablefileimporter.h"

#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

namespace tablefileimporter_test {

using setuptest::dialogs;

// The file is closed when the function returns, so its text is on disk before an importer opens
// it. Without text mode the line ends are written as given. The path is usable only while the
// directory object lives, because that removes its contents when destroyed.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& text) {
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    return path;
}

struct ImportCase {
    const char* what;
    QByteArray text;
    // 0 or 1, the column that is sorted on and must be free of duplicates.
    int keyColumn;
    XYTable expected;
    // Counts data lines, including those dropped as duplicates, but not comments or empty lines.
    int linesRead;
    QStringList duplicates;  // the notes expected in the report, in order
};

class ImportTable : public ::testing::TestWithParam<ImportCase> {};

TEST_P(ImportTable, StoresSortedPairsAndReports) {
    const ImportCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("table.txt"), c.text);
    // Starts with a pair that no case expects, so the test shows that an import replaces the
    // table, even with nothing when the file is empty.
    XYTable table{{9.0, 9.0}};
    dialogs().clear();
    dialogs().answerFile(path);
    // The constructor does the whole import, from asking for the file to the report, so the answer
    // must be queued before this line.
    TableFileImporter importer(nullptr, &table, QStringLiteral("Relative settling velocity"), c.keyColumn);
    EXPECT_EQ(table, c.expected) << c.what;
    ASSERT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
    EXPECT_EQ(dialogs().fileCaptions().value(0), QStringLiteral("Relative settling velocity - open File"));
    const auto& report = dialogs().asked().front();
    EXPECT_EQ(report.title, QStringLiteral("Task completed"));
    // The record count is what remains after duplicates are dropped. Without duplicates the report
    // ends with the line break after the sorting note.
    const QString expected =
        QStringLiteral("Read %1 lines from file '%2'.\nNumber of records stored on table %3\n%4 column was sorted in "
                       "ascending order\n")
            .arg(c.linesRead)
            .arg(path)
            .arg(c.expected.size())
            .arg(c.keyColumn == 0 ? QStringLiteral("first") : QStringLiteral("second")) +
        c.duplicates.join(QLatin1Char('\n'));
    EXPECT_EQ(report.text, expected) << c.what;
}

// Only empty lines and those starting with a semicolon are skipped; a line of spaces counts as
// data and gives (0, 0). With "2 7", "1 1", "2 8" on the first column, three lines are read, the
// second pair with key 2 is dropped, and (1, 1), (2, 7) are stored.
INSTANTIATE_TEST_SUITE_P(
    Files, ImportTable,
    ::testing::Values(
        ImportCase{"empty file", "", 0, {}, 0, {}},
        ImportCase{"comments and blank lines only", "; header\n\n;x y\n", 0, {}, 0, {}},
        ImportCase{"sorted on the first value", "3 30\n1 10\n2 20\n", 0, {{1, 10}, {2, 20}, {3, 30}}, 3, {}},
        ImportCase{"sorted on the second value", "1 30\n2 10\n3 20\n", 1, {{2, 10}, {3, 20}, {1, 30}}, 3, {}},
        ImportCase{"a line of spaces is the pair (0, 0), one number gives 0 beside it", "   \n5\n", 0,
                   {{0, 0}, {5, 0}}, 2, {}},
        ImportCase{"words after the second are ignored; tabs separate", "1\t2 extra words\n", 0, {{1, 2}}, 1, {}},
        ImportCase{"a repeated key keeps the first pair in file order", "2 7\n1 1\n2 8\n", 0, {{1, 1}, {2, 7}}, 3,
                   {QStringLiteral("Duplicate value on first column = (2) record will be skipped")}},
        ImportCase{"duplicates on the second column", "1 0.5\n2 0.5\n3 0.25\n", 1, {{3, 0.25}, {1, 0.5}}, 3,
                   {QStringLiteral("Duplicate value on second column = (0.5) record will be skipped")}},
        ImportCase{"C number syntax", "1e-3 2.5E2\n-4 .5\n", 0, {{-4, 0.5}, {0.001, 250}}, 2, {}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

struct BadCase {
    QByteArray text;
    // Counted from 1 over all lines of the file, comments and empty ones included, unlike the
    // count in the success report.
    int line;
    QString word;
};

TEST(ImportTable, AWordThatIsNoNumberRefusesTheWholeFileAndNamesItsLine) {
    // A comma does not separate, so "1.0,2.0" is one word. nan and inf are refused too, although C
    // number parsing would accept them. In the first case two good lines come before the bad one
    // and are not stored either.
    const BadCase cases[] = {{"1 2\n3 4\n1.0,2.0\n", 3, QStringLiteral("1.0,2.0")},
                             {"; comment\n\n1 x\n", 3, QStringLiteral("x")},
                             {"1 2\nnan 4\n", 2, QStringLiteral("nan")},
                             {"1 inf\n", 1, QStringLiteral("inf")}};
    for (const BadCase& c : cases) {
        QTemporaryDir dir;
        const QString path = writeFile(dir, QStringLiteral("bad.dat"), c.text);
        const XYTable before{{1, 1}, {2, 2}};
        XYTable table = before;
        dialogs().clear();
        dialogs().answerFile(path);
        TableFileImporter importer(nullptr, &table, QStringLiteral("Conductivity"), 1);
        EXPECT_EQ(table, before) << c.text.constData();
        ASSERT_EQ(dialogs().asked().size(), 1u);
        EXPECT_EQ(dialogs().asked().front().title, QStringLiteral("Error"));
        EXPECT_EQ(dialogs().asked().front().text,
                  QStringLiteral("Line %1 of file '%2': '%3' is not a number.\nNothing was imported.")
                      .arg(c.line)
                      .arg(path, c.word));
    }
}

TEST(ImportTable, CancelledOrUnreadableFileLeavesTheTable) {
    const XYTable before{{1, 2}};
    XYTable table = before;
    dialogs().clear();
    // An empty path is what a cancelled file dialog returns; it ends the import without a message.
    dialogs().answerFile(QString());
    { TableFileImporter importer(nullptr, &table, QStringLiteral("T"), 0); }
    EXPECT_EQ(table, before);
    EXPECT_TRUE(dialogs().asked().empty());

    QTemporaryDir dir;
    // The directory exists but the file is never created, so opening it fails.
    const QString missing = dir.filePath(QStringLiteral("missing.txt"));
    dialogs().answerFile(missing);
    { TableFileImporter importer(nullptr, &table, QStringLiteral("T"), 0); }
    EXPECT_EQ(table, before);
    // The messages were not cleared in between; the count of one holds because the cancelled
    // import raised none.
    ASSERT_EQ(dialogs().asked().size(), 1u);
    EXPECT_EQ(dialogs().asked().front().title, QStringLiteral("Error"));
    EXPECT_EQ(dialogs().asked().front().text, QStringLiteral("Error opening file '%1'").arg(missing));
}

TEST(FillXYTable, ShowsReadOnlyCellsInExponentNotation) {
    QTableView view;
    // The view is the parent and deletes the model. It has to be set on the view before filling,
    // as the cells are checked through it.
    auto* items = new QStandardItemModel(0, 2, &view);
    items->setHorizontalHeaderLabels({QStringLiteral("x"), QStringLiteral("y")});
    view.setModel(items);
    // Nine decimals and a two-digit exponent are expected, so 123456 reads 1.234560000e+05.
    fillXYTable({{1.5, -2e-7}, {0, 123456.0}, {3, 4}}, &view);
    ASSERT_EQ(items->rowCount(), 3);
    EXPECT_EQ(items->item(0, 0)->text(), QStringLiteral("1.500000000e+00"));
    EXPECT_EQ(items->item(0, 1)->text(), QStringLiteral("-2.000000000e-07"));
    EXPECT_EQ(items->item(1, 1)->text(), QStringLiteral("1.234560000e+05"));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c) {
            EXPECT_FALSE(items->item(r, c)->flags() & Qt::ItemIsEditable);
            EXPECT_TRUE(items->item(r, c)->flags() & Qt::ItemIsSelectable);
        }
    // An empty table removes the rows but must keep the column headers, which
    // QStandardItemModel::clear() would drop as well.
    fillXYTable({}, &view);
    EXPECT_EQ(items->rowCount(), 0);
    EXPECT_EQ(items->headerData(1, Qt::Horizontal).toString(), QStringLiteral("y"));
}

}  // namespace tablefileimporter_test
