/*
 * Runs the text file comparison on small files written to a temporary folder and checks either
 * that it passes silently or what its exception says. A test writes a tested file and a reference,
 * calls the comparison through a helper that turns a thrown exception into an optional message,
 * and then looks for expected parts in that message or compares it whole. Agreement is therefore
 * an empty optional, and both file paths appear in the expected texts. The last test needs no
 * fixture: it drives a file device into failing operations and checks the name and message pattern
 * carried by the exception.
 */
#include "facade/iodeviceerror.h"
#include "facade/textcompare.h"

#include "ostrel005_64/exception.h"
#include "ostrel005_64/inputlimits.h"
#include "pelmar005_64/fileexception.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <optional>

namespace textcompare_test {

using voduzavavedur::compareTextFiles;

// GoogleTest builds a new fixture object for each TEST_F, so tests share neither folder nor files
// and may reuse file names between them.
class TextCompare : public ::testing::Test {
protected:
    // Writes bytes into a fresh file of the temporary folder and returns its path.
    QString write(const QString& name, const QByteArray& bytes) {
        // A name used again within one test replaces the earlier file, because Truncate drops the
        // old bytes; the long-line test relies on this in its loop.
        const QString path = dir_.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        // The local QFile closes when the function returns, which flushes its buffer, so the
        // comparison that follows reads the complete bytes.
        return path;
    }

    // The message of the exception the comparison throws, or none when the files agree.
    static std::optional<QString> failure(const QString& file, const QString& reference, double tolerance) {
        // Just kavoro::Exception becomes a message. An exception of an unrelated type leaves this
        // helper and fails the calling test instead of passing for a reported difference.
        try {
            compareTextFiles(file, reference, tolerance);
        } catch (const kavoro::Exception& e) {
            return e.message();
        }
        // Reached when the comparison returned normally, which is how it signals that the files
        // agree.
        return std::nullopt;
    }

    // Removes the folder and what was written to it when the fixture is destroyed.
    QTemporaryDir dir_;
};

TEST_F(TextCompare, AgreesOrFailsByHeaderCodesNumbersAndTexts) {
    struct Case {
        const char* name;
        QByteArray file;
        QByteArray reference;
        double tolerance;
        // Parts of the failure text; empty when the files must agree.  $F and $R stand for the
        // paths of the tested and the reference file.
        QStringList expected;
    };
    // Header columns count from 0 and CSV columns from 1: "Run 1 done" against "Run 2 done"
    // differs at column 4, while 2.0 against 2.6 is reported for column '2'. The case at the
    // tolerance uses 1.5 and 1.0 because their difference, 0.5, is exact in binary, so it tests
    // equality and not rounding. Zero bytes are appended as a char to a QByteArray, since a plain
    // literal would end at its first zero when converted.
    const Case cases[] = {
        {"identical files, no tolerance", "Title\n1.5,2,abc\n-3e2,,x\n", "Title\n1.5,2,abc\n-3e2,,x\n", 0.0, {}},
        {"{*} skips to the next blank", "Run 2017-03-04 done\n", "Run {*} done\n", 0.0, {}},
        {"{} counts as {*}", "Run 2017-03-04 done\n", "Run {} done\n", 0.0, {}},
        {"{n} skips n characters", "Date 2017/03/04 ok\n", "Date {10} ok\n", 0.0, {}},
        {"{L} ends the line", "Header and anything else\n", "Header {L}\n", 0.0, {}},
        {"{*c} skips to the next c", "Time 12:00\n", "Time {*:}:00\n", 0.0, {}},
        {"other code skips one character", "Case B\n", "Case {?}\n", 0.0, {}},
        {"CRLF line ends", "H\r\n1,2\r\n", "H\n1,2\n", 0.0, {}},
        {"{L} takes an empty rest", "Header \n", "Header {L}\n", 0.0, {}},
        {"within tolerance", "H\n1.05,2\n", "H\n1.0,2\n", 0.1, {}},
        {"difference equal to tolerance", "H\n1.5\n", "H\n1.0\n", 0.5, {}},
        {"empty field reads as 0", "H\n1,,3\n", "H\n1,0,3\n", 0.0, {}},
        {"equal text fields", "H\n1,ok,3\n", "H\n1,ok,3\n", 0.0, {}},
        {"header differs", "Run 1 done\n", "Run 2 done\n", 0.0,
         {"Failed comparison of file $F to $R in line 1 column 4 (1).", "\"Run 1 done\"", "\"Run 2 done\""}},
        {"tested header longer", "Header extra\n", "Header\n", 0.0, {"line 1 column 6 ( )"}},
        {"code before a missing character", "Time 1200\n", "Time {*:}00\n", 0.0,
         {"Error comparing files $F and $R: End of line before matching ':' found in line 1", "\"Time 1200\""}},
        {"{n} to the end of the line", "A 12345\n", "A {5}\n", 0.0, {}},
        {"{n} one beyond the line", "A 1234\n", "A {5}\n", 0.0,
         {"Error comparing files $F and $R: End of line before 5 characters in line 1"}},
        {"{0}", "Run 1\n", "Run {0}\n", 0.0, {"Illegal integer in {} code in line 1 of file $R."}},
        {"{3x}", "Run 1\n", "Run {3x}\n", 0.0, {"Error processing {} code in line 1 of file $R."}},
        {"unclosed brace", "Run 1\n", "Run {abc\n", 0.0,
         {"Error processing {} code in line 1 column 8 of file $R.\n   \"Run {abc\""}},
        {"value beyond tolerance", "H\n1.0,2.0\n", "H\n1.0,2.6\n", 0.5,
         {"Error comparing files $F and $R: Values for column '2' found in line 2", "Value 1 '2.0'", "Value 2 '2.6'"}},
        {"fewer columns", "H\n1,2\n", "H\n1,2,3\n", 0.0,
         {"Error processing {} code in line 2. CSV files $F and $R do not have the same number of columns"}},
        {"text fields differ", "H\n1,abc,3\n", "H\n1,xyz,3\n", 1e9,
         {"Error comparing files $F and $R: Texts for column '2' differ in line 2", "'abc'", "'xyz'"}},
        {"text against number", "H\nabc\n", "H\n0\n", 1e9, {"Texts for column '1' differ in line 2"}},
        {"NaN against a number", "H\nnan\n", "H\n1\n", 1e9, {"Values for column '1' found in line 2"}},
        {"file shorter than reference", "H\n1\n", "H\n1\n2\n", 0.0, {"Premature end of file $F when comparing to $R."}},
        // Both files hold the same lines and the same header: a reference that checks less than
        // the whole file, or a header that is only the beginning of the reference's, fails.
        {"file longer than reference", "H\n1\n2\n", "H\n1\n", 0.0,
         {"Error comparing files $F and $R: $F holds more lines than the 2 of the reference."}},
        {"reference of the header alone", "H\n1\n", "H\n", 0.0,
         {"$F holds more lines than the 1 of the reference."}},
        {"empty reference", "H\n1\n", "", 0.0, {"Unable to compare $F with $R: the reference holds no lines."}},
        {"both empty", "", "", 0.0, {"Unable to compare $F with $R: the reference holds no lines."}},
        {"tested header a beginning of the reference's", "Run\n1\n", "Run done\n1\n", 0.0,
         {"Failed comparison of file $F to $R in line 1 column 3 ( ).", "\"Run\"", "\"Run done\""}},
        {"empty tested header", "\n1\n", "Run\n1\n", 0.0, {"in line 1 column 0 ( )."}},
        {"tested header ends before a code", "Ru\n", "Run {0}\n", 0.0, {"in line 1 column 2 ( )."}},
        {"tested header ends before {L}", "Run\n", "Run {L}\n", 0.0, {"in line 1 column 3 ( )."}},
        {"tested header ends at a code", "Run \n", "Run {*}\n", 0.0, {"in line 1 column 4 ( )."}},
        // What follows a zero byte is compared too: a line that holds one differs.
        {"a zero byte after a good value", QByteArray("H\n1.5") + '\0' + ",999,garbage\n", "H\n1.5\n", 1e9,
         {"Error comparing files $F and $R: line 2 of $F holds a zero byte, which no listing of the program holds."}},
        {"a zero byte in the header", QByteArray("Title") + '\0' + " of another run\n1\n", "Title\n1\n", 0.0,
         {"line 1 of $F holds a zero byte"}},
        {"a zero byte in the reference", "H\n1\n", QByteArray("H\n1") + '\0' + "\n", 0.0,
         {"line 2 of $R holds a zero byte"}},
    };
    // Numbers the file pair of each case, so the paths put in for $F and $R belong to that case
    // alone.
    int n = 0;
    for (const Case& c : cases) {
        const QString file = write(QString("f%1.csv").arg(n), c.file);
        const QString reference = write(QString("r%1.csv").arg(n), c.reference);
        ++n;
        const std::optional<QString> message = failure(file, reference, c.tolerance);
        // An empty list means the files must agree; the message, if there is one, is printed and
        // the loop goes on to the next case.
        if (c.expected.isEmpty()) {
            EXPECT_FALSE(message.has_value()) << c.name << ": " << message.value_or("").toStdString();
            continue;
        }
        // The message is dereferenced below, so a comparison that passes by mistake has to end the
        // test here.
        ASSERT_TRUE(message.has_value()) << c.name;
        // Taken by value because replace() edits the string in place while the case table is
        // const.
        for (QString part : c.expected) {
            part.replace("$F", file).replace("$R", reference);
            EXPECT_TRUE(message->contains(part)) << c.name << ":\n" << message->toStdString() << "\nlacks\n"
                                                 << part.toStdString();
        }
    }
}

TEST_F(TextCompare, MissingFileGivesFileExceptionNamingIt) {
    const QString present = write("present.csv", "H\n1\n");
    const QString missing = dir_.filePath("missing.csv");
    // The missing file stands once as the tested file and once as the reference; the exception
    // must name it in both positions, not simply the first argument.
    for (const auto& [file, reference] : {std::pair{missing, present}, std::pair{present, missing}}) {
        try {
            compareTextFiles(file, reference, 0.0);
            // Reached when no exception was thrown; without this line a comparison that ignores a
            // missing file would pass the test.
            ADD_FAILURE() << "no exception for " << missing.toStdString();
        } catch (const kavoro::FileException& e) {
            EXPECT_EQ(e.fileName(), missing);
            EXPECT_EQ(e.message(), "Error opening " + missing + ".");
        }
    }
}

// A file beyond the bound of the program's inputs is refused with its size before a line is
// read (the files are sparse: nothing of them is written).
TEST_F(TextCompare, AFileBeyondTheInputBoundIsRefusedWithItsSize) {
    const QString small = write("small.csv", "H\n1\n");
    const QString big = write("big.csv", "H\n1\n");
    // One byte over the bound is the smallest size that must be refused. The assertion matters
    // because, without the larger size, the two files would be identical and agree.
    ASSERT_TRUE(QFile::resize(big, kavoro::kMaxInputFileBytes + 1));
    // The message keeps the argument order for the pair but names the big file as the one with too
    // many bytes, whichever side it is on. The sizes are spelled out in the expected text, so a
    // change of the bound must be made there too.
    for (const auto& [file, reference] : {std::pair{big, small}, std::pair{small, big}}) {
        EXPECT_EQ(failure(file, reference, 0.0),
                  "Unable to compare " + file + " with " + reference + ": " + big +
                      " holds 1073741825 bytes, more than a compared file may (at most 1073741824 bytes).");
    }
}

// Lines are read in pieces: a long line reads whole, its CRLF end as a line feed wherever a
// piece ends, and a difference at its end is found in its column.
TEST_F(TextCompare, LongLinesReadWholeWithTheirLineEnds) {
    // Lengths lie just below and at 4096, just below 8192, and far beyond both, so that the
    // carriage return and the line feed fall on different sides of a piece's end.
    for (const int length : {4093, 4094, 4095, 4096, 8189, 8190, 8191, 100000}) {
        SCOPED_TRACE(length);
        const QByteArray header(length, 'a');
        // The row always has an odd length: 4093 gives 2046 pairs and a final 1, so 4093 bytes,
        // while 4094 gives 2047 pairs and 4095 bytes.
        const QByteArray row = QByteArray("1,").repeated(length / 2) + "1";
        const QString crlf = write("crlf.csv", header + "\r\n" + row + "\r\n");
        const QString lf = write("lf.csv", header + "\n" + row + "\n");
        EXPECT_EQ(failure(crlf, lf, 0.0), std::nullopt);
        EXPECT_EQ(failure(lf, crlf, 0.0), std::nullopt);
        // Swaps the last header character for b and keeps the length, so the difference sits at
        // zero-based column length - 1, for example 4092 for a length of 4093.
        const QString changed = write("changed.csv", header.chopped(1) + "b\n" + row + "\n");
        const std::optional<QString> message = failure(changed, lf, 0.0);
        ASSERT_TRUE(message.has_value());
        EXPECT_TRUE(message->contains(QString("in line 1 column %1 (b).").arg(length - 1)))
            << message->left(200).toStdString();
    }
}

// A line of the bound's length is read; one byte more is refused, in either file.
TEST_F(TextCompare, ALineBeyondTheLineBoundIsRefused) {
    // The bound counts the characters before the line feed: this line passes with its line feed
    // added, and a single further character makes it too long.
    const QByteArray longest(kavoro::kMaxInputLineLength, 'a');
    const QString atBound = write("bound.csv", longest + "\n1\n");
    EXPECT_EQ(failure(atBound, atBound, 0.0), std::nullopt);
    const QString beyond = write("beyond.csv", longest + "a\n1\n");
    // The refusal has to name the file with the long line in either position, while the pair is
    // still listed in argument order.
    for (const auto& [file, reference] : {std::pair{beyond, atBound}, std::pair{atBound, beyond}})
        EXPECT_EQ(failure(file, reference, 0.0), "Error comparing files " + file + " and " + reference +
                                                     ": line 1 of " + beyond + " is longer than 16777216 bytes.");
}

TEST(TextCompareFile, FailedOperationsThrowFileExceptionWithTheName) {
    using voduzavavedur::IODeviceError;
    // The pattern is the text with %1 still unfilled, so it is compared apart from the file name.
    struct Case {
        const char* name;
        QString path;
        std::function<void(IODeviceError&)> operation;
        const char* pattern;
    };
    // These paths exist on Linux: /proc/self/mem opens but cannot be read at address 0, and
    // /dev/full accepts an open and then fails each write for lack of space. Other systems would
    // fail at the open and give the wrong pattern.
    const Case cases[] = {
        {"open", "/nonexistent-folder/x.csv", [](IODeviceError& f) { f.open(QIODevice::ReadOnly); }, "Error opening %1."},
        // Address 0 of the process's own memory is never mapped: the read fails.
        {"read", "/proc/self/mem",
         [](IODeviceError& f) {
             f.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
             f.read(16);
         },
         "Error reading from %1."},
        {"write", "/dev/full",
         [](IODeviceError& f) {
             // Unbuffered sends the byte to the device at once; with a buffer the error could come
             // as late as the flush, after write() had returned.
             f.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
             f.write("x", 1);
         },
         "Error writing to %1."},
        {"seek", "/proc/self/mem",
         [](IODeviceError& f) {
             f.open(QIODevice::ReadOnly);
             f.seek(-1);
         },
         "Error accessing (seek) %1."},
    };
    for (const Case& c : cases) {
        IODeviceError f(c.path);
        try {
            // The last call in the operation is the one expected to throw. If a preceding open
            // threw instead, the pattern check below would show it, as the text would be that of
            // opening.
            c.operation(f);
            ADD_FAILURE() << c.name << " did not throw";
        } catch (const kavoro::FileException& e) {
            EXPECT_EQ(e.pattern(), c.pattern) << c.name;
            EXPECT_EQ(e.fileName(), c.path) << c.name;
        }
    }
}

}  // namespace textcompare_test
