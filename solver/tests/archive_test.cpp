#include "facade/archive.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/accumulator.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

namespace archive_test {

using voduzavavedur::Archive;

enum class Colour : std::int32_t { Red = 1, Blue = 7 };

// One value of the file: stored from its original, restored into a target that starts at a
// sentinel, with the size the file format gives it (worked out by hand from the format).
struct Field {
    std::string name;
    std::size_t bytes;
    std::function<void(Archive&)> store;    // archives the original in place
    std::function<void(Archive&)> restore;  // archives into the target
    std::function<bool()> restored;         // target equals the original's first value
    std::function<bool()> untouched;        // target still equals the sentinel
    std::function<bool()> originalIntact;   // the original still holds its first value
};

template <typename T, typename Op, typename Eq = std::equal_to<>>
Field field(std::string name, std::size_t bytes, T original, T sentinel, Op op, Eq eq = {}) {
    struct State {
        T pristine, original, sentinel, target;
    };
    auto s = std::make_shared<State>(State{original, original, sentinel, sentinel});
    return Field{std::move(name),
                 bytes,
                 [s, op](Archive& ar) { op(ar, s->original); },
                 [s, op](Archive& ar) { op(ar, s->target); },
                 [s, eq] { return eq(s->target, s->pristine); },
                 [s, eq] { return eq(s->target, s->sentinel); },
                 [s, eq] { return eq(s->original, s->pristine); }};
}

kavoro::Accumulator accumulatorOf(double value) {
    kavoro::Accumulator a;
    a.fromDouble(value);
    return a;
}

using Accumulators3 = std::array<kavoro::Accumulator, 3>;

Accumulators3 accumulatorsOf(double x, double y, double z) {
    return {accumulatorOf(x), accumulatorOf(y), accumulatorOf(z)};
}

bool sameSums(const kavoro::Accumulator& a, const kavoro::Accumulator& b) { return a.toDouble() == b.toDouble(); }

// Every value type, each with contents that show a wrong byte order or a swapped component.
std::vector<Field> allFields() {
    const QDateTime stamp(QDate(2017, 3, 4), QTime(13, 14, 15, 678));
    std::vector<Field> f;
    f.push_back(field<std::int32_t>("int32", 4, -123456789, 11, &Archive::archiveInt));
    f.push_back(field<std::uint32_t>("uint32", 4, 0xFEDCBA98u, 11u, &Archive::archiveUInt));
    f.push_back(field<qint64>("int64", 8, -(qint64(1) << 40) - 5, 11, &Archive::archiveInt64<qint64>));
    f.push_back(field<std::uint64_t>("uint64", 8, 0xF0E1D2C3B4A59687ull, 11u, &Archive::archiveUInt64<std::uint64_t>));
    f.push_back(field<Colour>("enum", 4, Colour::Blue, Colour::Red, &Archive::archiveEnum<Colour>));
    f.push_back(field<double>("double", 8, -2.5e-300, 11.0, &Archive::archiveDouble));
    f.push_back(field<bool>("bool", 1, true, false, &Archive::archiveBool));
    f.push_back(field<kavoro::DVect>("vector3", 24, {1.5, -2.25, 1e10}, {9, 9, 9}, &Archive::archiveVector3));
    f.push_back(field<kavoro::Cube<double>>("cube", 48, {-1, 1, -2, 2, -3, 3}, {}, &Archive::archiveCube));
    f.push_back(field<kavoro::SymTensor>("symtensor", 48, {1, 2, 3, 4, 5, 6}, {}, &Archive::archiveSymTensor));
    f.push_back(field("accumulator", 8, accumulatorOf(12.375), accumulatorOf(-99.0), &Archive::archiveAccumulator,
                      sameSums));
    f.push_back(field(
        "accumulator vector3", 24, accumulatorsOf(0.5, -1.25, 3.0), accumulatorsOf(9, 9, 9),
        [](Archive& ar, Accumulators3& v) { Archive::archiveAccumulatorVector3(ar, v.data()); },
        [](const Accumulators3& a, const Accumulators3& b) {
            return sameSums(a[0], b[0]) && sameSums(a[1], b[1]) && sameSums(a[2], b[2]);
        }));
    f.push_back(field<std::pair<qint64, double>>("pair", 16, {-7, 0.125}, {1, 1.0},
                                                 &Archive::archivePair<qint64, double>));
    f.push_back(field<std::array<char, 5>>("raw bytes", 5, {'\x01', '\x02', '\0', '\xff', '\x7f'}, {},
                                           [](Archive& ar, std::array<char, 5>& b) {
                                               Archive::archiveBytes(ar, b.data(), 5);
                                           }));
    f.push_back(field<std::string>("std::string", 8 + 4, "abc", "sentinel", &Archive::archiveStdString));
    f.push_back(field<std::string>("empty std::string", 8 + 1, "", "sentinel", &Archive::archiveStdString));
    // Latin-1 characters beyond ASCII must come back as they were.
    f.push_back(field<QString>("QString", 8 + 9, QString::fromUtf8("Z\u00fcrich \u00bd"), "sentinel",
                               &Archive::archiveQString));
    f.push_back(field<QString>("empty QString", 8 + 1, "", "sentinel", &Archive::archiveQString));
    f.push_back(field<QDateTime>("QDateTime", 8 + 24, stamp, QDateTime(), &Archive::archiveQDateTime));
    f.push_back(field<QDateTime>("null QDateTime", 8 + 1, QDateTime(), stamp, &Archive::archiveQDateTime));
    f.push_back(field<QTime>("QTime", 16, QTime(23, 59, 58, 999), QTime(1, 1), &Archive::archiveQTime));
    f.push_back(field<QVector<double>>("QVector<double>", 4 + 24, {1.0, -2.0, 0.5}, {42.0},
                                       &Archive::archiveQVector<double>));
    f.push_back(field<QVector<qint64>>("empty QVector", 4, {}, {42}, &Archive::archiveQVector<qint64>));
    return f;
}

std::string storeAll(std::vector<Field>& fields) {
    std::stringstream s;
    Archive out(s, true);
    for (Field& f : fields) f.store(out);
    return s.str();
}

// A stream that can neither seek nor be written: the archive cannot learn how much is left.
class ForwardOnlyBuffer : public std::streambuf {
public:
    explicit ForwardOnlyBuffer(std::string bytes) : bytes_(std::move(bytes)) {
        setg(bytes_.data(), bytes_.data(), bytes_.data() + bytes_.size());
    }

private:
    std::string bytes_;
};

std::string littleEndian64(std::uint64_t v) {
    std::string bytes;
    for (int k = 0; k < 8; ++k) bytes.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
    return bytes;
}

std::string littleEndian32(std::uint32_t v) { return littleEndian64(v).substr(0, 4); }

TEST(Archive, EveryValueTypeRoundTripsWithTheSizeOfTheFormat) {
    // Reading ignores writeEnabled, so both settings must restore the same values.
    for (const bool writeEnabledOnRead : {true, false}) {
        std::vector<Field> fields = allFields();
        std::stringstream s;
        Archive out(s, true);
        for (Field& f : fields) {
            const auto before = s.tellp();
            f.store(out);
            EXPECT_EQ(static_cast<std::size_t>(s.tellp() - before), f.bytes) << f.name;
        }
        Archive in(s, false, writeEnabledOnRead);
        for (Field& f : fields) {
            f.restore(in);
            EXPECT_TRUE(f.restored()) << f.name;
        }
        EXPECT_EQ(s.peek(), std::char_traits<char>::eof());
    }
}

TEST(Archive, WritesLittleEndianBytesAndCountedTexts) {
    struct Case {
        const char* name;
        std::function<void(Archive&)> write;
        std::vector<unsigned char> expected;
    };
    const Case cases[] = {
        {"int32", [](Archive& a) { std::int32_t v = 0x01020304; Archive::archiveInt(a, v); }, {4, 3, 2, 1}},
        {"negative int32", [](Archive& a) { std::int32_t v = -2; Archive::archiveInt(a, v); },
         {0xFE, 0xFF, 0xFF, 0xFF}},
        {"double 1.0", [](Archive& a) { double v = 1.0; Archive::archiveDouble(a, v); },
         {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {"bool", [](Archive& a) { bool v = true; Archive::archiveBool(a, v); }, {1}},
        {"text abc", [](Archive& a) { std::string v = "abc"; Archive::archiveStdString(a, v); },
         {4, 0, 0, 0, 0, 0, 0, 0, 'a', 'b', 'c', 0}},
        {"empty QString", [](Archive& a) { QString v; Archive::archiveQString(a, v); }, {1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"Latin-1 QString", [](Archive& a) { QString v = QString::fromUtf8("\u00e9"); Archive::archiveQString(a, v); },
         {2, 0, 0, 0, 0, 0, 0, 0, 0xE9, 0}},
        // Stored components xx..yz = 1..6 go out as 1, 2, 3, 4, 6, 5.
        {"symtensor", [](Archive& a) { kavoro::SymTensor t(1, 2, 3, 4, 5, 6); Archive::archiveSymTensor(a, t); },
         {0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0x00, 0x40, 0, 0, 0, 0, 0, 0, 0x08, 0x40,
          0, 0, 0, 0, 0, 0, 0x10, 0x40, 0, 0, 0, 0, 0, 0, 0x18, 0x40, 0, 0, 0, 0, 0, 0, 0x14, 0x40}},
        {"QVector", [](Archive& a) { QVector<double> v{1.0}; Archive::archiveQVector(a, v); },
         {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {"QTime", [](Archive& a) { QTime t(1, 2, 3, 4); Archive::archiveQTime(a, t); },
         {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0}},
        {"null QTime", [](Archive& a) { QTime t; Archive::archiveQTime(a, t); }, std::vector<unsigned char>(16, 0)},
        {"QDateTime",
         [](Archive& a) {
             QDateTime d(QDate(2017, 3, 4), QTime(13, 14, 15, 678));
             Archive::archiveQDateTime(a, d);
         },
         {24, 0, 0, 0, 0, 0, 0, 0, '0', '3', '-', '0', '4', '-', '2', '0', '1', '7', ' ', '1', '3', ':', '1', '4',
          ':', '1', '5', '.', '6', '7', '8', 0}},
    };
    for (const Case& c : cases) {
        std::stringstream s;
        Archive out(s, true);
        c.write(out);
        const std::string bytes = s.str();
        EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.end()), c.expected) << c.name;
    }
}

TEST(Archive, ReadsBoolBytesAndTextsAsTheFormatDefines) {
    std::stringstream s(std::string("\x02", 1) + littleEndian64(6) + std::string("ab\0cd\0", 6));
    Archive in(s, false);
    bool flag = false;
    Archive::archiveBool(in, flag);
    EXPECT_TRUE(flag) << "any non-zero byte is true";
    std::string text = "sentinel";
    Archive::archiveStdString(in, text);
    EXPECT_EQ(text, "ab") << "the text ends at its first zero byte";
}

TEST(Archive, TruncatedStreamFailsAtTheValueItCutsAndRestoresNothingOfIt) {
    std::vector<Field> reference = allFields();
    const std::string bytes = storeAll(reference);

    enum class Kind { Seekable, ForwardOnly, ExceptionMask };
    for (const Kind kind : {Kind::Seekable, Kind::ForwardOnly, Kind::ExceptionMask}) {
        for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
            const std::string head = bytes.substr(0, cut);
            std::stringstream seekable(head);
            ForwardOnlyBuffer forwardBuffer(head);
            std::iostream forward(&forwardBuffer);
            std::iostream& s = kind == Kind::ForwardOnly ? forward : seekable;
            if (kind == Kind::ExceptionMask) seekable.exceptions(std::ios::failbit | std::ios::badbit);

            std::vector<Field> fields = allFields();
            // The value whose bytes the cut falls in (cut = its first byte included).
            std::size_t expectedFailure = 0;
            std::size_t end = 0;
            while ((end += fields[expectedFailure].bytes) <= cut) ++expectedFailure;
            Archive in(s, false);
            std::size_t failedAt = fields.size();
            std::string message;
            for (std::size_t k = 0; k < fields.size(); ++k) {
                try {
                    fields[k].restore(in);
                } catch (const kavoro::Exception& e) {
                    failedAt = k;
                    message = e.what();
                    break;
                }
            }
            const std::string where = "cut " + std::to_string(cut) + " kind " + std::to_string(int(kind));
            ASSERT_EQ(failedAt, expectedFailure) << where;
            EXPECT_NE(message.find("truncated or damaged"), std::string::npos) << where << ": " << message;
            EXPECT_TRUE(s.rdstate() & std::ios::failbit) << where;
            for (std::size_t k = 0; k < fields.size(); ++k) {
                if (k < failedAt) {
                    EXPECT_TRUE(fields[k].restored()) << where << " " << fields[k].name;
                } else {
                    EXPECT_TRUE(fields[k].untouched()) << where << " " << fields[k].name;
                }
            }
        }
    }
}

TEST(Archive, DamagedCountOrLengthIsRefusedBeforeAnythingIsRead) {
    struct Case {
        const char* name;
        std::string bytes;
        std::function<void(Archive&)> read;
        std::string expectedText;  // part of the message
        std::streamoff position;   // where the seekable stream must still stand
    };
    std::string text = "sentinel";
    QString qtext = "sentinel";
    QVector<double> values{42.0};
    const Case cases[] = {
        {"text length 2^60", littleEndian64(1ull << 60) + "abc",
         [&](Archive& a) { Archive::archiveStdString(a, text); }, "1152921504606846976", 8},
        {"text length 2^64-1", littleEndian64(~0ull) + "abc", [&](Archive& a) { Archive::archiveQString(a, qtext); },
         "18446744073709551615", 8},
        {"text length 0", littleEndian64(0) + "abc", [&](Archive& a) { Archive::archiveStdString(a, text); },
         "length 0", 8},
        {"largest vector count", littleEndian32(0x7FFFFFFF) + std::string(16, '\0'),
         [&](Archive& a) { Archive::archiveQVector(a, values); }, "17179869176", 4},
        {"negative vector count", littleEndian32(0xFFFFFFFF) + std::string(16, '\0'),
         [&](Archive& a) { Archive::archiveQVector(a, values); }, "negative", 4},
        {"record count of a block", std::string(10, '\0'),
         [](Archive& a) { a.requireAvailable(1ull << 62, 40, "node records"); }, "node records", 0},
    };
    for (const Case& c : cases) {
        for (const bool seekable : {true, false}) {
            std::stringstream seekableStream(c.bytes);
            ForwardOnlyBuffer forwardBuffer(c.bytes);
            std::iostream forwardStream(&forwardBuffer);
            std::iostream& s = seekable ? static_cast<std::iostream&>(seekableStream) : forwardStream;
            Archive in(s, false);
            bool refused = false;
            try {
                c.read(in);
            } catch (const kavoro::Exception& e) {
                refused = true;
                // Without a size to compare with, the forward-only stream fails on the short read.
                if (seekable) {
                    EXPECT_NE(std::string(e.what()).find(c.expectedText), std::string::npos) << e.what();
                }
            }
            // requireAvailable cannot judge a stream that does not know its size.
            if (!seekable && std::string(c.name) == "record count of a block") {
                EXPECT_FALSE(refused);
                continue;
            }
            EXPECT_TRUE(refused) << c.name << (seekable ? " seekable" : " forward-only");
            if (seekable) {
                seekableStream.clear();
                EXPECT_EQ(static_cast<std::streamoff>(seekableStream.tellg()), c.position) << c.name;
            }
        }
    }
    EXPECT_EQ(text, "sentinel");
    EXPECT_EQ(qtext, "sentinel");
    EXPECT_EQ(values, QVector<double>{42.0});
}

TEST(Archive, StoringWithWritingDisabledWritesNothingAndChangesNothing) {
    std::vector<Field> fields = allFields();
    std::stringstream s;
    Archive out(s, true, false);
    for (Field& f : fields) {
        f.store(out);
        EXPECT_TRUE(f.originalIntact()) << f.name;
    }
    EXPECT_TRUE(s.str().empty());
    EXPECT_TRUE(s.good());
}

TEST(Archive, FailedWriteThrowsUnlessWritingIsDisabled) {
    ForwardOnlyBuffer unwritable("");
    std::iostream s(&unwritable);
    std::int32_t value = 5;
    Archive disabled(s, true, false);
    EXPECT_NO_THROW(Archive::archiveInt(disabled, value));
    Archive enabled(s, true, true);
    EXPECT_THROW(Archive::archiveInt(enabled, value), kavoro::Exception);
}

}  // namespace archive_test
