/*
 * Gives the program its title and settings name, then reads the stored start-up choices (splash
 * screen, project) when setApplicationInfo runs.
 */
#include "zvapplication.h"

#include "gravik005_64/application.h"

#include <QSettings>

ZvApplication::ZvApplication(int& argc, char** argv) : KavoroApplication(argc, argv) {}

ZvApplication::~ZvApplication() = default;

QString ZvApplication::programTitle(bool) const { return QStringLiteral("Fraxo %1").arg(QStringLiteral(FRAXO_VERSION)); }

void ZvApplication::setApplicationInfo(const QString& name, int versionNumber, int buildNumber, int patchNumber) {
    KavoroApplication::setApplicationInfo(name, versionNumber, buildNumber, patchNumber);
    // The product's settings live under "Fraxo_3.0" whatever numbers were given.
    QCoreApplication::setApplicationName(QStringLiteral("%1_%2.%3").arg(name).arg(3).arg(0));
    // A default-constructed QSettings picks its store from the application name current at that
    // moment, so it has to come after the rename above.
    QSettings settings;
    settings.beginGroup(QStringLiteral("startup"));
    setSplashEnabled(settings.value(QStringLiteral("splash enable"), true).toBool());
    // A missing entry, or one that is no number, gives 0.
    startupProjectChoice = settings.value(QStringLiteral("project"), 0).toInt();
    settings.endGroup();
    didodave::Application::setDialogTitle(programTitle(false));
}
