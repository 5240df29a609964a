/*
 * Keeps an ordered list of file paths with a state each, shows it in a list view made on demand,
 * and writes it to and reads it from a data stream. The open, close, modify and save slots all go
 * through setState, which finds the row by its path and notifies the view; removing and renaming
 * edit the rows themselves. Actions in the view only emit requests, so a row changes when a slot
 * is called in answer, not on the click.
 */
#include "filelistmodel.h"

#include "plendor005_64/saveblock.h"
#include "plendor005_64/streamcheck.h"

#include <QDir>
#include <QFileInfo>
#include <QListView>
#include <QMenu>

namespace didodave {

namespace {

// The first block version that holds the rows; the first one held only a count of open files.
constexpr qint32 kBlockVersion = 2;

int closedState(const QString& path) { return QFileInfo::exists(path) ? FileListModel::Closed : FileListModel::Broken; }


} // namespace

FileListModel::FileListModel(const QString& name, QObject* parent) : QAbstractListModel(parent), name_(name) {}

FileListModel::~FileListModel() {
    // The view belongs to its parent and may outlive the list, so it is detached here, unless it
    // shows another model by now.
    if (view_ != nullptr && view_->model() == this) view_->setModel(nullptr);
}

void FileListModel::setIcon(int state, const QIcon& icon) {
    icons_.insert(state, icon);
    // Any row may be in that state, so all are refreshed; without rows there is no valid index to
    // signal.
    if (!rows_.isEmpty()) emit dataChanged(index(0), index(int(rows_.size()) - 1), {Qt::DecorationRole});
}

QListView* FileListModel::getView(QWidget* parent) {
    // The QPointer turns null when the view is deleted, so a later call builds a new one; while
    // the view lives, parent is ignored.
    if (view_ != nullptr) return view_;
    auto* view = new QListView(parent);
    view->setObjectName(QStringLiteral("FileListView"));
    view->setModel(this);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QListView::doubleClicked, this, [this](const QModelIndex& i) { emit openRequested(getPath(i.row())); });
    connect(view, &QListView::customContextMenuRequested, this, &FileListModel::showContextMenu);
    view_ = view;
    return view;
}

void FileListModel::showContextMenu(const QPoint& position) {
    if (view_ == nullptr) return;
    const int row = view_->indexAt(position).row();
    if (row < 0) return;
    const QString path = getPath(row);
    const bool open = getState(row) == Saved || getState(row) == Unsaved;
    QMenu menu(view_);
    QAction* openAction = menu.addAction(open ? QStringLiteral("Show") : QStringLiteral("Open"));
    QAction* closeAction = menu.addAction(QStringLiteral("Close"));
    closeAction->setEnabled(open);
    // The path is captured rather than the row, which could shift while the menu is open. Show and
    // Open send the same request.
    connect(openAction, &QAction::triggered, this, [this, path] { emit openRequested(path); });
    connect(closeAction, &QAction::triggered, this, [this, path] { emit closeRequested(path); });
    menu.exec(view_->viewport()->mapToGlobal(position));
}

int FileListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_.size())) return {};
    const Row& row = rows_[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return QFileInfo(row.path).fileName();
    case Qt::ToolTipRole:
        return row.path;
    case Qt::DecorationRole:
        return icons_.value(row.state);
    default:
        return {};
    }
}

QString FileListModel::getPath(int row) const { return row >= 0 && row < int(rows_.size()) ? rows_[row].path : QString(); }

int FileListModel::getState(int row) const { return row >= 0 && row < int(rows_.size()) ? rows_[row].state : 0; }

// Compares the strings exactly: a/x and a/./x count as two files, so callers need to spell a path
// the same way each time.
int FileListModel::find(const QString& path) const {
    for (int i = 0; i < int(rows_.size()); ++i)
        if (rows_[i].path == path) return i;
    return -1;
}

void FileListModel::removeFile(const QString& path) {
    const int row = find(path);
    if (row < 0) return;
    beginRemoveRows(QModelIndex(), row, row);
    rows_.removeAt(row);
    endRemoveRows();
}

QStringList FileListModel::getOpenFiles() const {
    QStringList open;
    for (const Row& row : rows_)
        if (row.state == Saved || row.state == Unsaved) open << row.path;
    return open;
}

void FileListModel::clear() {
    if (rows_.isEmpty()) return;
    beginResetModel();
    rows_.clear();
    endResetModel();
}

void FileListModel::save(QDataStream& stream) const {
    SaveBlock block(stream, QString(name_).remove(QLatin1Char(' ')), kBlockVersion);
    stream << qint32(rows_.size());
    for (const Row& row : rows_) stream << row.path << qint32(row.state);
}

QString FileListModel::pathUnder(const QDir& base, const QString& path) {
    const QString relative = base.relativeFilePath(path);
    // On Windows a path on another drive comes back absolute. With base /p/run, /p/run/a/x becomes
    // a/x, while /p/b/x would be ../b/x and stays whole.
    return relative.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(relative) ? path : relative;
}

void FileListModel::save(QDataStream& stream, const QDir& base) const {
    save(stream, base, [](const QString&) { return true; });
}

void FileListModel::save(QDataStream& stream, const QDir& base, const std::function<bool(const QString&)>& keep) const {
    SaveBlock block(stream, QString(name_).remove(QLatin1Char(' ')), kBlockVersion);
    QVector<Row> kept;
    // Filtered first, because the count goes ahead of the rows and has to match them.
    for (const Row& row : rows_)
        if (keep(row.path)) kept.append(row);
    stream << qint32(kept.size());
    for (const Row& row : kept) stream << pathUnder(base, row.path) << qint32(row.state);
}

void FileListModel::restore(QDataStream& stream, const QDir& base) {
    restore(stream);
    for (Row& row : rows_) {
        // absoluteFilePath leaves absolute paths alone; with base /p/run, a/x becomes /p/run/a/x.
        // The state is worked out anew, since the plain restore tested a relative path against the
        // current directory.
        row.path = QDir::cleanPath(base.absoluteFilePath(row.path));
        row.state = closedState(row.path);
    }
    if (!rows_.isEmpty()) emit dataChanged(index(0, 0), index(static_cast<int>(rows_.size()) - 1, 0));
}

void FileListModel::restore(QDataStream& stream) {
    const QString what = name_;
    RestoreBlock block(stream, QString(name_).remove(QLatin1Char(' ')), kBlockVersion);
    QVector<Row> rows;
    // An older block holds no rows, so restoring it empties the list.
    if (block.version() >= 2) {
        // A row takes at least its path's byte count and its state.
        const qint32 n = readCheckedCount(stream, 8, what);
        for (qint32 i = 0; i < n; ++i) {
            Row row;
            row.path = readCheckedString(stream, what);
            qint32 state = 0;
            stream >> state;
            checkStream(stream, what);
            // Skipped only after its state has been read, which keeps the stream at the start of
            // the next row. The stored state is dropped; the disk decides.
            if (row.path.isEmpty()) continue;
            row.state = closedState(row.path);
            rows.append(row);
        }
    }
    beginResetModel();
    rows_ = rows;
    endResetModel();
}

void FileListModel::setState(const QString& path, int state, bool append) {
    if (path.isEmpty()) return;
    const int row = find(path);
    if (row < 0) {
        if (!append) return;
        beginInsertRows(QModelIndex(), int(rows_.size()), int(rows_.size()));
        rows_.append(Row{path, state});
        endInsertRows();
        return;
    }
    // An unchanged state sends no signal; a changed one affects just the icon, hence the single
    // role below.
    if (rows_[row].state == state) return;
    rows_[row].state = state;
    emit dataChanged(index(row), index(row), {Qt::DecorationRole});
}

void FileListModel::openFile(const QString& path) { setState(path, Saved, true); }

// Unlike opening and saving, closing never adds a row.
void FileListModel::closeFile(const QString& path) { setState(path, closedState(path), false); }

void FileListModel::fileHasBeenModified(const QString& path) { setState(path, Unsaved, false); }

void FileListModel::fileHasBeenSaved(const QString& path) { setState(path, Saved, true); }

void FileListModel::fileHasBeenRenamed(const QString& oldPath, const QString& newPath) {
    const int row = find(oldPath);
    if (row < 0 || oldPath == newPath) return;
    const int other = find(newPath);
    if (other >= 0) {
        beginRemoveRows(QModelIndex(), other, other);
        rows_.removeAt(other);
        endRemoveRows();
    }
    // Looked up again because the removal may have moved the row: with the old path at 5 and the
    // new one at 2, the old is now at 4. Its state is kept.
    const int at = find(oldPath);
    rows_[at].path = newPath;
    emit dataChanged(index(at), index(at));
}

} // namespace didodave
