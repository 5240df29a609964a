// Writes the seed inputs of the contact-state fuzz target: the target's state filled to three
// sizes, each saved as a whole state file (run by hand when a contact block's format changes).
//
//   fuzz_make_contact_seeds <output folder>

#include "contactstatemodel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_contact_seeds <output folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    for (int variant : {0, 1, 3}) {
        contactfuzz::Model model;
        model.fill(variant);
        kavoro::StateArchive archive;
        model.archive(archive);
        QFile out(folder.filePath(QStringLiteral("state%1.sav").arg(variant)));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
        archive.finish(out);
    }
    return 0;
}
