#pragma once
// A cycle entry for the cycle-sequence tests: its call logs its name and may run an action.

#include "cycling/cyclelist.h"

#include <QStringList>

#include <functional>

namespace moduletest {

using kavoro3d::CycleData;

class Recorder : public kavoro3d::CycleEntry {
    Q_OBJECT
public:
    Recorder(const QString& name, QStringList* log) : CycleEntry(nullptr), name_(name), log_(log) {}
    QString getName() const override { return name_; }
    void validate(const CycleData*) override { *log_ << name_ + ":validate"; }
    // Run by the call after logging.
    std::function<void()> action;
    // The record the last call received.
    const CycleData* sawData = nullptr;

public slots:
    void step(const CycleData* cd) {
        *log_ << name_;
        sawData = cd;
        if (action) action();
    }

private:
    QString name_;
    QStringList* log_;
};

} // namespace moduletest
