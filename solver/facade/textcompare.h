#pragma once
// Numeric comparison of a text file with a reference file, for verifying results.
//
// Line 1 is a free-text header compared character by character; codes in braces in the
// reference skip parts that may differ: {*} up to the next blank, {*c} up to the next c,
// {n} n characters, {L} the rest of the line, any other code one character.  Every later
// line holds comma-separated fields: numbers must agree within the tolerance, and a field
// that is not a number must equal its counterpart exactly.

#include <QString>

namespace voduzavavedur {

// Returns when file agrees with reference; throws kavoro::Exception at the first difference
// (naming both files, the line and both line texts) and kavoro::FileException when either
// file cannot be opened or read.  Lines of file beyond the reference's last are ignored.
void compareTextFiles(const QString& file, const QString& reference, double tolerance);

} // namespace voduzavavedur
