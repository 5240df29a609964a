/*
 * Remembers the folder of the last opened file in the settings, and writes a box into labels the
 * caller owns. The two functions are independent and keep no state of their own.
 */
#include "dialogs/dialogfiles.h"

#include "gravik005_64/dialogservice.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>

void browseOpenFile(QWidget* parent, QLineEdit* edit, const QString& filter) {
    QSettings settings;
    settings.beginGroup(QStringLiteral("ZvGui"));
    const QString chosen = didodave::DialogService::instance().openFileName(
        parent, QStringLiteral("Open File"), settings.value(QStringLiteral("path")).toString(), filter);
    if (chosen.isEmpty()) return;
    settings.setValue(QStringLiteral("path"), QFileInfo(chosen).absolutePath());
    edit->setText(chosen);
}

QString showExtent(const ExtentLabels& labels, const double (&low)[3], const double (&high)[3]) {
    const auto fixed = [](double v) { return QString::number(v, 'f', 3); };
    for (int axis = 0; axis < 3; ++axis) {
        labels.from[axis]->setText(fixed(low[axis]));
        labels.to[axis]->setText(fixed(high[axis]));
        labels.length[axis]->setText(fixed(high[axis] - low[axis]));
    }
    return QStringLiteral("Geometric center = %1, %2, %3")
        .arg(fixed((low[0] + high[0]) * 0.5), fixed((low[1] + high[1]) * 0.5), fixed((low[2] + high[2]) * 0.5));
}
