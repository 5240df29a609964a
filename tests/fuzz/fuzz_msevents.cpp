// Fuzz target of the microseismic-event import of the desktop program: one input is an event
// file, read through the import dialog as a user does: "File info" (ranges and the earliest
// time), then "Import" into the solver facade's event list as a new data set.  A refused file
// leaves the list and its reference time as they were; an accepted one replaces the list.
#include "dialogs/importmicroseismiceventsdlg.h"
#include "facade/latticeinterface.h"
#include "facade/microseismicevent.h"
#include "kernel/kernel.h"

#include "appfuzzsupport.h"
#include "fuzzsupport.h"

#include <QDateTime>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include <cstddef>
#include <cstdint>

namespace {

QString path;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fraxofuzz::startProgram(argc, argv);
    // The facade that holds the event list lives as long as the process, as the program's does.
    auto* kernel = new voduzavavedur::Kernel;
    kernel->logActive(false);
    if (voduzavavedur::LatticeInterface::me_ == nullptr ||
        voduzavavedur::LatticeInterface::me_->microseismicEvents() == nullptr)
        fraxofuzz::fail("the kernel made no event list");
    path = fraxofuzz::scratchFile(QStringLiteral("events.csv"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!fraxofuzz::writeScratch(path, data, size)) fraxofuzz::fail("the scratch event file cannot be written");
    voduzavavedur::LatticeInterface& facade = *voduzavavedur::LatticeInterface::me_;
    QVector<voduzavavedur::MicroseismicEvent>& events = *facade.microseismicEvents();
    // One event already in the list, which a refused file must keep.
    events.clear();
    voduzavavedur::MicroseismicEvent earlier;
    earlier.setStage(-7);
    events.push_back(earlier);
    const QDateTime reference(QDate(2001, 2, 3), QTime(4, 5, 6));
    *facade.microseismicEventReferenceTime() = reference;

    QString lastPath;
    ImportMicroseismicEventsDlg dialog(&lastPath, kavoro::DVect(1.0, 2.0, 3.0), nullptr);
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("filenameEdt"));
    auto* info = dialog.findChild<QPushButton*>(QStringLiteral("infoBt"));
    auto* import = dialog.findChild<QPushButton*>(QStringLiteral("okBt"));
    if (name == nullptr || info == nullptr || import == nullptr) fraxofuzz::fail("the import dialog lacks a field");
    name->setText(path);
    info->click();
    if (events.size() != 1 || events[0].stage() != -7) fraxofuzz::fail("the file info changed the event list");
    import->click();
    if (dialog.result() != QDialog::Accepted) {
        if (events.size() != 1 || events[0].stage() != -7 || *facade.microseismicEventReferenceTime() != reference)
            fraxofuzz::fail("a refused event file changed the event list");
    }
    events.clear();
    return 0;
}
