// Fuzz target of the comparison of a result file with a reference file (the console's
// -compare): the input holds the tested file, a line "\f" and the reference (without that line
// the input is compared with itself), and its first byte chooses the tolerance.  The comparison
// refuses only with the system's exception; files that agree hold the same number of lines and
// no zero byte; and a file whose first line holds no brace code agrees with itself unless it
// holds a zero byte.
#include "facade/textcompare.h"

#include "ostrel005_64/exception.h"

#include "fuzzsupport.h"

#include <QByteArray>
#include <QFile>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>

namespace {

// The lines of a file as the comparison reads them (text mode, a last line without its end
// counted).
qsizetype lineCount(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) fraxofuzz::fail("a scratch file cannot be read back");
    qsizetype lines = 0;
    while (!file.atEnd()) {
        file.readLine();
        ++lines;
    }
    return lines;
}

// Whether the comparison of file with reference agrees; aborts on anything but a refusal.
bool agrees(const QString& file, const QString& reference, double tolerance) {
    try {
        voduzavavedur::compareTextFiles(file, reference, tolerance);
        return true;
    } catch (const kavoro::Exception&) {
        return false;
    } catch (const std::exception&) {
        fraxofuzz::fail("the comparison threw something other than its exception");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fraxofuzz::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const double tolerances[] = {0.0, 1e-9, 0.5, 1e300, std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::quiet_NaN()};
    const double tolerance = tolerances[data[0] % (sizeof tolerances / sizeof tolerances[0])];
    const QByteArray input(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const qsizetype split = input.indexOf("\n\f\n");
    const QByteArray tested = split >= 0 ? input.left(split + 1) : input;
    const QByteArray expected = split >= 0 ? input.mid(split + 3) : input;
    const QString file = fraxofuzz::scratchFile(QStringLiteral("tested.csv"));
    const QString reference = fraxofuzz::scratchFile(QStringLiteral("reference.csv"));
    if (!fraxofuzz::writeScratch(file, reinterpret_cast<const std::uint8_t*>(tested.constData()),
                                 static_cast<std::size_t>(tested.size())) ||
        !fraxofuzz::writeScratch(reference, reinterpret_cast<const std::uint8_t*>(expected.constData()),
                                 static_cast<std::size_t>(expected.size())))
        fraxofuzz::fail("a scratch file cannot be written");

    if (agrees(file, reference, tolerance)) {
        if (lineCount(file) != lineCount(reference)) fraxofuzz::fail("files of different line counts agree");
        if (lineCount(reference) == 0) fraxofuzz::fail("an empty reference agrees");
        if (tested.contains('\0') || expected.contains('\0')) fraxofuzz::fail("a file holding a zero byte agrees");
    }
    // Compared with itself, a file agrees unless its header holds brace codes (which only a
    // reference reads), it is empty, it holds a zero byte (which no listing holds), or the
    // tolerance is NaN.
    const qsizetype firstEnd = tested.indexOf('\n');
    const QByteArray header = tested.left(firstEnd >= 0 ? firstEnd : tested.size());
    if (!tested.isEmpty() && !header.contains('{') && !tested.contains('\0') && !std::isnan(tolerance) &&
        !agrees(file, file, tolerance))
        fraxofuzz::fail("a file without brace codes does not agree with itself");
    return 0;
}
