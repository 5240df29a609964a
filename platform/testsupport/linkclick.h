#pragma once
// Clicks a link of a text browser's page as a user does: the link scrolled into view, then the
// mouse pressed on it.

#include <QCoreApplication>
#include <QString>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

namespace fraxotest {

// Clicks the first link of the viewer's page to href; whether there was one.
inline bool clickLink(QTextBrowser& viewer, const QString& href) {
    for (QTextBlock block = viewer.document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isAnchor() || fragment.charFormat().anchorHref() != href) continue;
            QTextCursor cursor(viewer.document());
            cursor.setPosition(fragment.position() + fragment.length() / 2);
            viewer.setTextCursor(cursor);
            viewer.ensureCursorVisible();
            QCoreApplication::processEvents();
            QTest::mouseClick(viewer.viewport(), Qt::LeftButton, {}, viewer.cursorRect(cursor).center());
            return true;
        }
    return false;
}

} // namespace fraxotest
