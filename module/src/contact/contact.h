#pragma once
// The common record of every contact between two pieces: identity, the contact flags
// (inhibited, always active, never delete, active), an FID tag and an offset, the rules by
// which the flags change, the archive record and the contacts' change notices.  Concrete
// contact classes hold the pieces and the model and supply the geometry.

#include "contact/icontact.h"
#include "core/thingdata.h"

namespace kavoro3d {

class Contact : public ThingData, public IContact {
public:
    static constexpr kavoro::TType typeId = 1283545988;

    explicit Contact(quint64 id = 0);
    ~Contact() override;

    // kavoro::IThing
    const kavoro::IThing* getIThing() const override { return this; }
    kavoro::IThing* getIThing() override { return this; }
    kavoro::TType getType() const override { return typeId; }
    QString getTypeName() const override = 0;
    const void* convertToType(kavoro::TType type) const override;
    void* convertToType(kavoro::TType type) override;
    kavoro::DVect getLocation() const override { return getPosition(); }
    kavoro::IContainer* getContainer() const override { return nullptr; }
    // Saves or restores the thing data (id, groups, extra values), the flag byte, the FID
    // and the offset.
    void archive(kavoro::IArchive& archive) override;

    // Stores the offset; with link, files the contact with both of its pieces.
    virtual void initialize(Piece* first, Piece* second, const DVect3& offset, bool link);
    // Unlinks the contact from its pieces.
    virtual void destroy();
    // A concrete class supplies its own; null here.
    virtual Contact* clone() const { return nullptr; }
    // Copies groups, flags (by the flag rules), never delete, FID and offset; returns false.
    virtual bool copy(const Contact* other);
    // A piece property changed (code from getNotify, value the property's name).
    virtual void notify(int code, const QVariant& value);

    // IContact: neutral answers that concrete classes override.
    QString getText() const override { return QString(); }
    bool getActive() const override { return active(); }
    const Piece* getEnd1() const override { return nullptr; }
    Piece* getEnd1() override { return nullptr; }
    const Piece* getEnd2() const override { return nullptr; }
    Piece* getEnd2() override { return nullptr; }
    bool getInhibit() const override { return inhibit(); }
    bool getAlwaysActive() const override { return alwaysActive(); }
    bool getNeverDelete() const override { return neverDelete(); }
    const IContactModel* getModel() const override { return nullptr; }
    IContactModel* getModel() override { return nullptr; }
    IContactModel* setModel(const IContactModel*, bool) override { return nullptr; }
    bool isMechanical() const override { return false; }
    bool isThermal() const override { return false; }
    void setInhibit(bool value) override;
    void setAlwaysActive(bool value) override { alwaysActive(value); }
    void setNeverDelete(bool value) override { neverDelete(value); }
    quint32 getFID() const override { return fid_; }
    void setActive(bool value) override { active(value); }
    // Tags the "fid" notice, then stores the FID.
    void setFID(quint32 fid) override;
    void setOffSet(const DVect3& offset) override { offset_ = offset; }
    DVect3 getOffSet() const override { return offset_; }
    // Asks the contact's typed container; false for a contact in no such container.
    bool amInterestedIn(const QString& name) const override;
    void clean() override {}
    QVariant getProperty(const QString&, Qt::CaseSensitivity) const override { return QVariant(); }
    bool setProperty(const QVariant&, const QString&, Qt::CaseSensitivity) override { return false; }
    unsigned getPropertyIndex(const QString&, Qt::CaseSensitivity) const override { return 0; }
    QString getPropertyName(unsigned) const override { return QString(); }
    void tagPropertyNotice() override;

    // The flag bits and their rules: an inhibited contact is never active nor always
    // active; an always-active one is active.
    bool inhibit() const { return flags_ & kInhibit; }
    bool alwaysActive() const { return flags_ & kAlwaysActive; }
    bool neverDelete() const { return flags_ & kNeverDelete; }
    bool active() const { return flags_ & kActive; }
    void inhibit(bool value);
    void alwaysActive(bool value);
    void neverDelete(bool value);
    void active(bool value);
    quint8 flags() const { return flags_; }

    // Plain access without notices.
    quint32 fid() const { return fid_; }
    void fid(quint32 fid) { fid_ = fid; }
    const DVect3& offset() const { return offset_; }
    void offset(const DVect3& offset) { offset_ = offset; }

    // The code of a piece-property notice name: 1 for the first name asked for, then 2...
    static int getNotify(const QString& name);

protected:
    // Tag the "group" and "extra" notices when group membership or extra values change.
    void groupHasChanged(unsigned slot) override;
    void extraWillChange(unsigned index) override;

private:
    static constexpr quint8 kInhibit = 1;
    static constexpr quint8 kAlwaysActive = 2;
    static constexpr quint8 kNeverDelete = 4;
    static constexpr quint8 kActive = 8;

    DVect3 offset_;
    quint8 flags_ = 0;
    quint32 fid_ = 0;
};

} // namespace kavoro3d
