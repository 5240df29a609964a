#pragma once
// The notice that an editor has changed the dataset: record dialogs call markChanged() when
// they save, and the model manager, which keeps the dataset's modified flag, listens to
// changed().  markStagesChanged() tells the main window that the stages of the model may have
// changed (a borehole was saved), so that the plots listing stages rebuild their lists.  One
// instance for the program.

#include <QObject>

class DatasetChanges : public QObject {
    Q_OBJECT
public:
    static DatasetChanges& instance();
    static void markChanged() { emit instance().changed(); }
    static void markStagesChanged() { emit instance().stagesChanged(); }

signals:
    void changed();
    void stagesChanged();
};
