#pragma once
// The base of every editable table of the program: it binds one QTableView to one collection
// of the model description and keeps what all tables share (the model, the header texts, the
// view and the unit flag).  A table item derives from QObject first and GuiItem second and
// supplies the record operations: populate, add, edit, delete and clone.
//
// Rows and records stay in step: one table row per record, column 0 holding the record's name
// (collections held by name) or the row number being the record's position (collections held
// in order).  Record operations change the collection and the rows together.

#include <QList>
#include <QModelIndex>
#include <QStringList>

#include <initializer_list>

class QStandardItem;
class QStandardItemModel;
class QTableView;
class QWidget;

namespace voduzavavedur {
class ModelData;
}

class GuiItem {
public:
    GuiItem(voduzavavedur::ModelData* model, bool fieldUnits);
    GuiItem(const GuiItem&) = delete;
    GuiItem& operator=(const GuiItem&) = delete;

    // Binds the table view (view must be a QTableView): a QStandardItemModel with the header
    // list as its columns, owned by the view, alternating row colours and a selection model.
    // An item appends its headers first, calls this, then sets its column widths.
    virtual void setView(QWidget* view);
    // Appends one row per record of the collection, in the collection's order.
    virtual void populate() = 0;
    // Opens the record dialog on a new record; an accepted record joins the table and model.
    virtual void add() = 0;
    // Opens the record of the index's row in its dialog; an accepted record is written back.
    virtual void editRow(const QModelIndex& index) = 0;
    virtual void deleteSelectedRows() = 0;
    virtual void cloneSelectedRows() = 0;
    // Removes every row; the headers stay.
    virtual void clearRows();
    // clearRows then populate.
    virtual void refresh();
    // Keeps the flag for rows, dialogs and values made from now on; headers keep their texts.
    virtual void setFieldUnits(bool fieldUnits);

    // The rows of the selection's ranges that span whole rows, in range order (neither sorted
    // nor unique); empty when the view has no selection model.
    QList<int> selectedRows() const;

    bool fieldUnits() const { return fieldUnits_; }
    QTableView* view() const { return view_; }
    // The view's item model; null before setView.
    QStandardItemModel* tableModel() const;
    const QStringList& headers() const { return headers_; }

    // The name of a copy whose name is taken: "%1-%2-clone" with the time of day.
    static QString cloneName(const QString& name);
    // A read-only cell with the given text.
    static QStandardItem* cell(const QString& text);
    // The text of column 0 of the index's row.
    QString nameAt(int row) const;
    // Sets the section widths in column order; a section whose header text needs more room
    // than its width gets that room, so no header is cut off.
    void setColumnWidths(std::initializer_list<int> widths);
    // Widens every column whose cells need more room than it has, so that no number is cut
    // off; columns are never narrowed.
    void fitColumnsToCells();
    // The width the view needs to show every column without scrolling.
    int fullWidth() const;

protected:
    ~GuiItem();

    voduzavavedur::ModelData* model_;
    QStringList headers_;
    QTableView* view_ = nullptr;  // borrowed
    bool fieldUnits_;
};
