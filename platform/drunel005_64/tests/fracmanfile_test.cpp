// Reading FRACMAN fracture files: the property names, the polygons and the per-fracture
// values of a well-formed file, what the read arguments change, and the message that each
// kind of damaged file gives.

#include "drunel005_64/dfnfile.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/poll.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

namespace fracmanfile_test {

using dfn::DFNFile;
using dfn::DFNFileFracman;
using kavoro::DVect;

// Two fractures of sets 1 and 2 with three properties, written as the format has it (mixed
// case keywords, a comma-separated vertex, quoted property names).
const char* const kTwoFractures =
    "BEGIN FORMAT\n"
    "   Format = Ascii\n"
    "   No_Fractures = 2\n"
    "   No_Nodes = 7\n"
    "   No_Properties = 3\n"
    "END FORMAT\n"
    "\n"
    "Begin Properties\n"
    "   Prop1    =    (Real*4)    \"Transmissivity\"\n"
    "\n"
    "   Prop2    =    (Real*4)    \"Aperture\"\n"
    "   Shear Stiffiness\n"
    "End Properties\n"
    "BEGIN SETS\n"
    "   Set1 = \"one\"\n"
    "END SETS\n"
    "BEGIN FRACTURE\n"
    "1 3 1 1.0e-6 2.5e-4 3e9\n"
    "  1 0.0 0.0 0.0\n"
    "  2 10.0, 0.0; 0.0\n"
    "  3 10.0 5.0 -2.0\n"
    "  0 0 0 1\n"
    "2 4 2 2.0e-6 none 4e9\n"
    "  1 -1 -1 -1\n"
    "  2 1 -1 -1\n"
    "  3 1 1 -1\n"
    "  4 -1 1 -1\n"
    "  0 0 0 1\n"
    "END FRACTURE\n";

// Keeps the file and its reader alive as members for the whole test, because the tests look at the
// reader through a plain pointer. That pointer holds until the next call of read, which replaces
// both objects.
class FracmanFile : public ::testing::Test {
protected:
    // Writes the bytes unchanged under a new name each time (f1.fab, then f2.fab), so a second
    // text in one test does not overwrite the first. The local QFile flushes and closes when it
    // goes out of scope, so the content is on disk before the caller opens the path.
    QString write(const QByteArray& text) {
        const QString path = dir_.filePath(QStringLiteral("f%1.fab").arg(++files_));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }

    // Reads the text with the arguments the callers of the program pass (everything kept,
    // no shift, a limit of 1e14, values read, no short file, every set).
    QString read(const QByteArray& text, DFNFileFracman*& reader, unsigned int* counter = nullptr) {
        const QString path = write(text);
        file_ = std::make_unique<QFile>(path);
        EXPECT_TRUE(file_->open(QIODevice::ReadOnly));
        reader_ = std::make_unique<DFNFileFracman>(file_.get());
        // Handed out before the read starts, so a test can also inspect the reader after a read
        // that ended in an error.
        reader = reader_.get();
        return reader->readFile(counter, 0, nullptr, DVect(), path, 1e14, true, false, 0);
    }

    // Declared ahead of file_ and reader_ and therefore destroyed after them: the reader goes
    // first, then the file it points to, then the folder with everything written in it.
    QTemporaryDir dir_;
    int files_ = 0;
    std::unique_ptr<QFile> file_;
    std::unique_ptr<DFNFileFracman> reader_;
};

TEST_F(FracmanFile, AWellFormedFileGivesNamesPolygonsAndValues) {
    DFNFileFracman* r = nullptr;
    unsigned int counter = 0;
    ASSERT_EQ(read(kTwoFractures, r, &counter), QString());
    EXPECT_EQ(counter, 2u);
    EXPECT_EQ(r->announcedFractures(), 2u);
    // The third name comes from a line that has neither the "Prop = (type)" part nor quotes; the
    // whole line is then the name. The blank line between the first two adds no name.
    EXPECT_EQ(r->propertyNames(), QStringList({"Transmissivity", "Aperture", "Shear Stiffiness"}));
    ASSERT_EQ(r->fractures().size(), 2u);
    const auto& first = r->fractures()[0].vertices;
    // The line "0 0 0 1" closes a polygon and is not counted among its vertices.
    ASSERT_EQ(first.size(), 3u);
    // Read from "2 10.0, 0.0; 0.0": the leading 2 is the vertex's own number, and the comma and
    // the semicolon separate values just as blanks do.
    EXPECT_EQ(first[1], DVect(10.0, 0.0, 0.0));
    EXPECT_EQ(first[2], DVect(10.0, 5.0, -2.0));
    EXPECT_EQ(r->fractures()[0].set, 1);
    EXPECT_EQ(r->fractures()[1].vertices.size(), 4u);
    EXPECT_EQ(r->fractures()[1].vertices[3], DVect(-1.0, 1.0, -1.0));
    ASSERT_EQ(r->propertyValues().size(), 2u);
    // In "1 3 1 1.0e-6 2.5e-4 3e9" the id, the vertex count and the set number come first; the
    // three values after them match the three property names by position.
    ASSERT_EQ(r->propertyValues()[0].size(), 3u);
    // The comparison is exact on purpose: 2.5e-4 has no finite binary form, so a detour through a
    // float would give another double and fail here, although the file declares the property as
    // Real*4.
    EXPECT_EQ(r->propertyValues()[0][1].toDouble(), 2.5e-4);
    EXPECT_EQ(r->propertyValues()[0][2].toDouble(), 3e9);
    // A value that is no number is kept as written and converts to 0.
    EXPECT_EQ(r->propertyValues()[1][1].toString(), QStringLiteral("none"));
    EXPECT_EQ(r->propertyValues()[1][1].toDouble(), 0.0);
}

// Runs one file through several argument sets. Each row after "all" changes a single argument, so
// a failing row points to the argument at fault.
TEST_F(FracmanFile, ReadArgumentsShiftLimitAndSelect) {
    const QString path = write(kTwoFractures);
    struct Case {
        const char* what;
        // 0 sets no cap; 1 keeps the first fracture although the file announces and holds two.
        unsigned int maxFractures;
        DVect shift;
        bool withValues;
        // 0 takes every set. With 2 the fracture of set 1 is left out, so the first one kept
        // starts at (-1, -1, -1).
        int set;
        std::vector<int> sets;  // of the fractures kept
        DVect firstVertex;
        std::size_t values;     // per kept fracture
    } cases[] = {
        {"all", 0, DVect(), true, 0, {1, 2}, DVect(0, 0, 0), 3},
        {"shifted", 0, DVect(100, -50, 2), true, 0, {1, 2}, DVect(100, -50, 2), 3},
        {"first only", 1, DVect(), true, 0, {1}, DVect(0, 0, 0), 3},
        {"set 2", 0, DVect(), true, 2, {2}, DVect(-1, -1, -1), 3},
        {"no values", 0, DVect(), false, 0, {1, 2}, DVect(0, 0, 0), 0},
    };
    for (const Case& c : cases) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // A new reader on a newly opened file for each row, so neither the file position nor
        // earlier results carry over.
        DFNFileFracman reader(&file);
        unsigned int counter = 0;
        ASSERT_EQ(reader.readFile(&counter, c.maxFractures, nullptr, c.shift, path, 1e14, c.withValues, false, c.set),
                  QString())
            << c.what;
        std::vector<int> sets;
        for (const auto& f : reader.fractures()) sets.push_back(f.set);
        EXPECT_EQ(sets, c.sets) << c.what;
        // The shift is added to the coordinates as read: (0, 0, 0) with the shift (100, -50, 2)
        // gives (100, -50, 2).
        EXPECT_EQ(reader.fractures()[0].vertices[0], c.firstVertex) << c.what;
        EXPECT_EQ(reader.propertyValues()[0].size(), c.values) << c.what;
        // Values and fractures stay parallel even when no values are asked for: the "no values"
        // row gives two fractures and two empty value lists, so one index serves both.
        EXPECT_EQ(reader.propertyValues().size(), reader.fractures().size()) << c.what;
    }

    // A coordinate beyond the limit, here after the shift, is refused.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    DFNFileFracman reader(&file);
    EXPECT_EQ(reader.readFile(nullptr, 0, nullptr, DVect(0, 0, 5), path, 4.0, true, false, 0),
              QStringLiteral("Error in line 19 of file %1: the coordinate 5 lies beyond 4.").arg(path));
    EXPECT_TRUE(reader.fractures().empty());
    // The names stand ahead of the fractures in the file, yet a refused read leaves none of them
    // behind.
    EXPECT_TRUE(reader.propertyNames().isEmpty());
}

// Stops a read from outside through the poll and checks what remains of it.
TEST_F(FracmanFile, AnInterruptedReadStops) {
    const QString path = write(kTwoFractures);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    DFNFileFracman reader(&file);
    int asked = 0;
    // The callback answers true to go on: the first question gives 1 < 2 and continues, the second
    // gives 2 < 2 and stops the read.
    kavoro::Poll poll([&asked] { return ++asked < 2; });
    unsigned int counter = 0;
    EXPECT_EQ(reader.readFile(&counter, 0, &poll, DVect(), path, 1e14, true, false, 0),
              QStringLiteral("Reading of the file %1 was interrupted.").arg(path));
    // The counter keeps the one fracture that was finished before the stop, while the reader
    // itself gives up its fractures.
    EXPECT_EQ(counter, 1u);
    EXPECT_TRUE(reader.fractures().empty());
}

// The header announces five fractures and the section holds two. The same file is an error or a
// success depending on allowShort alone.
TEST_F(FracmanFile, AShortFractureSectionIsAcceptedOnlyWhenAsked) {
    QByteArray text(kTwoFractures);
    text.replace("No_Fractures = 2", "No_Fractures = 5");
    const QString path = write(text);
    for (const bool allowShort : {false, true}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        DFNFileFracman reader(&file);
        const QString error = reader.readFile(nullptr, 0, nullptr, DVect(), path, 1e14, true, allowShort, 0);
        if (allowShort) {
            EXPECT_EQ(error, QString());
            EXPECT_EQ(reader.fractures().size(), 2u);
            // The announced number stays as the header has it, so a caller can compare it with the
            // size of fractures() to see that the file was short.
            EXPECT_EQ(reader.announcedFractures(), 5u);
        } else {
            EXPECT_EQ(error, QStringLiteral("Reached the end of the fracture records prior to the target number "
                                            "of fractures in file %1.")
                                 .arg(path));
        }
    }
}

// Makes one edit per case and expects the exact message, and no fractures or values left in the
// reader.
TEST_F(FracmanFile, DamagedFilesAreRefusedWithTheirReason) {
    // Each case edits the well-formed file; %1 is the file's path.
    struct Case {
        const char* from;
        const char* to;
        const char* message;
    } cases[] = {
        {"No_Fractures = 2", "No_Fractures=2", "There is no no_fractures specifier in the header of the file %1."},
        {"No_Fractures = 2", "No_Fractures = two", "Error in line 3 of file %1: 'two' is not a number of fractures."},
        {"No_Fractures = 2", "No_Fractures = -2", "Error in line 3 of file %1: '-2' is not a number of fractures."},
        {"No_Fractures = 2", "No_Fractures =", "Error in line 3 of file %1: the number of fractures is missing."},
        {"Begin Properties", "Begin", "There is no BEGIN PROPERTIES specifier in the file %1."},
        {"End Properties\nBEGIN SETS", "BEGIN SETS", "There is no END PROPERTIES specifier in the file %1."},
        {"BEGIN FRACTURE", "BEGIN FRACTURES", "There is no BEGIN FRACTURE specifier in the file %1."},
        {"2 4 2 2.0e-6 none 4e9\n", "END FRACTURE\n",
         "Reached the end of the fracture records prior to the target number of fractures in file %1."},
        {"1 3 1 1.0e-6", "1 2 1 1.0e-6", "Error in line 18 of file %1: '2' is not the vertex count of a polygon (3 or more)."},
        {"1 3 1 1.0e-6", "1 many 1 1.0e-6", "Error in line 18 of file %1: 'many' is not the vertex count of a polygon (3 or more)."},
        {"1 3 1 1.0e-6", "1 3 one 1.0e-6", "Error in line 18 of file %1: 'one' is not a set number."},
        {"1 3 1 1.0e-6 2.5e-4 3e9", "1 3 1 1.0e-6 2.5e-4", "Error in line 18 of file %1: the fracture has 2 property values, 3 expected."},
        {"1 3 1 1.0e-6 2.5e-4 3e9", "1 3", "Error in line 18 of file %1: a fracture line needs an id, a vertex count and a set number."},
        {"  2 10.0, 0.0; 0.0", "  2 10.0 0.0", "Error in line 20 of file %1: the vertex position does not have 3 values."},
        {"  2 10.0, 0.0; 0.0", "  2 10.0 0.0 0.0 7", "Error in line 20 of file %1: the vertex position does not have 3 values."},
        {"  3 10.0 5.0 -2.0", "  3 10.0 five -2.0", "Error in line 21 of file %1: 'five' is not a number."},
        {"  3 10.0 5.0 -2.0", "  3 10.0 nan -2.0", "Error in line 21 of file %1: the coordinate nan lies beyond 1e+14."},
        {"  3 10.0 5.0 -2.0", "  3 10.0 1e15 -2.0", "Error in line 21 of file %1: the coordinate 1e+15 lies beyond 1e+14."},
    };
    for (const Case& c : cases) {
        QByteArray text(kTwoFractures);
        // Stops the test when the sample text no longer holds the passage to edit; indexOf would
        // then give -1 and the replacement would have no valid place.
        ASSERT_TRUE(text.contains(c.from)) << c.from;
        // Replaces the first occurrence only, and in a fresh copy, so edits do not add up from
        // case to case.
        text.replace(text.indexOf(c.from), qstrlen(c.from), c.to);
        DFNFileFracman* r = nullptr;
        const QString error = read(text, r);
        EXPECT_EQ(error, QString::fromLatin1(c.message).arg(file_->fileName())) << c.to;
        // This matters most where END FRACTURE takes the place of the second fracture's line: the
        // first fracture was complete by then and is dropped all the same.
        EXPECT_TRUE(r->fractures().empty()) << c.to;
        EXPECT_TRUE(r->propertyValues().empty()) << c.to;
    }
}

// Covers input that stops too soon: inside a polygon, before any header, or without a line end.
TEST_F(FracmanFile, FilesThatEndEarlyOrNeverEndALineAreRefused) {
    const QByteArray whole(kTwoFractures);
    // Cut inside the first fracture's vertices, then before its closing line.
    for (const char* cutAfter : {"  2 10.0, 0.0; 0.0\n", "  3 10.0 5.0 -2.0\n"}) {
        DFNFileFracman* r = nullptr;
        // Keeps the text up to and including the named line. The second cut leaves all three
        // announced vertices in place, and the missing closing line alone still makes the fracture
        // incomplete.
        const QString error = read(whole.left(whole.indexOf(cutAfter) + qstrlen(cutAfter)), r);
        EXPECT_EQ(error, QStringLiteral("Reached the end of file %1 inside fracture 1.").arg(file_->fileName())) << cutAfter;
    }
    DFNFileFracman* r = nullptr;
    QString error = read(QByteArray(), r);
    // An empty file is reported in the same way as a header without the keyword.
    EXPECT_EQ(error, QStringLiteral("There is no no_fractures specifier in the header of the file %1.").arg(file_->fileName()));
    // A line without end that is longer than any line of a fracture file.
    error = read(whole.left(whole.indexOf("Begin Properties")) + QByteArray(70000, 'x'), r);
    EXPECT_EQ(error, QStringLiteral("Line 8 of file %1 is longer than 65536 characters.").arg(file_->fileName()));
}

// A missing device is refused by the constructor with an exception, whereas a file that was never
// opened is accepted there and reported by readFile as an error text.
TEST(FracmanReader, NeedsAnOpenFile) {
    EXPECT_THROW(DFNFileFracman(nullptr), kavoro::Exception);
    QFile closed(QStringLiteral("/nonexistent/none.fab"));
    DFNFileFracman reader(&closed);
    EXPECT_EQ(reader.readFile(nullptr, 0, nullptr, DVect(), closed.fileName(), 1e14, true, false, 0),
              QStringLiteral("The file /nonexistent/none.fab is not open for reading."));
}

}  // namespace fracmanfile_test
