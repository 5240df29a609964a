#pragma once
// The column-role widgets of the text-table imports: a framed label whose text names a column
// role and which can be dragged, and a table view onto which the labels are dropped in the
// order of the text's columns.  The view also takes a file dropped from outside the program
// and hands its path on.

#include <QLabel>
#include <QStringList>
#include <QTableView>

#include <vector>

class QMimeData;
class QRegularExpression;

class DragLabel : public QLabel {
    Q_OBJECT
public:
    DragLabel(const QString& text, QWidget* parent, Qt::WindowFlags flags = {});
    // For forms, which set the text afterwards.
    explicit DragLabel(QWidget* parent) : DragLabel(QString(), parent) {}

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

class DropTableView : public QTableView {
    Q_OBJECT
public:
    explicit DropTableView(QWidget* parent);

    // The roles dropped so far: entry k is the role of column k of the text.
    QStringList columnRoles;

signals:
    void changed(const QMimeData* mimeData = nullptr);
    void readFile(const QString& path);

public slots:
    void clear();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

public:
    // What a drop of the source widget (a label) or of the mime data (files) does; the drop
    // event calls it, and so can a caller that has no drag to give.
    void dropRole(QLabel* label);
    void dropFiles(const QMimeData* data);
};

// One line of a text table: its number in the text and its values.
struct TextTableLine {
    int number = 0;
    QStringList values;
};

// Splits a pasted or read text table into lines of values at the separators. A line with other
// than `count` values asks whether to go on ("Error reading data") and is kept if the user says
// so; a short last line (a trailing blank line among them) is left out. When the user stops, the
// lines before the one asked about are what the table holds.
std::vector<TextTableLine> readTextTable(QWidget* parent, const QString& text, int count,
                                         const QRegularExpression& separators);

// Tells that the value in a column of a line is not a number and that nothing was imported.
void warnNotANumber(QWidget* parent, const TextTableLine& line, int column, const QString& role);
