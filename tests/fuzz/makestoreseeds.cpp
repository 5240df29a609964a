// Writes the seed inputs of the store-state fuzz target: the target's model saved empty and
// filled (histories and traces with store records, tables) and with its stores purged.
//
//   fuzz_make_store_seeds <output folder>
#include "storestatemodel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

bool writeSeed(const QDir& folder, const char* name, const QByteArray& bytes) {
    QFile out(folder.filePath(QString::fromLatin1(name)));
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    storefuzz::Model model;
    bool ok = writeSeed(folder, "empty", model.save());
    model.fill();
    ok = ok && writeSeed(folder, "filled", model.save());
    model.histories.purge();
    model.traces.purge();
    ok = ok && writeSeed(folder, "purged", model.save());
    return ok ? 0 : 1;
}
