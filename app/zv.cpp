#include "zv.h"

#include "modelmanager.h"
#include "zvmainwindow.h"

#include "gravik005_64/dialogservice.h"

Zv::Zv(ZvMainWindow* mainWindow) : QObject(nullptr), modelManager_(new ModelManager(this, mainWindow)) {
    // The window's actions and views are wired before the template dataset is loaded, so that
    // they see its first announcements.
    if (mainWindow != nullptr) mainWindow->connectModelManager(modelManager_);
    modelManager_->attachKernel();
}

Zv::~Zv() {
    if (!answered_) askToSaveChanges();
    delete modelManager_;
}

void Zv::askToSaveChanges() {
    if (!modelManager_->isChanged()) return;
    const QMessageBox::StandardButton answer = didodave::DialogService::instance().message(
        QMessageBox::Question, nullptr, QStringLiteral("Closing Fraxo"),
        QStringLiteral("There are unsaved data.\nDo you want to save the unsaved data?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    answered_ = true;
    if (answer == QMessageBox::Yes) modelManager_->saveDataset();
}
