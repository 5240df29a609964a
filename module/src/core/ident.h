#pragma once
// The identity of the program that loads the library: name, versions, code type, prompt,
// default file name, branch and extension prefix, and the version and registry texts made
// of them.  One instance, made by the host.

#include "pelmar005_64/iident.h"

#include <QString>

namespace kavoro3d {

class Ident : public kavoro::IIdent {
public:
    using CodeType = kavoro::IIdent::CodeType;

    // Becomes the identity of the program.
    Ident();
    // A copy of every field; the copy is not the program's identity.
    Ident(const Ident& other);
    Ident& operator=(const Ident& other);
    ~Ident() override;

    // The program's identity; one must exist.
    static Ident& instance() { return *global_; }
    static bool exists() { return global_ != nullptr; }
    // The extension prefix followed by suffix.
    static QString getExtension(const QString& suffix);

    QString getDefaultFileName() const override { return defaultFileName_; }
    // Major version, code type and total version, as "1.00 Alpha 001".
    QString getVersionString() const override;
    // The name followed by the major version in at least three digits, as "Kavoro100"; the
    // key under which the user's settings are stored.
    QString getRegistryString() const override;
    QString getBranch() const override { return branch_; }
    QString getExtensionPrefix() const override { return extensionPrefix_; }
    CodeType getCodeType() const override { return codeType_; }

    QString getName() const override { return name_; }
    // In hundredths: 100 is version 1.00.
    unsigned getMajorVersion() const { return majorVersion_; }
    unsigned getTotalVersion() const { return totalVersion_; }
    unsigned getTotalRevision() const { return totalRevision_; }
    bool getTotalMods() const { return totalMods_; }
    unsigned getID() const { return id_; }
    const QString& getPrompt() const { return prompt_; }
    float getFloatVersion() const { return float(majorVersion_) / 100.0f; }

    void initTotalVersion(unsigned major, unsigned totalVersion, unsigned totalRevision, bool totalMods);
    void initCodeType(CodeType type) { codeType_ = type; }
    void initID(unsigned id) { id_ = id; }
    void initName(const QString& name) { name_ = name; }
    void initDefaultFileName(const QString& name) { defaultFileName_ = name; }
    void initPrompt(const QString& prompt) { prompt_ = prompt; }
    void initBranch(const QString& branch) { branch_ = branch; }
    void initExtensionPrefix(const QString& prefix) { extensionPrefix_ = prefix; }

private:
    static Ident* global_;

    unsigned majorVersion_ = 100;
    unsigned totalVersion_ = 1;
    unsigned totalRevision_ = 0;
    bool totalMods_ = false;
    CodeType codeType_ = Alpha;
    unsigned id_ = 0x12345678u;
    QString name_ = QStringLiteral("Kavoro");
    QString defaultFileName_ = QStringLiteral("kavoro");
    QString prompt_ = QStringLiteral("Prompt>");
    QString branch_;
    QString extensionPrefix_;
};

} // namespace kavoro3d
