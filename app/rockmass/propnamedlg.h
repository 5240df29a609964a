#pragma once
// A small dialog that asks for a proppant's name: one line edit under the label "Proppant
// Name", with OK and Cancel.  The name follows every edit; the caller reads it after exec().

#include <QDialog>
#include <QString>

class QLineEdit;

class PropNameDlg : public QDialog {
    Q_OBJECT
public:
    PropNameDlg(const QString& name, QWidget* parent);
    ~PropNameDlg() override;

    QString name() const { return name_; }
    QLineEdit* nameEdit() const { return edit_; }

public slots:
    void accept() override;
    void nameChanged(const QString& text);

private:
    QString name_;
    QLineEdit* edit_ = nullptr;
};
