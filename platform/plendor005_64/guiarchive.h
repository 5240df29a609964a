#pragma once
// The archive that the project file hands to the running program, so that the program keeps
// its own part of the project beside the GUI modules' blocks.
//
// On the project stream the program's part is one QByteArray: a state archive (header,
// checksum, blocks) written in save mode and read back whole in restore mode, so that a
// program that writes nothing, a project saved without a program, and a damaged part all
// leave the blocks after it readable.  The same object serves the restore pass and then, after
// setMode(Remap), the remap pass of the same bytes.

#include "pelmar005_64/iarchive.h"

#include <QDataStream>

#include <memory>

namespace kavoro {
class StateArchive;
}

namespace didodave {

class GuiArchive : public kavoro::IArchive {
public:
    enum Mode { Save, Restore, Remap };

    // Save: the routines write into memory and finish() puts the bytes onto stream.  Restore:
    // reads the program's part from stream at once; raises kavoro::Exception when the stream
    // ends early or the part is damaged.  Remap cannot be the first mode.
    GuiArchive(QDataStream& stream, Mode mode);
    ~GuiArchive() override;
    GuiArchive(const GuiArchive&) = delete;
    GuiArchive& operator=(const GuiArchive&) = delete;

    Mode mode() const { return mode_; }
    // Restore to Remap, after the restore pass: raises kavoro::Exception when the pass left
    // bytes unread or read past the end.
    void setMode(Mode mode);
    // Save: writes the part onto the stream (once; later calls do nothing).
    void finish();
    // Restore: true when the part holds nothing (saved without a program that keeps one).
    bool isEmpty() const;
    // Restore: skips the program's part without reading it.
    static void skip(QDataStream& stream);

    QDataStream& getDataStream() override;
    qint64 lookupPointer(const void* pointer, bool mustExist) override;
    void* lookupIndex(qint64 index) const override;
    void storePointer(qint64 index, void* pointer) override;
    void movePointer(const void* from, void* to) override;
    bool isSave() const override { return mode_ == Save; }
    bool isRestore() const override { return mode_ == Restore; }
    bool isRemap() const override { return mode_ == Remap; }
    unsigned version(unsigned current, const char* name) override;
    void warning(const QString& text) override;
    bool sixtyFour() const override;
    void setSixtyFour(bool sixtyFour) override;

private:
    QDataStream& stream_;
    Mode mode_;
    bool finished_ = false;
    std::unique_ptr<kavoro::StateArchive> archive_;
};

} // namespace didodave
