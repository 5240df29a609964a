/*
 * Checks a value holder that can contain nothing, a bool, a number, a text or a short vector. The
 * tests follow a value from the constructor that picks its type through conversion, text form and
 * equality to a round trip through QVariant. Conversions report success through a bool pointer,
 * and the tests check that flag apart from the value, because a failed conversion also returns an
 * ordinary value such as 0.
 */
#include "ostrel005_64/variant.h"

#include <gtest/gtest.h>

#include <limits>

using kavoro::DVect;
using kavoro::DVect2;
using kavoro::IVect;
using kavoro::IVect2;
using kavoro::Variant;
using kavoro::toVariant;
using Type = kavoro::Variant::Type;

// The type follows from the C++ type of the argument and not from the value: 3 becomes Int, but 3u
// becomes ULong, the same type as for quint64.
TEST(Variant, ConstructorsPickTheType) {
    EXPECT_TRUE(Variant().isNull());
    EXPECT_EQ(Variant(true).type(), Type::Bool);
    EXPECT_EQ(Variant(3).type(), Type::Int);
    EXPECT_EQ(Variant(qint64(3)).type(), Type::Long);
    EXPECT_EQ(Variant(quint64(3)).type(), Type::ULong);
    EXPECT_EQ(Variant(3u).type(), Type::ULong);
    EXPECT_EQ(Variant(2.5).type(), Type::Double);
    EXPECT_EQ(Variant("text").type(), Type::String); // not a bool
    EXPECT_EQ(Variant(QString("text")).type(), Type::String);
    EXPECT_EQ(Variant(DVect(1, 2, 3)).type(), Type::DVect3);
    EXPECT_EQ(Variant(DVect2(1, 2)).type(), Type::DVect2);
    EXPECT_EQ(Variant(IVect(1, 2, 3)).type(), Type::IVect3);
    EXPECT_EQ(Variant(IVect2(1, 2)).type(), Type::IVect2);
}

// Reads each value as int, long and double. A value that does not fit must give 0 and a false flag
// instead of wrapping round or stopping at the limit.
TEST(Variant, NumbersConvertBetweenEachOtherWhenTheyFit) {
    struct Case {
        Variant v;
        bool intOk;
        int i;
        bool longOk;
        qint64 l;
        bool doubleOk;
        double d;
    };
    // 3e9 is above the int limit of 2147483647 but fits a long. The largest quint64, 2^64 - 1, has
    // no exact double and is expected as 2^64. Texts may have blanks around them and an exponent,
    // so "-1e3" is the integer -1000, while an empty text is not a number.
    const Case cases[] = {
        {Variant(7), true, 7, true, 7, true, 7.0},
        {Variant(qint64(1) << 40), false, 0, true, qint64(1) << 40, true, 1099511627776.0},
        {Variant(std::numeric_limits<quint64>::max()), false, 0, false, 0, true, 18446744073709551616.0},
        {Variant(2.5), true, 3, true, 3, true, 2.5},     // halves round away from zero
        {Variant(-2.5), true, -3, true, -3, true, -2.5},
        {Variant(2.4), true, 2, true, 2, true, 2.4},
        {Variant(3e9), false, 0, true, 3000000000, true, 3e9},
        {Variant(9.3e18), false, 0, false, 0, true, 9.3e18}, // beyond 2^63
        {Variant(std::numeric_limits<double>::quiet_NaN()), false, 0, false, 0, true, 0.0},
        {Variant(true), true, 1, true, 1, true, 1.0},
        {Variant("  42 "), true, 42, true, 42, true, 42.0},
        {Variant("-1e3"), true, -1000, true, -1000, true, -1000.0},
        {Variant("12abc"), false, 0, false, 0, false, 0.0},
        {Variant(""), false, 0, false, 0, false, 0.0},
        {Variant(), false, 0, false, 0, false, 0.0},
        {Variant(DVect(1, 2, 3)), false, 0, false, 0, false, 0.0},
    };
    for (const Case& c : cases) {
        const std::string label = c.v.toQString().toStdString();
        // Starting from the opposite of the expected answer makes the check fail if the conversion
        // leaves the flag alone.
        bool ok = !c.intOk;
        EXPECT_EQ(c.v.toInt(&ok), c.i) << label;
        EXPECT_EQ(ok, c.intOk) << label;
        ok = !c.longOk;
        EXPECT_EQ(c.v.toLong(&ok), c.l) << label;
        EXPECT_EQ(ok, c.longOk) << label;
        ok = !c.doubleOk;
        const double d = c.v.toDouble(&ok);
        EXPECT_EQ(ok, c.doubleOk) << label;
        // NaN is unequal to itself, so its row checks only the flag; the 0.0 there is not
        // compared.
        if (c.doubleOk && !std::isnan(d)) {
            EXPECT_EQ(d, c.d) << label;
        }
    }
    bool ok = true;
    // A negative number must be refused, since a plain cast would turn -1 into 2^64 - 1.
    EXPECT_EQ(Variant(-1).toULong(&ok), 0u);
    EXPECT_FALSE(ok);
    // Going through double would round this text up to 2^64, so the exact answer needs an integer
    // reading.
    EXPECT_EQ(Variant("18446744073709551615").toULong(&ok), std::numeric_limits<quint64>::max());
    EXPECT_TRUE(ok);
}

// A number is true unless it is zero, so -3 is true. Words are matched without regard to case or
// surrounding blanks, and an unknown word gives false with the flag cleared.
TEST(Variant, BoolFromNumbersAndWords) {
    struct Case {
        Variant v;
        bool ok, value;
    };
    const Case cases[] = {
        {Variant(0), true, false}, {Variant(-3), true, true},      {Variant(0.0), true, false},
        {Variant("On"), true, true}, {Variant(" no "), true, false}, {Variant("TRUE"), true, true},
        {Variant("0"), true, false}, {Variant("maybe"), false, false}, {Variant(), false, false},
    };
    for (const Case& c : cases) {
        bool ok = !c.ok;
        EXPECT_EQ(c.v.toBool(&ok), c.value) << c.v.toQString().toStdString();
        EXPECT_EQ(ok, c.ok) << c.v.toQString().toStdString();
    }
}

TEST(Variant, TextFormsReadBack) {
    struct Case {
        Variant v;
        QString text;
    };
    // Reals are written with as many digits as the value needs: 0.1 stays "0.1", while 1/3 takes
    // sixteen digits. Vectors are put in parentheses without blanks.
    const Case cases[] = {
        {Variant(), ""},
        {Variant(false), "false"},
        {Variant(-12), "-12"},
        {Variant(std::numeric_limits<quint64>::max()), "18446744073709551615"},
        {Variant(0.1), "0.1"},
        {Variant(1.0 / 3.0), "0.3333333333333333"},
        {Variant(DVect(1, -2.5, 0)), "(1,-2.5,0)"},
        {Variant(IVect2(4, -5)), "(4,-5)"},
        {Variant("as is"), "as is"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.v.toQString(), c.text);
    // The comparison is exact, so the text must hold enough digits to give back the same double.
    EXPECT_EQ(Variant(1.0 / 3.0).toQString().toDouble(), 1.0 / 3.0);
    EXPECT_EQ(Variant(DVect(0.5, 2, -7)).toWString(), std::wstring(L"(0.5,2,-7)"));
}

// A conversion may add a zero component or change the number type, but it fails when a component
// would be lost or does not fit.
TEST(Variant, VectorConversions) {
    bool ok = false;
    EXPECT_EQ(Variant(DVect2(1.5, 2)).toDVect(&ok), DVect(1.5, 2, 0));
    EXPECT_TRUE(ok);
    EXPECT_EQ(Variant(IVect(1, 2, 3)).toDVect(&ok), DVect(1, 2, 3));
    EXPECT_TRUE(ok);
    EXPECT_EQ(Variant(DVect(1, 2, 3)).toIVect3(&ok), IVect(1, 2, 3));
    EXPECT_TRUE(ok);
    // Blanks are accepted around the parentheses and the numbers, so vector text may be looser
    // than what toQString writes.
    EXPECT_EQ(Variant(" (1, 2.5 ,-3) ").toDVect(&ok), DVect(1, 2.5, -3));
    EXPECT_TRUE(ok);
    EXPECT_EQ(Variant("(4,5)").toIVect2(&ok), IVect2(4, 5));
    EXPECT_TRUE(ok);

    Variant(DVect(1, 2, 3)).toDVect2(&ok); // would lose z
    EXPECT_FALSE(ok);
    // The flag must turn false for one bad component: 1 and 2 fit an int, but 3e10 does not.
    Variant(DVect(1, 2, 3e10)).toIVect3(&ok);
    EXPECT_FALSE(ok);
    Variant("(1,x,3)").toDVect(&ok);
    EXPECT_FALSE(ok);
    // A single number is not spread over the components; the failed conversion gives the default
    // vector.
    EXPECT_EQ(Variant(5).toDVect(&ok), DVect());
    EXPECT_FALSE(ok);
}

// Integers and reals are equal when their values are, whatever their types. Bools, texts and
// vectors are compared only with their own type, so true is not 1 and a 2D vector is not a 3D one
// with zero z.
TEST(Variant, EqualityComparesNumbersByValue) {
    EXPECT_EQ(Variant(), Variant());
    EXPECT_EQ(Variant(3), Variant(3.0));
    EXPECT_EQ(Variant(qint64(-4)), Variant(-4));
    EXPECT_EQ(Variant(quint64(4)), Variant(4));
    EXPECT_EQ(Variant("a"), Variant(QString("a")));
    EXPECT_EQ(Variant(DVect(1, 2, 3)), Variant(DVect(1, 2, 3)));
    EXPECT_FALSE(Variant(3) == Variant(3.5));
    // Converting both sides to unsigned would make -1 equal to 2^64 - 1, so the sign has to be
    // taken into account.
    EXPECT_FALSE(Variant(-1) == Variant(std::numeric_limits<quint64>::max()));
    EXPECT_FALSE(Variant(3) == Variant("3")); // a text is not a number
    EXPECT_FALSE(Variant(true) == Variant(1));
    EXPECT_FALSE(Variant() == Variant(0));
    EXPECT_FALSE(Variant(DVect(1, 2, 0)) == Variant(DVect2(1, 2)));
    // 2^53 + 1 has no double; it must not equal the double 2^53.
    EXPECT_FALSE(Variant((qint64(1) << 53) + 1) == Variant(9007199254740992.0));
}

// Sends one value of each type other than null through QVariant and back; the null case follows
// below the loop.
TEST(Variant, QVariantRoundTrip) {
    const Variant values[] = {Variant(true), Variant(-5), Variant(qint64(1) << 40), Variant(quint64(7)),
                              Variant(0.25), Variant("x"), Variant(DVect(1, 2, 3)), Variant(DVect2(1, 2)),
                              Variant(IVect(1, 2, 3)), Variant(IVect2(1, 2))};
    for (const Variant& v : values) {
        const Variant back = toVariant(v.toQVariant());
        // Equality alone is not enough here, since a quint64 7 that came back as an int 7 would
        // still compare equal.
        EXPECT_EQ(back.type(), v.type()) << v.toQString().toStdString();
        EXPECT_EQ(back, v);
    }
    // Null corresponds to an invalid QVariant in both directions.
    EXPECT_FALSE(Variant().toQVariant().isValid());
    EXPECT_TRUE(toVariant(QVariant()).isNull());
    // QVariant can also hold types that no Variant type matches directly. A float must still
    // arrive as a number, and an unsigned int becomes ULong, as it does in the constructor.
    EXPECT_EQ(toVariant(QVariant(2.0f)).toDouble(), 2.0);
    EXPECT_EQ(toVariant(QVariant(7u)).type(), Type::ULong);
}
