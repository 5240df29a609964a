#pragma once
// The base of the host's kernel object: whether the model and the project changed since
// they were last saved, with a signal for every change of either flag, and whether the
// program runs its automatic tests or restores a saved state.

#include "pelmar005_64/kernelinput.h"
#include "pelmar005_64/signal2.h"

#include <QtPlugin>

Q_DECLARE_INTERFACE(kavoro::Slot, "Slot")

namespace didodave {

class KernelBase : public kavoro::KernelInput, public kavoro::Slot {
    Q_OBJECT
    Q_INTERFACES(kavoro::Slot)
public:
    // host is handed to the kernel input; the new object is the kernel.
    explicit KernelBase(kavoro::IKernelInput* host);
    ~KernelBase() override;

    static KernelBase& instance() { return *global_; }
    static bool exists() { return global_ != nullptr; }

    // True while the kernel's own test flag is set, or while the host runs its automatic tests.
    bool autoTestMode() const override;
    virtual bool modelChanged() const { return changes_->model; }
    virtual bool projectChanged() const { return changes_->project; }

    // True while the derived kernel restores a saved state.
    bool isRestoring() const { return restoring_; }

signals:
    void modelChangedNotice(bool b);
    void projectChangedNotice(bool b);

public slots:
    // Sets the flag and announces it; nothing when it is set already.
    void setModelChanged();
    void setProjectChanged();

protected:
    // Clears the flag and announces it; nothing when it is clear already.
    void clearModelChanged();
    void clearProjectChanged();
    void setAutoTest(bool on) { autoTest_ = on; }
    void setRestoring(bool on) { restoring_ = on; }

private:
    struct Changes {
        bool model = false;
        bool project = false;
    };
    static KernelBase* global_;

    bool autoTest_ = false;
    bool restoring_ = false;
    Changes* changes_; // owned
};

} // namespace didodave

namespace kavoro3d {
using didodave::KernelBase;
}
