#pragma once
// The single sequence of cycle calls.  One pass runs the calls in ascending order of their
// cycle points; at one point the call registered last runs first.

#include "cycling/cycleentry.h"

#include <QList>
#include <QStringList>

#include <map>
#include <set>

namespace didodave {

using kavoro3d::CycleData;
using kavoro3d::CycleEntry;

class CycleList : public CycleEntry {
    Q_OBJECT
public:
    // One call as getData lists it.
    struct CallData {
        double point;
        const char* method;
        bool always;
    };

    static constexpr double validate_ = -10.0;
    static constexpr double timestepCalculated_ = 0.0;
    static constexpr double equationsOfMotion_ = 10.0;
    static constexpr double bodyCoupling_ = 15.0;
    static constexpr double incrementTime_ = 20.0;
    static constexpr double contactDetection_ = 30.0;
    static constexpr double forceDisplacement_ = 40.0;
    static constexpr double contactCoupling_ = 45.0;

    // Becomes the instance and registers its own validation and timestep calls.
    explicit CycleList(QObject* parent = nullptr);
    // Drops every call without running or telling anything.
    ~CycleList() override;
    static CycleList* instance() { return global_; }

    // Registers entry's slot method (kept by pointer: it must outlive the registration) at
    // point, ahead of the calls already at that point.
    void addCall(CycleEntry* entry, const char* method, const double& point, bool always);
    virtual void startAll();
    // One pass over the calls; an exception from a call ends the pass and reaches the caller.
    virtual void cycle(const CycleData& data);
    virtual void finishAll();

    // The first registered entry named name (at point only, when atPoint), or null.
    const CycleEntry* find(const QString& name, const double& point, bool atPoint, Qt::CaseSensitivity cs) const;
    QList<CallData> getData(const CycleEntry* entry) const;
    // "point name" for each call of method, in sequence order.
    QStringList cycleInfo(const QString& method, Qt::CaseSensitivity cs) const;
    // True for the eight named points.
    bool isReserved(const double& point) const;
    void handlesSKEVCall(bool b) { handlesSKEVCall_ = b; }
    bool handlesSKEVCall() const { return handlesSKEVCall_; }
    QString getName() const override { return QStringLiteral("Cycle List"); }

public slots:
    void validateAll(const CycleData* cd);
    // The model timestep from the processes' combined limits.
    void calculateTimestepAll(const CycleData* cd);

private slots:
    void onCycleEntryDestroyed(QObject* obj);

private:
    struct Call {
        CycleEntry* entry;
        const char* method;
        bool always;
    };
    using Calls = std::multimap<double, Call>;
    // Visits every entry once; an entry destroyed by an earlier visit is not visited.
    template <typename Visit>
    void visitEntries(Visit visit);

    static CycleList* global_;
    Calls calls_;
    std::set<CycleEntry*> entries_;
    bool handlesSKEVCall_ = true;
    // While a pass runs: the point of the running call and the call to run after it.
    bool inPass_ = false;
    double runningPoint_ = 0.0;
    Calls::iterator next_;
};

} // namespace didodave

namespace kavoro3d {
using didodave::CycleList;
}
