/*
 * Registers a default-constructed identity as the program's and builds the version and registry
 * texts from its fields at each call, so a text shows what the init functions have set by then.
 * Copying or assigning transfers the fields and leaves the registered pointer alone.
 */
#include "core/ident.h"

#include "ostrel005_64/exception.h"
#include "ostrel005_64/strings.h"

namespace kavoro3d {

Ident* Ident::global_ = nullptr;

Ident::Ident() { global_ = this; }

Ident::Ident(const Ident& other) = default;

Ident& Ident::operator=(const Ident& other) = default;

Ident::~Ident() {
    // A copy never registered itself, so its end must not clear the program's identity.
    if (global_ == this)
        global_ = nullptr;
}

QString Ident::getExtension(const QString& suffix) { return instance().getExtensionPrefix() + suffix; }

QString Ident::getVersionString() const {
    const float major = float(majorVersion_) / 100.0f;
    QString type;
    switch (getCodeType()) {
    case Alpha: type = QStringLiteral(" Alpha "); break;
    case Beta: type = QStringLiteral(" Beta "); break;
    case Release: type = QStringLiteral(" Release "); break;
    // Any other code type leaves the text empty, so major 100 and total 1 give "1.00001".
    default: break;
    }
    return QStringLiteral("%1%2%3")
        .arg(double(major), 4, 'f', 2, QLatin1Char(' '))
        .arg(type)
        .arg(kavoro::toQString(totalVersion_, 3, QLatin1Char('0')));
}

QString Ident::getRegistryString() const {
    return kavoro::build(QStringLiteral("%1%2"), name_, kavoro::toQString(majorVersion_, 3, QLatin1Char('0')));
}

void Ident::initTotalVersion(unsigned major, unsigned totalVersion, unsigned totalRevision, bool totalMods) {
    majorVersion_ = major;
    totalVersion_ = totalVersion;
    totalRevision_ = totalRevision;
    totalMods_ = totalMods;
}

} // namespace kavoro3d
