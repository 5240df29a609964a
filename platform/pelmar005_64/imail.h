#pragma once
// The mail service a host program offers: where its messages go out (the SMTP host and the
// mail domain) and whose account sends them.  The options' e-mail page edits these values
// through IMail; MailSettings is the service a host keeps.

#include <QString>

namespace kavoro {

class IMail {
public:
    virtual QString smtpServerAddress() const = 0;
    virtual QString domainName() const = 0;
    virtual QString mailFrom() const = 0;
    virtual QString mailPassword() const = 0;
    virtual void setSmtpServerAddress(const QString& host) = 0;
    virtual void setDomainName(const QString& domain) = 0;
    virtual void setMailFrom(const QString& account) = 0;
    virtual void setMailPassword(const QString& password) = 0;

protected:
    ~IMail() = default;
};

// Host, domain and account persist in the settings group "Mail"; the password is a secret and
// lives only in this object, for as long as the program runs; it is never written anywhere.
// A password that an earlier version left in the settings in the clear is removed when the
// service is made.
class MailSettings final : public IMail {
public:
    MailSettings();

    QString smtpServerAddress() const override { return host_; }
    QString domainName() const override { return domain_; }
    QString mailFrom() const override { return account_; }
    QString mailPassword() const override { return password_; }
    void setSmtpServerAddress(const QString& host) override;
    void setDomainName(const QString& domain) override;
    void setMailFrom(const QString& account) override;
    void setMailPassword(const QString& password) override { password_ = password; }

private:
    QString host_, domain_, account_, password_;
};

} // namespace kavoro
