// Fuzz target of the geometry's records in the module library's state files: one input is
// restored into a value container of named entries with freed slots, a plane, a sphere and a
// list of two geometric sets (an extruded prism, a fan of triangles with a point edge).  A
// refused input is undone from the state saved before it, and must leave exactly that state;
// an accepted one must save and restore to the same bytes.
// An input that begins as a state file does is taken whole, so that its header is checked;
// any other is a flag byte (bit 0: written by a 64-bit program) and a payload, which gets a
// correct header and checksum, so that mutations reach the records' readers instead of
// stopping at the checksum.
#include "container/valuecontainer.h"
#include "geometry/geomset.h"
#include "geometry/plane.h"
#include "geometry/sphere.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/statearchive.h"

#include "fuzzsupport.h"
#include "modulestatefuzz.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

namespace {

class Entry : public kavoro::ThingID {
public:
    static constexpr kavoro::TType type_ = kavoro::Thing::typeId;
    Entry() = default;
    explicit Entry(const QString& name) : name_(name) {}
    QString getName() const override { return name_; }
    void archive(kavoro::IArchive& archive) override { archive & name_; }

private:
    QString name_;
};

struct Model {
    Model() {
        for (const char* name : {"a", "b", "c", "d"}) entries.store(Entry(QString::fromLatin1(name)));
        entries.erase(entries.findWithID(2));
        plane.setNormal({0.0, 0.6, 0.8});
        plane.setOrigin({1.0, 2.0, 3.0});
        sphere.position({4.0, 5.0, 6.0});
        sphere.radius(0.5);
        kavoro3d::GeomSet* prism = sets.add(new kavoro3d::GeomSet(3));
        prism->setName("prism");
        kavoro3d::UDPoly* base = prism->createPoly();
        for (const kavoro::DVect& p : {kavoro::DVect(0, 0, 0), kavoro::DVect(1, 0, 0), kavoro::DVect(0, 1, 0)})
            prism->addNodeToPoly(base, prism->createNode(p));
        prism->closePoly(base);
        prism->extrude(base, {0, 0, 1});
        kavoro3d::GeomSet* fan = sets.add(new kavoro3d::GeomSet);
        fan->setName("fan");
        kavoro3d::UDNode* centre = fan->createNode({0, 0, 2});
        kavoro3d::UDNode* last = fan->createNode({1, 0, 2});
        for (int i = 1; i < 4; ++i) {
            kavoro3d::UDNode* next = fan->createNode({1.0 - i * 0.5, i * 0.4, 2});
            kavoro3d::UDPoly* triangle = fan->createPoly();
            for (kavoro3d::UDNode* n : {centre, last, next}) fan->addNodeToPoly(triangle, n);
            fan->closePoly(triangle);
            last = next;
        }
        fan->createEdge(centre, centre);
    }
    void archive(kavoro::IArchive& a) {
        entries.archive(a);
        plane.archive(a);
        sphere.archive(a);
        sets.archive(a);
    }
    QByteArray save() {
        return modulestatefuzz::savedBy([this](kavoro::IArchive& a) { archive(a); });
    }
    void restore(const QByteArray& bytes) {
        modulestatefuzz::restoreBy(bytes, [this](kavoro::IArchive& a) { archive(a); });
    }

    kavoro::ValueContainer<Entry> entries;
    kavoro3d::Plane plane;
    kavoro3d::Sphere sphere;
    kavoro::Container<kavoro3d::GeomSet> sets;
};

Model* model = nullptr;


} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fraxofuzz::startApplication(argc, argv);
    model = new Model;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return modulestatefuzz::checkRestore(*model, data, size);
}
