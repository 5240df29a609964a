#pragma once
// Asks for the folder that the application's data folders are copied into, so that the user
// can change them there.

#include <QDialog>
#include <QString>

class QLineEdit;

namespace didodave {

class CopyAppDataDialog : public QDialog {
    Q_OBJECT
public:
    explicit CopyAppDataDialog(QWidget* mainWindow);

    // The chosen folder; empty after Cancel.
    QString path;

public slots:
    void browse();
    void update(const QString& text) { path = text; }
    void reject() override;

private:
    QLineEdit* edit_ = nullptr;
};

} // namespace didodave
