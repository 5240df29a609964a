/*
 * Shows the program's message boxes and file dialogs through one replaceable service object. The
 * short functions information, warning and critical look the service up on each call and forward
 * to its message method, so a service put in by install takes effect from the next call. The four
 * file and directory methods differ only in the mode and options they hand to one shared routine,
 * which builds, sizes and runs Qt's dialog. When saving, that routine also takes the default
 * extension from the name filter in use.
 */
#include "dialogservice.h"

#include <QDialog>

#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>

namespace didodave {

namespace {
// Borrowed, never deleted here: an installed service must outlive its time in this pointer. Null
// means the default service.
DialogService* installed = nullptr;
} // namespace

DialogService::~DialogService() = default;

QMessageBox::StandardButton DialogService::message(QMessageBox::Icon icon, QWidget* parent, const QString& title,
                                                   const QString& text, QMessageBox::StandardButtons buttons,
                                                   QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, title, text, buttons, parent);
    // With NoButton the choice of default is left to QMessageBox.
    if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

int DialogService::choose(QMessageBox::Icon icon, QWidget* parent, const QString& title, const QString& text,
                          const QList<QPair<QString, QMessageBox::ButtonRole>>& buttons, int defaultIndex) {
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    QList<QAbstractButton*> made;
    for (const auto& [label, role] : buttons) made.append(box.addButton(label, role));
    // An index outside the list, such as -1, names no default button.
    if (defaultIndex >= 0 && defaultIndex < made.size())
        box.setDefaultButton(static_cast<QPushButton*>(made[defaultIndex]));
    box.exec();
    // The position in the caller's list is the answer: with three buttons, pressing the second
    // gives 1. A clicked button that is null is not in the list, which gives -1.
    return static_cast<int>(made.indexOf(box.clickedButton()));
}

namespace {

// Qt's own file dialog (never the desktop's), run at a size that shows the files' names, sizes,
// types and dates whole: its own default is too narrow for its columns.  The chosen files,
// empty when the user cancelled.
QStringList runFileDialog(QWidget* parent, const QString& caption, const QString& directory, const QString& filter,
                          QFileDialog::FileMode mode, QFileDialog::AcceptMode accept,
                          QFileDialog::Options options = {}) {
    QFileDialog dialog(parent, caption, directory, filter);
    // Set before the other properties, as Qt asks for this option; the column setup below also
    // relies on the widgets of Qt's own dialog.
    dialog.setOptions(options | QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(mode);
    dialog.setAcceptMode(accept);
    dialog.setViewMode(QFileDialog::Detail);
    // A name typed without an extension gets the one of the filter chosen, before the dialog
    // asks whether to replace an existing file of that name.
    if (accept == QFileDialog::AcceptSave) {
        const auto followFilter = [&dialog](const QString& nameFilter) {
            // A filter without a plain extension gives an empty suffix here, so the typed name
            // then stays as it is.
            dialog.setDefaultSuffix(filterExtension(nameFilter));
        };
        // Called once by hand, because the signal reports only later choices and not the filter
        // the dialog opens with.
        followFilter(dialog.selectedNameFilter());
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, followFilter);
    }
    const QFontMetrics metrics(dialog.font());
    QSize wanted(metrics.averageCharWidth() * 150, metrics.lineSpacing() * 36);
    const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) wanted = wanted.boundedTo(screen->availableGeometry().size() * 9 / 10);
    // The minimum is applied last, so it wins over the screen limit.
    dialog.resize(wanted.expandedTo(dialog.minimumSizeHint()));
    // Size, type and date take the width their texts need; the name takes the rest.
    if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = details->header();
        // Otherwise the last column would take spare width as well as the name.
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

} // namespace

QString DialogService::openFileName(QWidget* parent, const QString& caption, const QString& directory,
                                    const QString& filter) {
    // A cancelled dialog gives an empty list, for which value(0) returns an empty string instead
    // of failing as an index would.
    return runFileDialog(parent, caption, directory, filter, QFileDialog::ExistingFile, QFileDialog::AcceptOpen)
        .value(0);
}

QStringList DialogService::openFileNames(QWidget* parent, const QString& caption, const QString& directory,
                                         const QString& filter) {
    return runFileDialog(parent, caption, directory, filter, QFileDialog::ExistingFiles, QFileDialog::AcceptOpen);
}

QString DialogService::directoryName(QWidget* parent, const QString& caption, const QString& directory) {
    return runFileDialog(parent, caption, directory, QString(), QFileDialog::Directory, QFileDialog::AcceptOpen,
                         QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks)
        .value(0);
}

QString DialogService::saveFileName(QWidget* parent, const QString& caption, const QString& directory,
                                    const QString& filter) {
    return runFileDialog(parent, caption, directory, filter, QFileDialog::AnyFile, QFileDialog::AcceptSave).value(0);
}

void DialogService::about(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::about(parent, title, text);
}

int DialogService::runDialog(QDialog* dialog) { return dialog->exec(); }

DialogService& DialogService::instance() {
    static DialogService standard;
    return installed != nullptr ? *installed : standard;
}

DialogService* DialogService::install(DialogService* service) {
    // Handing the returned pointer back to install restores the earlier state, also when it is
    // null.
    DialogService* before = installed;
    installed = service;
    return before;
}

QMessageBox::StandardButton information(QWidget* parent, const QString& title, const QString& text,
                                        QMessageBox::StandardButtons buttons) {
    return DialogService::instance().message(QMessageBox::Information, parent, title, text, buttons,
                                             QMessageBox::NoButton);
}

QMessageBox::StandardButton warning(QWidget* parent, const QString& title, const QString& text,
                                    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton) {
    return DialogService::instance().message(QMessageBox::Warning, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton critical(QWidget* parent, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons) {
    return DialogService::instance().message(QMessageBox::Critical, parent, title, text, buttons,
                                             QMessageBox::NoButton);
}

QString filterExtension(const QString& nameFilter) {
    // The last parentheses count, so "Data (old) (*.csv)" yields "*.csv". Without a pair, the
    // whole text is read as patterns.
    const qsizetype open = nameFilter.lastIndexOf(QLatin1Char('('));
    const qsizetype close = nameFilter.lastIndexOf(QLatin1Char(')'));
    const QString patterns = open >= 0 && close > open ? nameFilter.mid(open + 1, close - open - 1) : nameFilter;
    for (const QString& pattern : patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!pattern.startsWith(QLatin1String("*."))) continue;
        // Everything after the first dot is kept: "*.tar.gz" gives "tar.gz".
        const QString extension = pattern.mid(2);
        // An extension with a wildcard cannot be added to a name: "*.*" leaves "*", and the search
        // goes on to the next pattern.
        if (!extension.isEmpty() && !extension.contains(QLatin1Char('*')) && !extension.contains(QLatin1Char('?')) &&
            !extension.contains(QLatin1Char('[')))
            return extension;
    }
    return {};
}

} // namespace didodave
