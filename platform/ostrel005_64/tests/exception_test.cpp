/*
 * Checks the message builder, which puts up to six values into numbered placeholders, and the
 * exception classes that carry its result. An Exception keeps both the pattern and the filled
 * text, and an InterruptException adds a state text and a flag.
 */
#include "ostrel005_64/exception.h"

#include <gtest/gtest.h>

using kavoro::build;
using kavoro::Exception;
using kavoro::InterruptException;

TEST(Build, FillsPlaceholdersFromUpToSixValues) {
    struct Case {
        QString text;
        QVariantList values;
        QString expected;
    };
    // A placeholder without a value stays in the text as it is. The sum 0.1 + 0.2 is
    // 0.30000000000000004 as a double and must still print as 0.3.
    const Case cases[] = {
        {"no placeholder", {}, "no placeholder"},
        {"Error opening %1.", {"a.xml"}, "Error opening a.xml."},
        {"%2 before %1", {"one", "two"}, "two before one"},
        {"%1%2%3%4%5%6", {1, 2, 3, 4, 5, 6}, "123456"},
        {"value %1", {0.1 + 0.2}, "value 0.3"},
        {"missing %1 and %2", {"x"}, "missing x and %2"},
        {"percent %7 and 100%", {"x"}, "percent %7 and 100%"},
        // A value that itself holds a placeholder is not filled again.
        {"%1 then %2", {"%2", "b"}, "%2 then b"},
    };
    for (const Case& c : cases) {
        // Entries not overwritten below stay invalid variants, which stand for values not given.
        QVariant v[6];
        for (int i = 0; i < c.values.size(); ++i) v[i] = c.values[i];
        EXPECT_EQ(build(c.text, v[0], v[1], v[2], v[3], v[4], v[5]), c.expected) << c.text.toStdString();
    }
}

TEST(Exception, CarriesFilledMessageAndPattern) {
    try {
        throw Exception("Unable to read %1 at line %2", "model.xml", 12);
    } catch (const std::exception& e) { // caught as a standard exception
        EXPECT_STREQ(e.what(), "Unable to read model.xml at line 12");
        const auto* k = dynamic_cast<const Exception*>(&e);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->pattern(), "Unable to read %1 at line %2");
        EXPECT_EQ(k->message(), "Unable to read model.xml at line 12");
    }
}

// A handler for std::runtime_error must not catch an Exception; a change of base class would
// change which handlers run.
TEST(Exception, IsNotARuntimeError) {
    EXPECT_FALSE((std::is_base_of_v<std::runtime_error, Exception>));
    EXPECT_TRUE((std::is_base_of_v<std::exception, Exception>));
}

TEST(InterruptException, CarriesStateAndSafeFlag) {
    const InterruptException safe("Processing interrupted by user.", "Stopped after step 12", true);
    EXPECT_STREQ(safe.what(), "Processing interrupted by user.");
    EXPECT_EQ(safe.state(), "Stopped after step 12");
    EXPECT_TRUE(safe.isSafe());
    try {
        throw InterruptException("halt", "", false);
    } catch (const Exception& e) { // an interruption is also an Exception
        // Catching by reference keeps the whole object; the cast to a reference throws
        // std::bad_cast if it is not an InterruptException.
        const auto& ie = dynamic_cast<const InterruptException&>(e);
        EXPECT_FALSE(ie.isSafe());
        EXPECT_TRUE(ie.state().isEmpty());
    }
}

// The bytes of what() have to be UTF-8 whatever the locale, since they are decoded as such here.
TEST(Exception, NonAsciiMessageSurvivesAsUtf8) {
    const Exception e("Température %1", QString::fromUtf8("élevée"));
    EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8("Température élevée"));
}
