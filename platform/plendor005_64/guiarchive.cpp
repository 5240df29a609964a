/*
 * Wraps a state archive so that its bytes travel as one length-prefixed block on the project
 * stream. Saving collects everything in memory until finish writes it out; restoring takes the
 * whole block in the constructor, and the same archive then serves the remap pass. The remaining
 * calls pass straight through to the inner archive.
 */
#include "guiarchive.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/statearchive.h"

#include <QBuffer>

namespace didodave {

namespace {

// The byte array brings its own length, so the stream ends up just after the part, whatever the
// part contains.
QByteArray readPart(QDataStream& stream) {
    QByteArray bytes;
    stream >> bytes;
    if (stream.status() != QDataStream::Ok)
        throw kavoro::Exception(QStringLiteral("Project file damaged: the program's part is cut short."));
    return bytes;
}

} // namespace

GuiArchive::GuiArchive(QDataStream& stream, Mode mode) : stream_(stream), mode_(mode) {
    if (mode == Save) {
        archive_ = std::make_unique<kavoro::StateArchive>();
    } else if (mode == Restore) {
        const QByteArray bytes = readPart(stream);
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        archive_ = std::make_unique<kavoro::StateArchive>(buffer);
    } else {
        throw kavoro::Exception(QStringLiteral("A project archive is remapped only after its restore."));
    }
}

GuiArchive::~GuiArchive() = default;

void GuiArchive::setMode(Mode mode) {
    if (mode == mode_) return;
    // Restore to Remap is the one change allowed; asking for the current mode again returned
    // above.
    if (mode_ != Restore || mode != Remap)
        throw kavoro::Exception(QStringLiteral("A project archive goes only from restore to remap."));
    archive_->remap();
    mode_ = Remap;
}

void GuiArchive::finish() {
    if (mode_ != Save || finished_) return;
    // Set before writing, so a repeated call adds no second block. Without a call to finish,
    // nothing reaches the stream.
    finished_ = true;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    archive_->finish(buffer);
    stream_ << buffer.data();
}

// False in the other modes, even for a save that has written nothing yet.
bool GuiArchive::isEmpty() const { return mode_ == Restore && archive_->remaining() == 0; }

// The bytes are read and dropped; a part that is cut short still throws.
void GuiArchive::skip(QDataStream& stream) { readPart(stream); }

QDataStream& GuiArchive::getDataStream() { return archive_->getDataStream(); }
qint64 GuiArchive::lookupPointer(const void* pointer, bool mustExist) {
    return archive_->lookupPointer(pointer, mustExist);
}
void* GuiArchive::lookupIndex(qint64 index) const { return archive_->lookupIndex(index); }
void GuiArchive::storePointer(qint64 index, void* pointer) { archive_->storePointer(index, pointer); }
void GuiArchive::movePointer(const void* from, void* to) { archive_->movePointer(from, to); }
unsigned GuiArchive::version(unsigned current, const char* name) { return archive_->version(current, name); }
void GuiArchive::warning(const QString& text) { archive_->warning(text); }
bool GuiArchive::sixtyFour() const { return archive_->sixtyFour(); }
void GuiArchive::setSixtyFour(bool sixtyFour) { archive_->setSixtyFour(sixtyFour); }

} // namespace didodave
