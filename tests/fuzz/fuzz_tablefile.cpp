// Fuzz target of the table text file: the input is read into a table; a refused file must give
// the format error and nothing else, and an accepted one must write a file that reads back
// into a table of the same name and points.
#include "store/table.h"

#include "core/noticemanager.h"
#include "ostrel005_64/exception.h"

#include "fuzzsupport.h"

#include <QBuffer>
#include <QTextStream>

#include <cstddef>
#include <cstdint>

namespace {

void readTable(kavoro3d::Table& table, const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QTextStream stream(&buffer);
    table.read(stream);
}

QByteArray writeTable(const kavoro3d::Table& table) {
    QByteArray bytes;
    QTextStream stream(&bytes);
    table.write(stream);
    stream.flush();
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fraxofuzz::startApplication(argc, argv);
    new didodave::NoticeManager;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    kavoro3d::Table table(1);
    try {
        readTable(table, input);
    } catch (const kavoro::Exception& e) {
        if (e.message() != QStringLiteral("Format error reading file.")) fraxofuzz::fail("an unexpected error");
        return 0;
    }
    const QByteArray first = writeTable(table);
    kavoro3d::Table back(2);
    try {
        readTable(back, first);
    } catch (const kavoro::Exception&) {
        fraxofuzz::fail("a written table file is refused");
    }
    if (back.getSize() != table.getSize()) fraxofuzz::fail("a written table file reads back another number of points");
    // Nine significant digits are written: the second writing reads what the first wrote.  A
    // line's end may be "\r\n", so a name's own trailing carriage returns do not survive.
    kavoro3d::Table again(3);
    readTable(again, writeTable(back));
    if (again.getAll() != back.getAll()) fraxofuzz::fail("a table file does not read back to the same points");
    const auto trimmed = [](QString name) {
        while (name.endsWith(QLatin1Char('\r'))) name.chop(1);
        return name;
    };
    if (trimmed(again.getName()) != trimmed(back.getName())) fraxofuzz::fail("a table file does not read back its name");
    return 0;
}
