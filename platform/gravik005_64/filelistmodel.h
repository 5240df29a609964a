#pragma once
// The list of the files of one kind that a module keeps with the project, shown as a tab of
// the project page: each file by its path with its state (saved, closed, unsaved, broken) and
// the icon of that state.  The module tells the list when its files open, change, are saved,
// renamed or closed; the list's view asks the module to open a file (double click, or Open in
// its context menu) or to close one (Close).  A closed file stays listed, so the project keeps
// the files it once had; one that is no longer on disk is broken.

#include <QAbstractListModel>
#include <QDataStream>
#include <QIcon>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class QDir;
class QListView;
class QWidget;

namespace didodave {

class FileListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum State { Saved = 1, Closed = 2, Unsaved = 3, Broken = 4 };

    explicit FileListModel(const QString& name, QObject* parent = nullptr);
    ~FileListModel() override;

    const QString& name() const { return name_; }
    // The icon rows of that state show.
    void setIcon(int state, const QIcon& icon);

    // The view of the list, made on the first call with that parent (it belongs to its parent;
    // later calls answer the same view while it lives).
    QListView* getView(QWidget* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // The file's name as the text, its path as the tool tip, its state's icon.
    QVariant data(const QModelIndex& index, int role) const override;

    // The row's path and state (empty and 0 outside the rows); the row of a path, or -1.
    QString getPath(int row) const;
    int getState(int row) const;
    int find(const QString& path) const;
    // The paths of the open files (saved or unsaved), in the list's order.
    QStringList getOpenFiles() const;

    void clear();
    // A block "FileList" with the paths and states.  restore reads everything first (a damaged
    // block throws kavoro::Exception and leaves the list unchanged); the files it lists are
    // closed, or broken when they are no longer on disk, until the module opens them again.
    void save(QDataStream& stream) const;
    void restore(QDataStream& stream);
    // The same with the paths of files in and below base written relative to it and read
    // relative to it, so that the list follows its folder when the folder moves.
    void save(QDataStream& stream, const QDir& base) const;
    // The same with only the rows whose path keep accepts.
    void save(QDataStream& stream, const QDir& base, const std::function<bool(const QString&)>& keep) const;
    void restore(QDataStream& stream, const QDir& base);
    // A path in or below base relative to it; any other path as it is.
    static QString pathUnder(const QDir& base, const QString& path);

public slots:
    // A file was opened or written for the first time: listed (appended when new) as saved.
    void openFile(const QString& path);
    // Closed, or broken when it is not on disk; nothing for a path not listed.
    void closeFile(const QString& path);
    // No longer listed; nothing for a path not listed.
    void removeFile(const QString& path);
    void fileHasBeenModified(const QString& path);
    // The row of the old path takes the new one; a row already listing the new path goes.
    void fileHasBeenRenamed(const QString& oldPath, const QString& newPath);
    // Saved (appended when new).
    void fileHasBeenSaved(const QString& path);

signals:
    void openRequested(const QString& path);
    void closeRequested(const QString& path);

private:
    struct Row {
        QString path;
        int state = Closed;
    };
    // Sets the state of the path's row, appending the row when asked and missing.
    void setState(const QString& path, int state, bool append);
    void showContextMenu(const QPoint& position);

    QString name_;
    QVector<Row> rows_;
    QMap<int, QIcon> icons_;
    QPointer<QListView> view_;
};

} // namespace didodave
