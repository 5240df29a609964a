/*
 * Ties a module to its window, its QObject parent; setting a module unmodified leaves the window's
 * own state as it is.
 */
#include "guimodule.h"

#include "mainwindow.h"

namespace didodave {

GuiModule::GuiModule(const QString& name, MainWindow* window) : QObject(window), name_(name), window_(window) {}

GuiModule::~GuiModule() {
    if (window_ != nullptr) window_->unregisterModule(this);
}

void GuiModule::setModified(bool modified) {
    modified_ = modified;
    if (window_ != nullptr && modified) window_->setModified(true);
}

} // namespace didodave
