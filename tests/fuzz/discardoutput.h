// Output ends for the command-language fuzz targets: the module's messages and screen text are
// taken and dropped, so that a run costs no terminal output.
#pragma once

#include "pelmar005_64/ikerneloutput.h"
#include "pelmar005_64/textodevice.h"

namespace fraxofuzz {

class DiscardSink : public kavoro::IKernelOutput {
public:
    void information(const QString&) override {}
    void warning(const QString&, unsigned, int, const QString&) override {}
    void error(const QString&, int, const QString&, bool) override {}
    void progress(int, const QString&) override {}
    void waitNotice(bool, const QString&) override {}
};

class DiscardScreen : public kavoro::TextODevice {
protected:
    qint64 writeData(const char*, qint64 size) override { return size; }
};

} // namespace fraxofuzz
