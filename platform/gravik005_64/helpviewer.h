#pragma once
// The help viewer: a window of its own that shows a help file (Markdown or HTML, by its
// suffix) with its links to the files beside it followed in place.  One viewer per window
// name: asking again for the same name shows the new file in the window already open.

#include <QString>

class QTextBrowser;
class QWidget;

namespace didodave::win32 {

// Shows the file in the viewer named windowName, raised to the front.  Null, and no window,
// when the path is not a regular file that can be read.
QTextBrowser* displayHelpFile(QWidget* parent, const QString& path, const QString& windowName);

} // namespace didodave::win32
