#pragma once
// The notice that an editor has changed the dataset: record dialogs call markChanged() when
// they save, and the model manager, which keeps the dataset's modified flag, listens to
// changed().  One instance for the program.

#include <QObject>

class DatasetChanges : public QObject {
    Q_OBJECT
public:
    static DatasetChanges& instance();
    static void markChanged() { emit instance().changed(); }

signals:
    void changed();
};
