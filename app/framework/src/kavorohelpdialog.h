#pragma once
// The "About Kavoro" box: the framework's picture over a single OK button.

#include <QDialog>

class QLabel;

namespace didodave {

class KavoroHelpDialog : public QDialog {
    Q_OBJECT
public:
    // The picture comes from the program's resources; without it the label stays empty.
    explicit KavoroHelpDialog(QWidget* parent = nullptr);
    QLabel* pictureLabel() const { return picture_; }

private:
    QLabel* picture_ = nullptr;
};

} // namespace didodave
