#pragma once
// A borehole of the lattice as plot items and exports read it: its radius, the pressure in
// it and the rate injected into it.  The lattice owns its borehole records and deletes them
// with itself; the wellbore flow extends the record with its own state.

#include "wellbore/linerrecord.h"

#include <QVector>

#include <cstdint>

namespace voduzavavedur {

class Archive;
class Lattice;

class IBorehole {
public:
    // Pressure, Pa or psi.
    virtual double getPressure(bool imperial) const = 0;
    // Radius, m or ft.
    virtual double getRadius(bool imperial) const = 0;
    // Injection rate, m3/s or bbl/min.
    virtual double getInjectionRate(bool imperial) const = 0;

protected:
    // Boreholes belong to their lattice and are never deleted through this interface.
    ~IBorehole() = default;
};

class Borehole : public IBorehole {
public:
    // Radius, pressure and injection rate 0.
    Borehole() = default;
    // The lattice deletes boreholes of derived kinds through this destructor.
    virtual ~Borehole();

    double getPressure(bool imperial) const override;
    double getRadius(bool imperial) const override;
    double getInjectionRate(bool imperial) const override;

    // Saves or restores the borehole block with its liner records (clusterarchive.cpp).  A
    // restore appends each liner record once it is read whole; liner springs are found by
    // their ids in lattice, unknown ids skipped.  Damaged counts throw kavoro::Exception.
    void archive(Archive& ar, const Lattice& lattice);

    double radius = 0.0;         // m
    double pressure = 0.0;       // Pa
    double injectionRate = 0.0;  // m3/s
    std::uint32_t id = 0;        // 1-based place in the lattice's borehole list
    std::int32_t modelIndex = -1;  // index of the record in the model description; -1 until set
    QVector<LinerRecord> linerRecords;  // one per segment that received a liner, in segment order
};

} // namespace voduzavavedur
