#pragma once
// The product facade: it creates the model manager, attaches it to the kernel, and when the
// program ends offers to save a dataset that was modified since it was last opened or saved.

#include <QObject>

class ModelManager;
class ZvMainWindow;

class Zv : public QObject {
    Q_OBJECT
public:
    // Creates the model manager (connected to mainWindow's actions when it is not null) and
    // attaches it to the kernel, which loads a new dataset.
    explicit Zv(ZvMainWindow* mainWindow);
    // Asks about unsaved data unless the user has answered the question already (a failed
    // save is reported by the save and not asked again), then deletes the model manager.
    ~Zv() override;

    ModelManager* modelManager() const { return modelManager_; }

    // When the dataset is modified: "Closing Fraxo", Yes saves it (asking for a name when it
    // has none), No leaves it.
    void askToSaveChanges();
    // The user has answered for the dataset already (the window's question on closing): the
    // facade's destruction asks nothing.
    void setAnswered() { answered_ = true; }

private:
    ModelManager* modelManager_;  // owned
    bool answered_ = false;
};
