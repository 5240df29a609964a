// Fuzz target of the test file of expected history values (the console's -test): the input is
// a test file, checked through the kernel against the history records of the small cube run a
// few steps with a crack-count history once, when the target starts.  The check refuses only
// with the system's exception and reports at most one line for each entry; an entry is
// compared on its own, so the file with its entries in the reverse order gives the same lines
// in the reverse order.
#include "facade/history.h"
#include "kernel/kernel.h"
#include "modeldata/modeldata.h"
#include "ostrel005_64/exception.h"
#include "studies/batchsimulation.h"

#include "fuzzmpi.h"
#include "fuzzsupport.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>

namespace {

voduzavavedur::Kernel* kernel = nullptr;
voduzavavedur::ModelData* model = nullptr;

// The messages of the check of the test file text; false when it was refused.
bool check(const QByteArray& text, QStringList& messages) {
    const QString file = fraxofuzz::scratchFile(QStringLiteral("expected.txt"));
    if (!fraxofuzz::writeScratch(file, reinterpret_cast<const std::uint8_t*>(text.constData()),
                                 static_cast<std::size_t>(text.size())))
        fraxofuzz::fail("the test file cannot be written");
    messages.clear();
    try {
        kernel->compareHistory(file, messages);
        return true;
    } catch (const kavoro::Exception&) {
        return false;
    } catch (const std::exception&) {
        fraxofuzz::fail("the check threw something other than its exception");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fraxofuzz::startApplication(argc, argv);
    fraxofuzz::startMpi(argc, argv, MPI_THREAD_SINGLE);
    // The kernel and the model it runs live as long as the process: one kernel per process.
    kernel = new voduzavavedur::Kernel(1);
    kernel->logActive(false);
    model = new voduzavavedur::ModelData;
    voduzavavedur::BatchSimulation batch;
    if (kernel->loadXmlFile(QStringLiteral(FRAXO_FUZZ_KERNEL_DATA "/smallcube.xml"), model, batch, nullptr, false)
            .failed())
        fraxofuzz::fail("the small cube does not load");
    voduzavavedur::History cracks;
    cracks.type = voduzavavedur::History::Cracks;
    cracks.name = QStringLiteral("cracks");
    model->histories.push_back(cracks);
    kernel->setHistSamplingInterval(1);
    if (!kernel->run(model, false, 1e-4, true, false, false, false, false, false, {}).isEmpty())
        fraxofuzz::fail("the small cube does not run");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QStringList messages;
    if (!check(input, messages)) return 0;
    // The lines the reader takes: up to the first that holds no token, as it splits them.
    static const QRegularExpression separators(QStringLiteral("(\\s+)|(,)"));
    QList<QByteArray> lines = input.split('\n');
    qsizetype entries = 0;
    qsizetype taken = 0;
    for (; taken < lines.size(); ++taken) {
        const QStringList tokens =
            QString::fromUtf8(lines[taken]).trimmed().split(separators, Qt::SkipEmptyParts);
        if (tokens.isEmpty()) break;
        if (tokens.first() != QLatin1String(";")) ++entries;
    }
    if (messages.size() > entries) fraxofuzz::fail("more messages than entries");
    // A file the reader decodes otherwise than line by line here (a carriage return, a byte
    // order mark, bytes that are no UTF-8 text) is not turned round.
    if (input.contains('\r') || input.startsWith("\xEF\xBB\xBF") || QString::fromUtf8(input).toUtf8() != input)
        return 0;
    std::reverse(lines.begin(), lines.begin() + taken);
    QStringList reversed;
    if (!check(lines.join('\n'), reversed)) fraxofuzz::fail("the entries in the reverse order are refused");
    std::reverse(reversed.begin(), reversed.end());
    if (reversed != messages) fraxofuzz::fail("the order of the entries changes the verdict");
    return 0;
}
