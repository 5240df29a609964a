#pragma once
// What the host's contacts of the mechanical and thermal classes share: the contact between
// two pieces with its own model of the class's kind, the typed container of such contacts
// (its iterator an index, its contacts made with a model from the class's assignment table
// and archived in order), the copy of a table's model with its settings, and the search for
// the pairs of pieces close enough to make a contact.

#include "contact/cmat.h"
#include "contact/contact.h"
#include "contact/icontainercontact.h"
#include "contactmodel/contactmodellist.h"
#include "core/piece.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/iarchive.h"
#include "pelmar005_64/signal2.h"
#include "pelmar005_64/thing.h"

#include "tamblin005_64/contactmodel.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace morvanehost {

// A new model of the given model's class with its property values and inheritance flags.
cmodels3d::ContactModel* cloneWithSettings(const kavoro3d::IContactModel* model);

// A contact between pieces end1 and end2 (0-based indices into the piece store) with its own
// model; View is the interface of the class's kind of model (mechanical or thermal), and only
// such a model is kept.  Its normal is the x axis, from end 1 to end 2.
template <class View>
class HostPairContact : public kavoro3d::Contact {
public:
    HostPairContact(quint64 id, unsigned end1, unsigned end2) : Contact(id), end1_(end1), end2_(end2) { active(true); }

    kavoro::Axes3D getLocalAxes() const override { return {}; }
    kavoro3d::DVect3 getPosition() const override { return position_; }
    kavoro3d::DVect3 getNormal() const override { return {1.0, 0.0, 0.0}; }
    const kavoro::IThing* getDataOwner() const override { return this; }
    kavoro::IThing* getDataOwner() override { return this; }
    const kavoro3d::IContactModel* getModel() const override { return model_.get(); }
    kavoro3d::IContactModel* getModel() override { return model_.get(); }
    bool hasModel() const { return view_ != nullptr; }
    // The properties of the contact's model, by the model's names and 1-based indices.
    unsigned getPropertyIndex(const QString& name, Qt::CaseSensitivity cs) const override {
        return model_ ? model_->isProperty(name, cs) : 0;
    }
    QString getPropertyName(unsigned index) const override {
        return model_ ? model_->getProperties().split(QLatin1Char(','), Qt::SkipEmptyParts).value(qsizetype(index) - 1)
                      : QString();
    }

    unsigned end1() const { return end1_; }
    unsigned end2() const { return end2_; }
    // Files the contact with the model objects of its two pieces, which it then answers as its
    // ends; the contact unlinks itself when it goes.
    void link(kavoro3d::Piece* first, kavoro3d::Piece* second) {
        piece1_ = first;
        piece2_ = second;
        initialize(first, second, kavoro3d::DVect3(), true);
    }
    // The property of the end's piece (end 1 or 2), from which a model inherits its own;
    // invalid without that piece or property.
    QVariant pieceProperty(int end, const QString& name) const {
        const kavoro3d::Piece* piece = end == 1 ? piece1_ : piece2_;
        return piece ? piece->getProperty(name) : QVariant();
    }
    const kavoro3d::Piece* getEnd1() const override { return piece1_; }
    kavoro3d::Piece* getEnd1() override { return piece1_; }
    const kavoro3d::Piece* getEnd2() const override { return piece2_; }
    kavoro3d::Piece* getEnd2() override { return piece2_; }

protected:
    // Makes model the contact's (null: none).  A model not of the class's kind is deleted and
    // refused with an Exception of the given message (%1 the model's name).
    void adopt(cmodels3d::ContactModel* model, const QString& refusal) {
        model_.reset(model);
        view_ = dynamic_cast<View*>(model);
        if (model_ && !view_) {
            const QString name = model->getName();
            model_.reset();
            throw kavoro::Exception(refusal, name);
        }
    }
    // Makes model the contact's in place of its current one, which is handed first to
    // takeOver(newView, oldView) so that the new model takes over what it can of it; the old
    // model goes only after that.  A model not of the class's kind is deleted and refused with
    // an Exception of the given message (%1 the model's name), and the contact keeps its model;
    // so does it when takeOver throws.
    template <class TakeOver>
    void replace(cmodels3d::ContactModel* model, const QString& refusal, TakeOver&& takeOver) {
        std::unique_ptr<cmodels3d::ContactModel> next(model);
        View* view = dynamic_cast<View*>(model);
        if (!view) throw kavoro::Exception(refusal, model->getName());
        if (view_) takeOver(*view, *view_);
        model_ = std::move(next);
        view_ = view;
    }
    // A property of one of the contact's pieces changed (code the piece's notice, value the
    // property's name): the model updates what it inherits of it.  At the check notice, which
    // comes before the piece keeps the value, a copy of the model inherits instead, so that
    // what the model would refuse is raised while nothing has changed.  self is the contact's
    // interface through which the model reads the pieces.
    template <class Interface>
    void notifyModel(int code, const QVariant& value, const Interface* self) {
        if (!view_ || code == 0) return;
        if (code == kavoro3d::Piece::piecePropertyContactNotice()) {
            view_->updateInheritedProperty(value.toString(), self);
        } else if (code == kavoro3d::Piece::piecePropertyCheckNotice()) {
            const std::unique_ptr<cmodels3d::ContactModel> trial(cloneWithSettings(view_));
            if (auto* copy = dynamic_cast<View*>(trial.get())) copy->updateInheritedProperty(value.toString(), self);
        }
    }
    // The model's record through the class's model list: a restore adopts the new model the
    // list builds from the record, or none (the list warned).
    void archiveModel(kavoro::IArchive& archive, kavoro3d::ContactModelList& list, const QString& refusal) {
        cmodels3d::ContactModel* model = list.archiveModel(archive, archive.isSave() ? model_.get() : model_.release(), this);
        if (archive.isRestore()) {
            view_ = nullptr;
            adopt(model, refusal);
        }
    }

    unsigned end1_, end2_;
    kavoro3d::Piece* piece1_ = nullptr; // not owned
    kavoro3d::Piece* piece2_ = nullptr;
    std::unique_ptr<cmodels3d::ContactModel> model_;
    View* view_ = nullptr; // the view of model_
    kavoro3d::DVect3 position_;
};

inline cmodels3d::ContactModel* cloneWithSettings(const kavoro3d::IContactModel* model) {
    const cmodels3d::ContactModel* from = model->getContactModel();
    cmodels3d::ContactModel* copy = from->clone();
    const QStringList names = from->getProperties().split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (unsigned i = 1; i <= unsigned(names.size()); ++i) {
        copy->setProperty(i, from->getProperty(i));
        copy->setInheriting(i, from->isInheriting(i));
    }
    return copy;
}

// The typed container of host contacts of class C.  C is made from (id, end1, end2), answers
// end1(), end2(), hasModel() and typeName(), and archives itself with a model list.
template <class C>
class HostContactContainer : public kavoro::Thing, public kavoro::IContainer, public kavoro3d::IContainerContact {
public:
    // archiveName names the container's record.  The archive's remap pass visits every
    // contact, which ties its restored group slots and extra values to their objects.
    explicit HostContactContainer(const char* archiveName) : archiveName_(archiveName) {}

    // The contact between the two pieces, made with a model from the table; null when the
    // table gives none (the contact is not kept).  place, when given, sets the contact's
    // geometry first, so that the table's ranges and the slot's methods see where it is.
    C* make(unsigned end1, unsigned end2, kavoro3d::CMAT& cmat, const std::function<void(C&)>& place = {}) {
        auto contact = std::make_unique<C>(nextId_, end1, end2);
        if (place) place(*contact);
        cmat.getModel(contact.get());
        if (!contact->hasModel()) return nullptr;
        ++nextId_;
        contacts_.push_back(std::move(contact));
        if (indexed_) file(contacts_.back().get());
        return contacts_.back().get();
    }
    // The contact from end1 to end2 (in that order), or null.  It looks only at the contacts
    // of the lower-numbered piece, so a detection's look-up of each pair it finds costs the
    // few contacts of a piece rather than all contacts.
    C* find(unsigned end1, unsigned end2) const {
        if (!indexed_) {
            for (const auto& c : contacts_) file(c.get());
            indexed_ = true;
        }
        const unsigned lower = std::min(end1, end2);
        if (lower >= byLowerEnd_.size()) return nullptr;
        for (C* c : byLowerEnd_[lower])
            if (c->end1() == end1 && c->end2() == end2) return c;
        return nullptr;
    }
    std::size_t count() const { return contacts_.size(); }
    C* at(std::size_t i) const { return contacts_[i].get(); }
    void archiveContacts(kavoro::IArchive& archive, kavoro3d::ContactModelList& list) {
        archive.version(0, archiveName_);
        QDataStream& ds = archive.getDataStream();
        if (archive.isSave()) {
            kavoro::checkSave(archive);
            ds << quint64(contacts_.size()) << nextId_;
            for (auto& c : contacts_) c->archive(archive, list);
        } else if (archive.isRestore()) {
            kavoro::checkRestore(archive);
            quint64 n = 0;
            ds >> n >> nextId_;
            kavoro::checkCount(archive, n, 64);
            dropAll();
            for (quint64 i = 0; i < n; ++i) {
                auto contact = std::make_unique<C>(0, 0, 0);
                contact->archive(archive, list);
                kavoro::checkRestore(archive);
                // A contact whose model could not be restored is dropped; the archive warned.
                if (contact->hasModel()) contacts_.push_back(std::move(contact));
            }
            // Indexed at the first look-up, once the model has checked the contacts' pieces.
            byLowerEnd_.clear();
            indexed_ = false;
        } else if (archive.isRemap()) {
            for (auto& c : contacts_) c->archive(archive, list);
        }
    }

    const IThing* getIThing() const override { return this; }
    IThing* getIThing() override { return this; }
    QString getName() const override { return typeName(); }
    bool getValueBased() const override { return false; }
    quint64 getSize() const override { return contacts_.size(); }
    quint64 getNextID() const override { return nextId_; }
    IThing* remove(IThing*) override { return nullptr; }
    void erase(IThing*) override {}
    IThing* add(IThing*) override { return nullptr; }
    void clear() override {
        dropAll();
        byLowerEnd_.clear();
        indexed_ = true;
        nextId_ = 1;
    }
    void archive(kavoro::IArchive&) override {}
    const IThing* findWithID(quint64 id) const override {
        for (const auto& c : contacts_)
            if (c->getID() == id) return c.get();
        return nullptr;
    }
    IThing* findWithID(quint64 id) override { return const_cast<IThing*>(std::as_const(*this).findWithID(id)); }
    quint64 getInstance(quint64) const override { return 0; }
    const IThing* findWithName(const QString&, Qt::CaseSensitivity) const override { return nullptr; }
    IThing* findWithName(const QString&, Qt::CaseSensitivity) override { return nullptr; }
    ChangeSignal* getAddedSignal() const override { return nullptr; }
    ChangeSignal* getRemovedSignal() const override { return &removed_; }
    ChangeSignal* getDestroySignal() const override { return nullptr; }
    IOpaqueIterator* acquire() const override { return new Position(); }
    void release(IOpaqueIterator* it) const override { delete static_cast<Position*>(it); }
    bool atEnd(IOpaqueIterator* it) const override { return indexOf(it) >= contacts_.size(); }
    const IThing* get(IOpaqueIterator* it) const override {
        const std::size_t i = indexOf(it);
        return i < contacts_.size() ? contacts_[i].get() : nullptr;
    }
    IThing* get(IOpaqueIterator* it) override { return const_cast<IThing*>(std::as_const(*this).get(it)); }
    bool increment(IOpaqueIterator* it) const override { return ++indexOf(it) < contacts_.size(); }
    bool copy(IOpaqueIterator* from, IOpaqueIterator* to) const override {
        indexOf(to) = indexOf(from);
        return true;
    }

    kavoro::IContainer* getContainer() const override { return const_cast<HostContactContainer*>(this); }
    kavoro::IContainer* getContainer() override { return this; }
    QString getTypeName() const override { return typeName(); }
    static QString typeName() { return C::typeName(); }
    bool amInterestedIn(const QString&) const override { return true; }
    void setContactClassData(kavoro3d::ContactClassData*) override {}

private:
    struct Position : IOpaqueIterator {
        std::size_t index = 0;
    };
    // Every contact leaves, each announced before it goes.
    void dropAll() {
        for (const auto& c : contacts_) removed_.execute(c.get(), this);
        contacts_.clear();
    }
    static std::size_t& indexOf(IOpaqueIterator* it) { return static_cast<Position*>(it)->index; }
    void file(C* contact) const {
        const unsigned lower = std::min(contact->end1(), contact->end2());
        if (lower >= byLowerEnd_.size()) byLowerEnd_.resize(std::size_t(lower) + 1);
        byLowerEnd_[lower].push_back(contact);
    }

    const char* archiveName_;
    // Emitted before a contact leaves: the Skev interpreter forgets pointer values to it.
    mutable ChangeSignal removed_;
    std::vector<std::unique_ptr<C>> contacts_;
    // The contacts (not owned) by the lower of their pieces' numbers, each in order of making;
    // a restore leaves it to be made again.
    mutable std::vector<std::vector<C*>> byLowerEnd_;
    mutable bool indexed_ = true;
    quint64 nextId_ = 1;
};

} // namespace morvanehost
