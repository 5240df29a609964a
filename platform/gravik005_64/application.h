#pragma once
// Base of the desktop program's application object: the QApplication of the process, with the
// widget that message boxes centre on and the title every framework dialog carries.

#include <QApplication>
#include <QPointer>
#include <QString>

namespace didodave {

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    ~Application() override;

    // The widget dialogs are centred on (the main window once it registered itself).
    virtual void setCenterWidget(QWidget* widget) { center_ = widget; }
    virtual QWidget* getCenterWidget() const { return center_; }

    // The title of framework dialogs and message boxes: the application's display name unless
    // one was set.
    static QString getDialogTitle();
    static void setDialogTitle(const QString& title);

private:
    QPointer<QWidget> center_;
};

} // namespace didodave
