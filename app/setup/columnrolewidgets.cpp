/*
 * Collects the column order of a text table by drag and drop, then splits the table's text into
 * lines of values. A label press starts a blocking drag; the view's drop handler tells labels from
 * files by the drag's source widget. Dropped labels append to columnRoles, whose order is the
 * column order and whose texts become the table headers, while a file only has its path emitted.
 * Entering, leaving and clearing emit changed(), with mime data only on entering.
 */
#include "columnrolewidgets.h"

#include "setuppictures.h"

#include "gravik005_64/dialogservice.h"

#include <QDataStream>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTextStream>
#include <QUrl>

DragLabel::DragLabel(const QString& text, QWidget* parent, Qt::WindowFlags flags) : QLabel(text, parent, flags) {}

void DragLabel::mousePressEvent(QMouseEvent* event) {
    // The payload carries no role: the view reads the role from the label that is dragged.
    QByteArray payload;
    // QDataStream writes a C string with its length in front, so the payload is not plain text in
    // spite of its MIME type.
    QDataStream stream(&payload, QIODevice::WriteOnly);
    stream << "test";
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/csv"), payload);
    // The drag takes over the mime data, and Qt deletes the drag object itself once it has ended,
    // so neither is deleted here.
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(QPixmap(QString::fromLatin1(setuppictures::kDrop)));
    drag->setHotSpot(event->position().toPoint());
    // Returns only after the drop or cancel; the view's drag handlers run inside this call.
    drag->exec(Qt::ActionMask);
}

DropTableView::DropTableView(QWidget* parent) : QTableView(parent) {
    setAcceptDrops(true);
    // Drag events of a scroll area arrive at its viewport, so the viewport has to accept drops
    // too.
    viewport()->setAcceptDrops(true);
    clear();
}

void DropTableView::clear() {
    columnRoles.clear();
    setBackgroundRole(QPalette::Dark);
    emit changed();
}

void DropTableView::dragEnterEvent(QDragEnterEvent* event) {
    event->acceptProposedAction();
    setBackgroundRole(QPalette::Highlight);
    // The mime data lets a listener tell an entering drag from the reset that clear() and a
    // leaving drag report with a null pointer.
    emit changed(event->mimeData());
}

void DropTableView::dragMoveEvent(QDragMoveEvent* event) { event->acceptProposedAction(); }

void DropTableView::dragLeaveEvent(QDragLeaveEvent* event) {
    // A drag that leaves without a drop discards the roles dropped before it as well.
    columnRoles.clear();
    setBackgroundRole(QPalette::Dark);
    emit changed();
    event->accept();
}

void DropTableView::dropRole(QLabel* label) {
    columnRoles << label->text();
    // A skip role may be placed any number of times; every other role once.
    if (!label->text().contains(QLatin1String("skip"), Qt::CaseInsensitive)) label->hide();
    // The whole list is set again on each drop, so header k shows role k.
    if (auto* items = qobject_cast<QStandardItemModel*>(model())) items->setHorizontalHeaderLabels(columnRoles);
}

void DropTableView::dropFiles(const QMimeData* data) {
    const QList<QUrl> urls = data->urls();
    if (urls.isEmpty()) return;
    const QString path = urls.first().toLocalFile();
    // Just the first of several files is used, and a URL that is not a local file gives an empty
    // path and is ignored.
    if (!path.isEmpty()) emit readFile(path);
}

void DropTableView::dropEvent(QDropEvent* event) {
    // The source is null for a drag from another program, so the cast fails and the drop is
    // treated as files.
    if (auto* label = qobject_cast<QLabel*>(event->source()))
        dropRole(label);
    else
        dropFiles(event->mimeData());
    setBackgroundRole(QPalette::Dark);
    event->acceptProposedAction();
}

std::vector<TextTableLine> readTextTable(QWidget* parent, const QString& text, int count,
                                         const QRegularExpression& separators) {
    std::vector<TextTableLine> lines;
    // QTextStream needs a string it may write to, hence the copy of the const text.
    QString body = text;
    QTextStream in(&body);
    int lineNumber = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        ++lineNumber;
        QStringList values = line.trimmed().split(separators, Qt::SkipEmptyParts);
        if (values.size() != count) {
            // With count 3, a final "4 5" ends the table without a question, whereas the same line
            // in the middle asks. A last line with too many values is left out as well.
            if (in.atEnd()) break;
            const auto answer = didodave::warning(
                parent, QStringLiteral("Error reading data"),
                QStringLiteral("Line %1: %2.\nExpecting %3 values, read %4 values. Do you want to continue?")
                    .arg(lineNumber)
                    .arg(values.join(QLatin1Char(',')))
                    .arg(count)
                    .arg(values.size()),
                QMessageBox::Yes | QMessageBox::No);
            if (answer != QMessageBox::Yes) break;
        }
        // A line kept by the user's Yes still has the wrong number of values, so
        // lines[i].values.size() may differ from count.
        lines.push_back({lineNumber, std::move(values)});
    }
    return lines;
}

void warnNotANumber(QWidget* parent, const TextTableLine& line, int column, const QString& role) {
    didodave::warning(parent, QStringLiteral("Error reading data"),
                      QStringLiteral("Line %1: '%2' in column %3 (%4) is not a number. Nothing was imported.")
                          .arg(line.number)
                          .arg(line.values[column])
                          .arg(column + 1)
                          .arg(role));
}
