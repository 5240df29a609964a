// Spring-model plug-ins: libraries below the program's "plugins/smodels" folder, registered by
// the name each model reports in the facade's model table.

#include "kernel/kernel.h"

#include "facade/latticeinterface.h"
#include "lattice/ispringmodel.h"
#include "ostrel005_64/dynamic.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/ikerneloutput.h"

#include <QDir>
#include <QFileInfo>

namespace voduzavavedur {

namespace {

const QString kSpringModelType = QStringLiteral("smodel");

} // namespace

QStringList Kernel::loadSpringModels(int major, int minor) {
    // The loader accepts only libraries inside registered folders; the program's own plug-in
    // folder (its sub-folders included), and the tests' own when the test suite names one, are
    // the only ones the kernel registers.
    QStringList messages;
    for (const QString& folder : kavoro::dynamic::programPluginFolders(QStringLiteral("smodels")))
        messages += loadAllInDirectory(QDir(folder), major, minor);
    if (!messages.isEmpty() && output_) output_->information(messages.join(QLatin1Char('\n')));
    return messages;
}

QStringList Kernel::loadAllInDirectory(const QDir& dir, int major, int minor) {
    const auto version = static_cast<unsigned>(major);
    const QString filter = kavoro::dynamic::getPattern(kSpringModelType, version).arg(QStringLiteral("*"));
    QStringList messages;
    const QFileInfoList entries =
        dir.entryInfoList({filter}, QDir::Files | QDir::AllDirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir()) {
            // A link to a folder elsewhere would lead outside the plug-in folder.
            if (!entry.isSymLink()) messages += loadAllInDirectory(QDir(entry.filePath()), major, minor);
            continue;
        }
        const QString part = kavoro::dynamic::checkPattern(entry.fileName(), kSpringModelType, version);
        if (part.isEmpty()) continue;
        try {
            void* object = kavoro::dynamic::createInstance(
                QFileInfo(kavoro::dynamic::expandPattern(entry.absoluteFilePath(), kSpringModelType, version)),
                kSpringModelType, version, static_cast<unsigned>(minor), QString());
            if (object == nullptr) {
                messages << QStringLiteral("Failed to load Spring Model.");
                continue;
            }
            auto* springModel = static_cast<ISpringModel*>(object);
            const QString name = QString::fromWCharArray(springModel->getName());
            // A later model of the same name takes the entry.
            facade_->springModels().insert(name, springModel);
        } catch (const kavoro::Exception& e) {
            messages << e.message();
        } catch (...) {
            messages << QStringLiteral("Unknown exception.");
        }
    }
    return messages;
}

QStringList Kernel::getSpringModelList() const {
    QStringList names{QStringLiteral("Default Model")};
    names += facade_->springModels().keys();
    return names;
}

ISpringModel* Kernel::getSpringModel(const QString& name) const {
    if (name.isEmpty()) return nullptr;
    return facade_->springModel(name);
}

} // namespace voduzavavedur
