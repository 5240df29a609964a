#pragma once
// The largest file that a reader of the program's text inputs takes: a dataset, and the test
// and reference files that a run is checked against.  None comes near it; a larger one is
// refused with its size before it is read, rather than filling the memory on the way.

#include <QtGlobal>

namespace kavoro {

inline constexpr qint64 kMaxInputFileBytes = qint64(1) << 30;

// The longest line that a reader of text files taken line by line holds (in bytes, or in
// characters of decoded text): a line of a test file holds four numbers, one of a result
// listing a row of numbers.  A longer one is refused as soon as it is seen, so that a file
// without line ends is not held whole.
inline constexpr qint64 kMaxInputLineLength = qint64(1) << 24;

} // namespace kavoro
