#pragma once
// Information about an object the user picked in a plot view.  A pick names the object by an
// ID and a type number; the type manager answers for each type whether it has a position,
// whether it can be queried, where it is, and fills an information box for it: a dialog of
// labelled values.  Kinds of model object make themselves known to the type manager with a
// describer that fills a box for an ID of their type (the plot items register theirs).

#include "pickobject.h"

#include "ostrel005_64/vect.h"

#include <QDialog>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QFormLayout;
class QVBoxLayout;

namespace didodave {

class InformationBox : public QDialog {
    Q_OBJECT
public:
    explicit InformationBox(QWidget* parent = nullptr);
    ~InformationBox() override;

    virtual void setPickObject(const PickObject& pick) { pick_ = pick; }
    const PickObject& getPickObject() const { return pick_; }
    // Removes every entry.
    virtual void clear();
    void addEntry(const QString& label, const QString& value);
    void addVector(const QString& label, const kavoro::DVect& v);
    // The entries as label and value, in order.
    std::vector<std::pair<QString, QString>> entries() const;
    // The value of the first entry with that label, or a null string.
    QString value(const QString& label) const;

protected:
    QVBoxLayout* boxLayout() const { return layout_; }

private:
    PickObject pick_;
    QVBoxLayout* layout_;
    QFormLayout* form_;
};

// What the type manager answers for picked objects.  Constructing one makes it global_.
class TypeManagerBase : public QObject {
    Q_OBJECT
public:
    explicit TypeManagerBase(QObject* parent = nullptr);
    ~TypeManagerBase() override;

    static TypeManagerBase* global_;

    // Fills the (cleared) box with what the object of that ID is now; false when there is no
    // such object.
    using Describer = std::function<bool(InformationBox& box, quint64 id)>;
    // Makes a type known, with its describer (a later registration of the type replaces it).
    // Kept for the program's life, whichever type manager exists.
    static void registerType(uint type, Describer describer);
    static bool isRegistered(uint type);

    virtual bool supportsPosition(const uint& type) { return false; }
    // True for the registered types.
    virtual bool supportsQuery(const uint& type);
    virtual kavoro::DVect getPosition(const PickObject& pick) { return {}; }
    // Fills the box for the object and hands the object to it; false when the type is unknown
    // or the object is not there (the box is then left as it was).
    virtual bool fillInformationBox(InformationBox* box, const PickObject& pick);
    // Shows the object's information box: the box still open from an earlier query is filled
    // again for the new object and raised; otherwise a new box (createInformationBox) is filled
    // and shown without blocking, and destroyed when it closes.  Nothing for an object that
    // cannot be described.
    virtual void query(QWidget* parent, const PickObject& pick);
    virtual InformationBox* createInformationBox(QWidget* parent) { return new InformationBox(parent); }
    // The box query shows while it is open, or null.
    InformationBox* openInformationBox() const;

private:
    static QMap<uint, Describer>& describers();
    QPointer<InformationBox> open_;
};

} // namespace didodave
