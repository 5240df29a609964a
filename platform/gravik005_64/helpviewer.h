#pragma once
// The help viewer: a window of its own that shows a help file (Markdown or HTML, by its
// suffix) with its links to the files beside it followed in place.  One viewer per window
// name: asking again for the same name shows the new file in the window already open.  The
// window is titled by the file's first heading.
//
// Like a dataset, a help file and the pictures it shows are read only when they are regular
// files of a bounded size: a FIFO or a device named in their place would make the window
// wait without end or read without end.  A guide that is refused is named with the reason in
// the viewer's place; a picture that is refused is shown as a mark of a missing picture.  The
// pictures of a page are decoded within a bound of their pixels together; the pictures beyond
// it are shown as their names.  A word too long for a line gets places to break it, so that
// no guide within the bounds keeps the window laying it out.  The headings of a page are the
// targets of the links to its sections ("guide.md#a-heading", the heading's words in lower
// case joined by "-"); a Back button above the page, as Alt+Left, returns to the page before.

#include <QImage>
#include <QString>

class QTextBrowser;
class QWidget;

namespace didodave::win32 {

// The largest help file and the largest picture in one that the viewer reads.
inline constexpr qint64 kMaxHelpFileBytes = qint64(8) << 20;
inline constexpr qint64 kMaxHelpPictureBytes = qint64(32) << 20;
// The most bytes the pictures of one page take decoded, all together.
inline constexpr qint64 kMaxHelpPagePictureBytes = qint64(256) << 20;
// The most characters between two places where a line of a page may break: a longer run
// without a blank gets a break after every as many.
inline constexpr int kLongestHelpWord = 256;

// What the viewer shows in the place of a picture it refuses: a small crossed grey square.
QImage missingHelpPicture();
// What the viewer shows in the place of a picture beyond the page's bound: its name, framed.
QImage namedHelpPicture(const QString& name);

// Why the help file at path cannot be shown (it does not exist, is no regular file, is too
// large or cannot be read); empty when it can.
QString helpFileRefusal(const QString& path);

// Shows the file in the viewer named windowName, raised to the front.  Null, and no window,
// when the file cannot be shown; why, in refusal when given.
QTextBrowser* displayHelpFile(QWidget* parent, const QString& path, const QString& windowName,
                              QString* refusal = nullptr);

} // namespace didodave::win32
