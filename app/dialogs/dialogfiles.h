#pragma once
// Small pieces several dialogs share: picking a file to read from the remembered folder, and
// showing the extent of the points read from a file.

#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

// Asks for an existing file, starting in the folder remembered under "ZvGui/path"; a chosen file
// goes into edit and its folder is remembered.  Nothing changes when the user cancels.
void browseOpenFile(QWidget* parent, QLineEdit* edit, const QString& filter);

// The labels that show the box around the points read from a file (borrowed).
struct ExtentLabels {
    QLabel* from[3];
    QLabel* to[3];
    QLabel* length[3];
};

// Shows the box low..high per axis, three decimals each; returns the text of its geometric
// center for the caller's own field.
[[nodiscard]] QString showExtent(const ExtentLabels& labels, const double (&low)[3], const double (&high)[3]);
