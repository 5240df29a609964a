#include "application.h"

namespace didodave {

namespace {
QString& dialogTitle() {
    static QString title;
    return title;
}
} // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

Application::~Application() = default;

QString Application::getDialogTitle() {
    if (!dialogTitle().isEmpty()) return dialogTitle();
    return QCoreApplication::applicationName();
}

void Application::setDialogTitle(const QString& title) { dialogTitle() = title; }

} // namespace didodave
