// Value initialisation: the requests read from a command line, and what they give at a
// position for numbers, vectors and general values, including the refusals of operations that
// do not suit the types.
#include "console.h"

#include "parse/initializedata.h"
#include "parse/inputstack.h"
#include "parse/parse.h"

#include "ostrel005_64/exception.h"

namespace initializedata_test {

using kavoro::DAVect;
using kavoro::DVect;
using kavoro::DVect2;
using kavoro3d::InitializeData;

// The type and value of a variant as one text, "double 2.5" or "DVect2 (4,4)".
QString describe(const QVariant& v) {
    const auto vec2 = [](const DVect2& w) { return QStringLiteral("(%1,%2)").arg(w.x()).arg(w.y()); };
    const auto vec3 = [](const DVect& w) { return QStringLiteral("(%1,%2,%3)").arg(w.x()).arg(w.y()).arg(w.z()); };
    if (!v.isValid()) return QStringLiteral("invalid");
    if (v.metaType() == QMetaType::fromType<DVect2>()) return "DVect2 " + vec2(v.value<DVect2>());
    if (v.metaType() == QMetaType::fromType<DVect>()) return "DVect3 " + vec3(v.value<DVect>());
    if (v.metaType() == QMetaType::fromType<DAVect>()) return "DAVect3 " + vec3(v.value<DAVect>());
    if (v.metaType() == QMetaType::fromType<kavoro::Vector3<int>>()) {
        const auto i = v.value<kavoro::Vector3<int>>();
        return "IVect3 " + vec3(DVect(i.x(), i.y(), i.z()));
    }
    return QString::fromLatin1(v.typeName()) + " " + v.toString();
}

class InitializeDataTest : public moduletest::ConsoleTest {
protected:
    // A request read from line by the reader, and the token after what it read ("" at the end).
    template <typename Read>
    QString read(InitializeData& data, const QString& line, Read reader) {
        parse.clear();
        parse.addTokens(line, nullptr);
        reader(data, parse);
        return parse.isToken() ? parse.getToken() : QString();
    }
    kavoro3d::Parse parse{new kavoro3d::InputStack(terminal.get())};
};

TEST_F(InitializeDataTest, NumbersAndVectorsTakeTheValueAtThePosition) {
    struct Case {
        const char* line;
        double current;
        DVect position;
        double expected;
    };
    const Case numbers[] = {
        {"5 gradient (0,0,2)", 4, {1, 1, 3}, 11},
        {"replace 5 gradient (0,0,2)", 4, {1, 1, 3}, 11},
        {"add 5 gradient (0,0,2)", 4, {1, 1, 3}, 15},
        {"multiply 5 gradient (0,0,2)", 2, {1, 1, 3}, 22},
        {"add -1.5", 4, {9, 9, 9}, 2.5},
        {"multiply 2 gradient (1,2,3)", 3, {1, 1, 1}, 24},
    };
    for (const Case& c : numbers) {
        InitializeData data;
        EXPECT_EQ(read(data, c.line, [](InitializeData& d, kavoro3d::Parse& p) { d.parseScalar(p); }), "") << c.line;
        EXPECT_DOUBLE_EQ(data.apply(c.current, c.position), c.expected) << c.line;
    }

    struct VectorCase {
        const char* line;
        DVect current;
        DVect position;
        DVect expected;
    };
    const VectorCase vectors[] = {
        {"(1,2,3) xgradient (1,0,0)", {9, 9, 9}, {2, 5, 7}, {3, 2, 3}},
        {"4 gradient (0,1,0)", {9, 9, 9}, {0, 2, 0}, {6, 6, 6}},
        {"add 4 gradient (0,1,0)", {1, 2, 3}, {0, 2, 0}, {7, 8, 9}},
        {"multiply 2", {1, 2, 3}, {5, 5, 5}, {2, 4, 6}},
        // A repeated gradient keyword replaces the earlier vector.
        {"add (1,1,1) ygradient (0,0,1) xgradient (1,0,0) xgradient (0,1,0)", {1, 1, 1}, {1, 2, 3}, {4, 5, 2}},
        {"multiply (2,3,4) zgradient (1,0,0)", {1, 1, 1}, {1, 0, 0}, {2, 3, 5}},
    };
    for (const VectorCase& c : vectors) {
        InitializeData data;
        EXPECT_EQ(read(data, c.line, [](InitializeData& d, kavoro3d::Parse& p) { d.parseVector(p); }), "") << c.line;
        EXPECT_EQ(data.apply(c.current, c.position), c.expected) << c.line;
        // The angular form reads and computes alike.
        InitializeData angular;
        read(angular, c.line, [](InitializeData& d, kavoro3d::Parse& p) { d.parseAVector(p); });
        EXPECT_EQ(DVect(angular.apply(DAVect(c.current), c.position)), c.expected) << c.line;
    }
}

TEST_F(InitializeDataTest, ReadingStopsAfterTheRequestAndReportsUnreadableInput) {
    InitializeData data;
    EXPECT_EQ(read(data, "add 5 gradient (0,0,2) range", [](InitializeData& d, kavoro3d::Parse& p) { d.parseScalar(p); }),
              "range");
    EXPECT_EQ(data.getOperation(), InitializeData::Add);
    EXPECT_EQ(read(data, "(1,2,3) zgradient (0,0,1) next", [](InitializeData& d, kavoro3d::Parse& p) { d.parseVector(p); }),
              "next");
    EXPECT_EQ(data.getOperation(), InitializeData::Replace);
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"add", "Missing expected parameter number 2."},
        {"multiply x", "Bad conversion of parameter number 2 (x)."},
        {"5 gradient", "Missing expected parameter number 3."},
    };
    for (const Case& c : cases) {
        try {
            read(data, c.line, [](InitializeData& d, kavoro3d::Parse& p) { d.parseScalar(p); });
            ADD_FAILURE() << c.line << ": no error";
        } catch (const kavoro::Exception& e) {
            EXPECT_TRUE(e.message().startsWith(QLatin1String(c.message))) << c.line << ": " << e.message().toStdString();
        }
    }
}

TEST_F(InitializeDataTest, GeneralValuesFollowTheTypesOfCurrentAndValue) {
    struct Case {
        QVariant current;
        const char* line;
        DVect position;
        const char* expected; // the result described, or the refusal's text
    };
    const QVariant none;
    const QVariant text(QStringLiteral("T"));
    const QVariant vec2 = QVariant::fromValue(DVect2(1, 1));
    const QVariant vec3 = QVariant::fromValue(DVect(1, 2, 3));
    const QVariant ang = QVariant::fromValue(DAVect(1, 2, 3));
    const Case cases[] = {
        // An undefined current value takes the value at the position; it cannot be multiplied.
        {none, "add 2 gradient (1,0,0)", {3, 0, 0}, "double 5"},
        {none, "true", {}, "bool true"},
        {none, "add abc", {}, "QString abc"},
        {none, "(1,2) ygradient (0,1,0)", {0, 2, 0}, "DVect2 (1,4)"},
        {none, "multiply 3", {}, "Cannot multiply an undefined property."},
        // A boolean is replaced by the value unchanged, without its gradient.
        {QVariant(false), "7 gradient (1,0,0)", {1, 0, 0}, "int 7"},
        {QVariant(false), "add 7", {}, "Add or Multiply Operation is not valid with a Boolean variable"},
        // Numbers become Doubles.
        {QVariant(4), "replace 2.5", {}, "double 2.5"},
        {QVariant(4), "add 2 gradient (0,1,0)", {0, 3, 0}, "double 9"},
        {QVariant(2.0), "multiply 3", {}, "double 6"},
        {QVariant(2.0), "multiply '1.5'", {}, "double 3"},
        {QVariant(4), "replace abc", {}, "QString abc"},
        {QVariant(4), "add (1,2)", {}, "Cannot add or multiply a number by a string/bool/vector."},
        // Texts join.
        {text, "add 1.5", {}, "QString T1.5"},
        {text, "add (1,2)", {}, "QString T(1,2)"},
        {text, "add xyz", {}, "QString Txyz"},
        {text, "add true", {}, "QString T1"},
        {text, "replace true", {}, "double 1"},
        {text, "multiply 2", {}, "Multiply Operation is not valid with a String variable"},
        // Vectors.
        {vec2, "replace 3", {}, "double 3"},
        {vec2, "add 3", {}, "DVect2 (4,4)"},
        {vec2, "multiply (2,3)", {}, "DVect2 (2,3)"},
        {vec2, "add (1,2) xgradient (1,0,0)", {2, 0, 0}, "DVect2 (4,3)"},
        {vec2, "add (1,2,3)", {}, "Cannot add or multiply a vector by a string/bool."},
        {vec2, "replace (1,2,3)", {}, "DVect3 (1,2,3)"},
        {vec3, "add (1,1,1) zgradient (0,0,1)", {0, 0, 2}, "DVect3 (2,3,6)"},
        {vec3, "multiply 2", {}, "DVect3 (2,4,6)"},
        {QVariant::fromValue(kavoro::Vector3<int>(1, 2, 3)), "add 1", {}, "DVect3 (2,3,4)"},
        {ang, "add 1", {}, "DAVect3 (2,3,4)"},
        {ang, "add (1,1,1)", {}, "DAVect3 (2,3,4)"},
        {ang, "replace abc", {}, "QString abc"},
        {ang, "add abc", {}, "Cannot add or multiply a vector by a string/bool."},
        {ang, "add (1,2)", {}, "Unhandled type in Property assignement."},
        // Types the table does not know.
        {QVariant(7u), "replace 1", {}, "Unhandled type in Property assignement."},
        {QVariant(qlonglong(7)), "add 1", {}, "Unhandled type in Property assignement."},
    };
    for (const Case& c : cases) {
        InitializeData data;
        read(data, c.line, [](InitializeData& d, kavoro3d::Parse& p) { d.parseData(p); });
        QString got;
        try {
            got = describe(data.apply(c.current, c.position));
        } catch (const kavoro::Exception& e) {
            got = e.message();
        }
        EXPECT_EQ(got, QString::fromLatin1(c.expected)) << describe(c.current).toStdString() << " | " << c.line;
    }
}

} // namespace initializedata_test
