#pragma once
// The contact model assignment table of one contact class: numbered slots, each with a
// range, a model and its settings, looked up in index order for every new contact, and one
// default slot per contact type for the contacts no numbered slot holds.

#include "range/range.h"

#include "pelmar005_64/signal2.h"
#include "tamblin005_64/contactmodel.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QVector>

namespace kavoro {
class TextStream;
}

namespace kavoro3d {
class Contact;
class Parse;
} // namespace kavoro3d

namespace didodave {

class ContactModelList;
using kavoro3d::Contact;
using kavoro3d::Parse;
using kavoro3d::Range;

class CMAT : public QObject {
    Q_OBJECT
public:
    using PropertyList = QList<QPair<QString, QVariant>>;
    using MethodList = QList<QPair<QString, QList<QPair<QString, QVariant>>>>;
    using InheritanceList = QList<QPair<QString, bool>>;

    // One slot.  Deleting a record leaves its model alone: whoever discards a slot destroys
    // the model first.
    struct CMATEntry {
        kavoro::Signal2<Range*, Contact*> signal; // executed when the slot gives its model
        Range signalRange;                        // handed to the receivers of signal
        QString label;
        Range range;                              // the contacts the slot holds
        cmodels3d::ContactModel* model = nullptr; // owned by the slot
        double detectionDistance = 0.0;
        QMap<unsigned, QVector<QVariant>> methods; // method index -> argument values
    };

    explicit CMAT(QObject* parent = nullptr);
    ~CMAT() override;

    void cmlist(ContactModelList* list) { cmlist_ = list; }
    ContactModelList* cmlist() { return cmlist_; }
    const ContactModelList* cmlist() const { return cmlist_; }

    // Gives the contact the model of the first numbered slot whose range holds it, else of
    // the default slot of its type, runs the slot's signal and method settings, and answers
    // the slot's model; null when no slot applies.
    const cmodels3d::ContactModel* getModel(const Contact* contact);
    // Adds, inserts or replaces numbered slot index; throws Exception (the table unchanged).
    CMATEntry* addOrModifyEntry(unsigned index, Range* range, const QString& modelName,
                                const PropertyList& properties, const MethodList& methods,
                                const InheritanceList& inheritance, bool rangeGiven, bool insert, double distance);
    // The largest detection distance over all slots; announces a change with half of it.
    void updateMaxDetectionDistance();
    double maxDetectionDistance() const { return maxDetectionDistance_; }

    // The highest numbered index in use (not a count), 0 for none.
    unsigned getCMATSize() const;
    CMATEntry* getCMATEntry(unsigned index) const { return entries_.value(index, nullptr); }
    unsigned getNextIndex() const { return getCMATSize() + 1; }
    bool containsIndex(unsigned index) const { return entries_.contains(index); }

    // Removes numbered slot index (and recomputes the maximum); false when there is none.
    bool removeEntry(unsigned index);
    // Removes the numbered slot holding entry, without recomputing the maximum.
    bool removeCMATEntry(CMATEntry* entry);
    // Removes every numbered slot; clear recomputes the maximum, initialize does not.
    void clear();
    void initialize();
    // Saves or restores the whole table (the maximum, the numbered and the default slots with
    // their models); a restore discards the table's slots first.
    void archive(kavoro::IArchive& archive);

    // The default slot of the contact type (any case), or null.
    CMATEntry* defaultEntry(const QString& type) const { return defaults_.value(type.toLower(), nullptr); }

    // Sets the defaults: with a model name, a new model of that name (for the type, or every
    // type when it is empty) offered to the detection objects, which accept it for their
    // types; without one, the settings change the type's default (every default when the
    // type is empty too, where a failing item is a warning on parse and the rest go on).
    void modifyDefault(const QString& type, const QString& model, const PropertyList& properties,
                       const MethodList& methods, const InheritanceList& inheritance, double distance,
                       Parse* parse);
    // The default slots as a table: type, model, detection distance and the writable
    // properties of the model (with their inheritance flags where they have one).
    void listDefault(kavoro::TextStream& stream) const;
    // The numbered slots as a table: index, range with one element per row, model and its
    // writable properties.
    void listEntries(kavoro::TextStream& stream) const;
    // Emits the request for the type (every type with a default when it is empty), then
    // discards the entry, which the request owns.
    void requestDefaultModelModification(CMATEntry* entry, const QString& type);

signals:
    void maxDetectionDistanceChanged(const double& d);
    void modifyDefaultModelRequested(const QString& s, CMAT::CMATEntry* e);

public slots:
    void setMaxDetectionDistance(const double& d);
    // A new contact type: its default slot gets a new model of that name from the list.
    void addDefaultContactType(const QString& s, const QString& cmname);
    void removeDefaultContactType(const QString& s);
    // Replaces the type's default by a copy of the record's model, distance and methods.
    void modifyDefaultModel(const QString& s, CMAT::CMATEntry* e);

private:
    static void archiveMethods(kavoro::IArchive& archive, QMap<unsigned, QVector<QVariant>>& methods);
    static void discard(CMATEntry* entry);
    void discardNumbered();
    void insertEntry(unsigned index, CMATEntry* entry, bool insert);

    QMap<unsigned, CMATEntry*> entries_;
    QMap<QString, CMATEntry*> defaults_; // keyed by the lower-case type name
    ContactModelList* cmlist_ = nullptr;
    double maxDetectionDistance_ = 0.0;
};

} // namespace didodave

namespace kavoro3d {
using didodave::CMAT;
}
