#pragma once
// Joins the events the contact models raise to the Skev call list: the models of one contact
// class learn the queue index of each event a Skev function listens to, and what they raise
// goes through the models' process-wide event sink into the call list's queues, which run
// after force-displacement.

#include "skev/skevcalllist.h"

#include <QString>
#include <QVariantList>

namespace didodave {
class ContactData;
}

namespace kavoro3d {

using didodave::ContactData;

class ContactModelEvents : public ISkevCMEventTarget {
public:
    // Becomes the call list's contact-model target for the class's models (whose events their
    // model list registered with calls) and installs the event sink.  Both must outlive this.
    ContactModelEvents(SkevCallList& calls, ContactData& contacts, const QString& className);
    // Takes the target and the sink out again.
    ~ContactModelEvents() override;
    ContactModelEvents(const ContactModelEvents&) = delete;
    ContactModelEvents& operator=(const ContactModelEvents&) = delete;

    void setModelEventVal(const QString& model, int event, int value) override;
    void setContactEventVals(const QVector<QPair<QString, int>>& pairs, int value) override;

    // The sink: the contact and the event's values queued under the callback id.
    static void forward(int callbackId, const QVariantList& arguments);

private:
    SkevCallList& calls_;
    ContactData& contacts_;
    QString className_;
};

} // namespace kavoro3d
