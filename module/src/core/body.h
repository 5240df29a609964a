#pragma once
// The base of the model objects that occupy space and are made of pieces, and the base of
// extensions that give a body further attributes.

#include "core/thingdata.h"

#include "ostrel005_64/cube.h"
#include "pelmar005_64/cheapspinlock.h"

#include <QStringList>
#include <QVariant>

namespace kavoro3d {

class BodyTemplateBase;
class Piece;
class Sphere;

class IBody {
public:
    static constexpr kavoro::TType typeId = 1283545987;
    enum InOutMode { Unknown = 0 };

    virtual const kavoro::IThing* getIThing() const = 0;
    virtual kavoro::IThing* getIThing() = 0;
    // The first piece; the others follow through Piece::getNextPiece.
    virtual const Piece* getFirstPiece() const = 0;
    virtual Piece* getFirstPiece() = 0;
    virtual QStringList getAllAttributes() const = 0;
    virtual QVariant getAttribute(const QString& name) const = 0;
    virtual kavoro::Cube<double> getExtent() const = 0;
    // Whether the box lies wholly inside the body, and whether box and body overlap.
    virtual bool isBoxIn(const kavoro::Cube<double>& box, const double& tol) const = 0;
    virtual bool intersectsBox(const kavoro::Cube<double>& box, const double& tol) const = 0;
    virtual InOutMode checkInOutSphere(const kavoro::Vector3<double>& centre, const double& radius) const = 0;

protected:
    virtual ~IBody() = default;
};

class Body : public ThingData, public IBody {
public:
    static constexpr kavoro::TType typeId = 5013851;

    explicit Body(quint64 id = 0) : ThingData(id) {}
    ~Body() override;

    const kavoro::IThing* getIThing() const override { return this; }
    kavoro::IThing* getIThing() override { return this; }
    kavoro::TType getType() const override { return typeId; }
    const void* convertToType(kavoro::TType type) const override;
    void* convertToType(kavoro::TType type) override {
        return const_cast<void*>(static_cast<const Body*>(this)->convertToType(type));
    }
    // The section "Body", then the thing data; a body adds no data of its own.
    void archive(kavoro::IArchive& archive) override;

    virtual Body* clone() const = 0;
    // Takes over the group membership and extra values of from; the id stays.
    virtual void copy(const Body* from);
    virtual void addPiece(Piece*) {}
    virtual void removePiece(Piece*) {}
    virtual BodyTemplateBase* getBodyTemplate() { return nullptr; }
    virtual void setBodyTemplate(BodyTemplateBase*) {}
    virtual bool setAttribute(const QString&, const QVariant&) { return false; }
    virtual unsigned getAttributeNotice(const QString&) const { return 0; }
    virtual bool isAttribute(const QString&) const { return false; }
    virtual bool translate(const kavoro::Vector3<double>&) { return false; }
    // The volume of the body inside the sphere, from an octree over the body's extent whose
    // cells the body's and the sphere's box tests classify, extrapolated to cells of size 0;
    // tol is the relative change at which the walk may stop (1 or more: at most 5 levels, and
    // above 1 the result is raised by 6 %).
    virtual double calcVolumeInSphere(const Sphere& sphere, const double& tol) const;
    virtual double equivalentSphereDiameter() const { return 0.0; }

    const Piece* getFirstPiece() const override { return nullptr; }
    Piece* getFirstPiece() override { return nullptr; }
    QStringList getAllAttributes() const override { return QStringList(); }
    QVariant getAttribute(const QString&) const override { return QVariant(); }
    kavoro::Cube<double> getExtent() const override { return kavoro::Cube<double>(); }
    bool isBoxIn(const kavoro::Cube<double>&, const double&) const override { return false; }
    bool intersectsBox(const kavoro::Cube<double>&, const double&) const override { return false; }
    InOutMode checkInOutSphere(const kavoro::Vector3<double>&, const double&) const override { return Unknown; }

    kavoro::CheapSpinLock& lockBody() { return lock_; }

private:
    kavoro::CheapSpinLock lock_;
};

class IBodyExtension {
public:
    virtual bool setAttribute(const QString& name, const QVariant& value) = 0;
    virtual QVariant getAttribute(const QString& name) const = 0;
    virtual QStringList getAllAttributes() const = 0;
    virtual bool isAttribute(const QString& name) const = 0;

protected:
    virtual ~IBodyExtension() = default;
};

class BodyExtension : public IBodyExtension {
public:
    bool setAttribute(const QString&, const QVariant&) override { return false; }
    QVariant getAttribute(const QString&) const override { return QVariant(); }
    QStringList getAllAttributes() const override { return QStringList(); }
    bool isAttribute(const QString&) const override { return false; }
    ~BodyExtension() override;
    // The section "BodyExtension" and nothing else.
    virtual void archive(kavoro::IArchive& archive);
    virtual void copy(const BodyExtension*) {}
};

} // namespace kavoro3d
