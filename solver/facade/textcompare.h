#pragma once
// Numeric comparison of a text file with a reference file, for verifying results.
//
// Line 1 is a free-text header compared character by character; codes in braces in the
// reference skip parts that may differ: {*} up to the next blank, {*c} up to the next c,
// {n} n characters, {L} the rest of the line, any other code one character.  The whole
// reference header must be matched: a tested header that is only its beginning differs.
// Every later line holds comma-separated fields: numbers must agree within the tolerance, and
// a field that is not a number must equal its counterpart exactly.  Both files hold the same
// number of lines, and a reference must hold at least one.

#include <QString>

namespace voduzavavedur {

// Returns when file agrees with reference; throws kavoro::Exception at the first difference
// (naming both files, the line and both line texts) and kavoro::FileException when either
// file cannot be opened or read.  A file larger than kavoro::kMaxInputFileBytes is refused
// with its size before anything is read.
void compareTextFiles(const QString& file, const QString& reference, double tolerance);

} // namespace voduzavavedur
