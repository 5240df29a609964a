#pragma once
// The product's application object: the identity of Fraxo (names, version 3.0, build 38), a
// plain splash screen without start-up texts, and the program's exit code.

#include "framework/src/kavoroapplication.h"
#include "fraxoversion.h"

class ZvApplication : public didodave::KavoroApplication {
    Q_OBJECT
public:
    ZvApplication(int& argc, char** argv);
    ~ZvApplication() override;

    // The third number of the version (FRAXO_VERSION).
    static constexpr int kBuildNumber = FRAXO_VERSION_PATCH;

    // "Fraxo 3.0.38" (FRAXO_VERSION) whatever the flag.
    QString programTitle(bool withBuild) const override;
    // Application name "Fraxo_3.0", organisation "Kavoro", and group "startup".
    void setApplicationInfo(const QString& name, int versionNumber, int buildNumber, int patchNumber) override;
    // "Fraxo_3.0"-style display name with the product's version.
    QString displayName() const override { return QStringLiteral("Fraxo 3.0"); }
    QPixmap makeSplashPixmap(const QString& pixmapFile, const QString&) override { return QPixmap(pixmapFile); }
    void showStartupMessage(const QString&) override {}
    // The guides as the install lays them out: the documentation folder beside the program's.
    QString helpFileName() const override { return QStringLiteral(FRAXO_GUIDE_DIR); }

    int errorCode() const { return errorCode_; }

public slots:
    void setError(int code) { errorCode_ = code; }
    void setErrorString(const QString& text) { errorText_ = text; }

private:
    int errorCode_ = 0;
    QString errorText_;
};
