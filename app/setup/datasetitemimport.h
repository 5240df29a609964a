#pragma once
// The import of the items of one collection from another dataset file: the user picks the
// file, which is read whole into a model description of its own; when it reads without
// error, take() copies the chosen collection into the program's model.  A file that cannot
// be opened or read is reported in a box and copies nothing.

#include <functional>

class QString;

class QWidget;

namespace voduzavavedur {
class ModelData;
}

// take(read) is called once with the description read from the file, in the unit system that
// fieldUnits names (the model's that takes the records), whatever the file's; false when
// nothing was read (cancelled dialog, unreadable file).
bool importFromDataset(QWidget* parent, bool fieldUnits,
                       const std::function<void(voduzavavedur::ModelData& read)>& take);
// The same, for a take that names the chosen file in its messages.
bool importFromDatasetFile(QWidget* parent, bool fieldUnits,
                           const std::function<void(voduzavavedur::ModelData& read, const QString& path)>& take);

// The copy of one map of the read description into the same map of the model: a name the
// model lacks is kept, a name it has already is stored as "%1-%2-clone"; added(record) is
// called for every stored record, in the read map's key order.
template <typename Map, typename NameOf, typename SetName, typename Added>
void copyNamedItems(const Map& read, Map& model, NameOf nameOf, SetName setName, Added added);

#include "guiitem.h"

#include <QCoreApplication>

template <typename Map, typename NameOf, typename SetName, typename Added>
void copyNamedItems(const Map& read, Map& model, NameOf nameOf, SetName setName, Added added) {
    for (const auto& [key, record] : read) {
        QCoreApplication::processEvents();
        auto copy = record;
        auto storedKey = key;
        if (model.count(key) != 0) {
            const QString renamed = GuiItem::cloneName(nameOf(key));
            setName(copy, renamed);
            storedKey = decltype(storedKey)(renamed.toStdString());
        }
        auto& stored = model[storedKey] = copy;
        added(stored);
    }
}
