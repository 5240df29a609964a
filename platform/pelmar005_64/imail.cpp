/*
 * Reads the mail host, domain and account once, at construction; after that each setter updates
 * its field and writes the same value through to the settings, so getters need no further read.
 */
#include "imail.h"

#include <QSettings>

namespace kavoro {

namespace {
constexpr const char* kHost = "Mail/smtp host";
constexpr const char* kDomain = "Mail/domain";
constexpr const char* kAccount = "Mail/account";

// A default-built QSettings takes its location from the application's organization and application
// names, so these must be set before the first use.
void store(const char* key, const QString& value) { QSettings().setValue(QString::fromLatin1(key), value); }
} // namespace

MailSettings::MailSettings() {
    QSettings settings;
    settings.remove(QStringLiteral("Mail/password"));
    host_ = settings.value(QString::fromLatin1(kHost)).toString();
    domain_ = settings.value(QString::fromLatin1(kDomain)).toString();
    account_ = settings.value(QString::fromLatin1(kAccount)).toString();
}

void MailSettings::setSmtpServerAddress(const QString& host) {
    host_ = host;
    store(kHost, host);
}

void MailSettings::setDomainName(const QString& domain) {
    domain_ = domain;
    store(kDomain, domain);
}

void MailSettings::setMailFrom(const QString& account) {
    account_ = account;
    store(kAccount, account);
}

} // namespace kavoro
