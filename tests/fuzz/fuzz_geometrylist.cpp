// Fuzz target of the "Geometry" record of the module library's state files: one input is
// restored into the list of geometric sets (a box from an extruded square, a fan of triangles
// with a point edge and an edge with an end missing, an empty set; the fan current).  A
// refused input is undone from the state saved before it and must leave exactly that state,
// with the sets found by their names; an accepted one must save and restore to the same
// bytes.  Inputs are taken as the other module-state targets take them.
#include "geometry/geometry.h"

#include "fuzzsupport.h"
#include "modulestatefuzz.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

namespace {

struct Model {
    Model() {
        kavoro3d::GeomSet* box = geometry.create("box", 5);
        kavoro3d::UDPoly* base = box->createPoly();
        for (const kavoro::DVect& p : {kavoro::DVect(0, 0, 0), kavoro::DVect(1, 0, 0), kavoro::DVect(1, 1, 0),
                                       kavoro::DVect(0, 1, 0)})
            box->addNodeToPoly(base, box->createNode(p));
        box->closePoly(base);
        box->extrude(base, {0, 0, 1});
        kavoro3d::GeomSet* fan = geometry.create("fan", 0);
        kavoro3d::UDNode* centre = fan->createNode({0, 0, 2}, 40);
        kavoro3d::UDNode* last = fan->createNode({1, 0, 2});
        for (int i = 1; i < 4; ++i) {
            kavoro3d::UDNode* next = fan->createNode({1.0 - i * 0.5, i * 0.4, 2});
            kavoro3d::UDPoly* triangle = fan->createPoly();
            for (kavoro3d::UDNode* n : {centre, last, next}) fan->addNodeToPoly(triangle, n);
            fan->closePoly(triangle);
            last = next;
        }
        fan->createEdge(centre, centre);
        fan->createEdge(last, nullptr, 90);
        geometry.create("empty", 2);
        geometry.setCurrent(fan);
    }
    QByteArray save() {
        return modulestatefuzz::savedBy([this](kavoro::IArchive& a) { geometry.archive(a); });
    }
    void restore(const QByteArray& bytes) {
        modulestatefuzz::restoreBy(bytes, [this](kavoro::IArchive& a) { geometry.archive(a); });
    }

    kavoro3d::Geometry geometry;
};

Model* model = nullptr;

// The names under which the restored sets are found again.
QByteArray indexedNames(Model& m) {
    QByteArray out;
    for (const kavoro3d::GeomSet& set : m.geometry) {
        const kavoro3d::GeomSet* found = m.geometry.lookupWithName(set.getName());
        out += set.getName().toUtf8() + (found ? "=" + QByteArray::number(found->getID()) : QByteArray("-")) + ';';
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fraxofuzz::startApplication(argc, argv);
    model = new Model;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return modulestatefuzz::checkRestore(*model, data, size, indexedNames);
}
