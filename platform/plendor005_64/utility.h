#pragma once
// Small text and file helpers of the plot-item framework.

#include <QString>
#include <QStringList>

namespace didodave::utility {

// The lines of a file or a Qt resource (":/..."), without their line ends; empty when it
// cannot be read.
QStringList getFileContents(const QString& name);

// name with the first suffix of a file-dialog filter ("Text files (*.txt *.log)") appended when
// name has no suffix of its own; name unchanged when it has one or the filter names none.
QString addExtension(const QString& name, const QString& filter);

// text as a double-quoted literal that the command tokenizer reads back unchanged: a backslash,
// line feed, carriage return, backspace, tab and double quote are written as their
// backslash escapes.
QString getDelimitedString(const QString& text);

} // namespace didodave::utility
