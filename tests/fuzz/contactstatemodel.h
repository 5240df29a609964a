#pragma once
// The contact part of a module state, as the contact fuzz target restores it and its seed
// writer saves it: the contact class registry with the classes "mechanical" and "thermal"
// (each with the built-in models and an assignment table), an extension array, and a piece
// with properties.  The registry and the piece are restored in place; the extension array,
// whose restore adds to the positions it has, is restored into a new one, as its owner
// restores it.

#include "contact/cmat.h"
#include "contact/contactdata.h"
#include "contact/contactmodule.h"
#include "contactmodel/contactmodellinear.h"
#include "contactmodel/contactmodellist.h"
#include "contactmodel/contactmodelnull.h"
#include "core/extensionregistry.h"
#include "core/piece.h"
#include "pelmar005_64/iarchive.h"
#include "pelmar005_64/statearchive.h"

#include "modulestatefuzz.h"

#include <QBuffer>

#include <memory>

namespace contactfuzz {

// An extension that keeps one number.
class Counter : public kavoro3d::IExtension {
public:
    void destroy() override { delete this; }
    void archive(kavoro::IArchive& a) override {
        a.version(0, "Counter");
        a & value;
    }
    QString getName() const override { return QStringLiteral("counter"); }
    kavoro3d::IExtension* create() const override { return new Counter; }
    qint32 value = 0;
};

class Stone : public kavoro::ThingID, public kavoro3d::Piece {
public:
    const kavoro::IThing* getIThing() const override { return this; }
    kavoro::IThing* getIThing() override { return this; }
    const kavoro3d::IBody* getIBody() const override { return nullptr; }
    kavoro3d::IBody* getIBody() override { return nullptr; }
    Piece* clone() const override { return new Stone; }
};

struct Model {
    Model() {
        for (const char* name : {"mechanical", "thermal"}) {
            const int index = kavoro3d::ContactData::instance()->findOrRegisterClass(QString::fromLatin1(name));
            kavoro3d::ContactModelList* list = kavoro3d::ContactData::instance()->cmlist(index);
            list->add(new kavoro3d::ContactModelLinear(), false);
            list->add(new kavoro3d::ContactModelMechanicalNull(), false);
        }
        registry.registerExtension(new Counter, QStringLiteral("Stone"), QStringLiteral("counter"));
    }
    // Fills the state that the seeds start from; variant picks its size.
    void fill(int variant) {
        kavoro3d::CMAT* cmat = kavoro3d::ContactData::instance()->cmat(0);
        cmat->addDefaultContactType(QStringLiteral("ball-ball"), QStringLiteral("Linear"));
        kavoro3d::Range range;
        for (int k = 0; k < variant; ++k) {
            kavoro3d::CMAT::CMATEntry* e = cmat->addOrModifyEntry(
                unsigned(k + 1), &range, QStringLiteral("Linear"),
                {{QStringLiteral("kn"), 1.0e6 * (k + 1)}, {QStringLiteral("dp_betan"), 0.2}},
                {{QStringLiteral("deformability"), {{QStringLiteral("ec"), 1.0e9}, {QStringLiteral("kratio"), 2.0}}}},
                {{QStringLiteral("kn"), false}}, true, false, 0.5 * k);
            e->model->activateEnergy();
            e->model->setEnergy(2, -0.25 * k);
        }
        auto* counter = new Counter;
        counter->value = 7 + variant;
        extensions->set(unsigned(variant), counter, "counter");
        stone.setProperty(QStringLiteral("kn"), 1.0e6);
        stone.setProperty(QStringLiteral("name"), QStringLiteral("s%1").arg(variant));
    }
    void archive(kavoro::IArchive& a) {
        kavoro3d::ContactData::instance()->archive(a);
        extensions->archive(a);
        stone.Piece::archive(a);
    }
    QByteArray save() {
        return modulestatefuzz::savedBy([this](kavoro::IArchive& a) { archive(a); });
    }
    void restore(const QByteArray& bytes) {
        extensions = std::make_unique<kavoro3d::ExtensionArray>();
        modulestatefuzz::restoreBy(bytes, [this](kavoro::IArchive& a) { archive(a); });
    }

    kavoro3d::ContactModule module;
    kavoro3d::ExtensionRegistry registry;
    std::unique_ptr<kavoro3d::ExtensionArray> extensions = std::make_unique<kavoro3d::ExtensionArray>();
    Stone stone;
};

} // namespace contactfuzz
