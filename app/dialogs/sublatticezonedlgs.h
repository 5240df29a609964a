#pragma once
// Two small test tools on the sub-lattice of the running model (the finer lattice that refines
// chosen zones of a regular zone grid).  ActivateZoneDlg switches the zones inside a box on or
// off; TestSublatticeConnectivityDlg runs the duplicate-spring tests on two zones and on the
// connection between them and shows their reports.  Both are run modally by the model manager
// and keep nothing of the model; the values entered are kept for the rest of the program run.

#include <QDialog>

class QDialogButtonBox;
class QPlainTextEdit;

class ActivateZoneDlg : public QDialog {
    Q_OBJECT
public:
    // fieldUnits: the corners are entered in feet and converted to metres.
    explicit ActivateZoneDlg(bool fieldUnits);

public slots:
    void accept() override;
    void setX0(double v);
    void setY0(double v);
    void setZ0(double v);
    void setX1(double v);
    void setY1(double v);
    void setZ1(double v);
    void setActive(bool on);

private:
    QDialogButtonBox* buttons_;
    bool active_ = true;
    bool fieldUnits_;
};

class TestSublatticeConnectivityDlg : public QDialog {
    Q_OBJECT
public:
    TestSublatticeConnectivityDlg();

public slots:
    // Runs the tests and shows the whole report; the dialog stays open.
    void test();
    void setIndex1(int index);
    void setIndex2(int index);

private:
    QPlainTextEdit* report_;
};
