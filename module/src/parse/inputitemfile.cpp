/*
 * Reads commands through a text stream that stays attached to its file while the file is closed
 * and reopened. input() first looks for the label, if one is set, then drops lines up to
 * startLine_, which it advances so that the next call takes the following line.
 */
#include "parse/inputitemfile.h"

#include "ostrel005_64/currentdirectory.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/itextio.h"
#include "pelmar005_64/kernelinput.h"

#include <QDir>

namespace kavoro3d {

const char* const InputItemFile::type_ = "file";

InputItemFile::InputItemFile(const QString& fileName, int line, const QString& label)
    : startLine_(line), label_(label) {
    // Made absolute at once, so that a later change of the working directory cannot redirect a
    // reopen.
    const QString path = QFileInfo(fileName).absoluteFilePath();
    file_.setFileName(path);
    file_.setErrorName(path);
    stream_.setDevice(&file_);
}

InputItemFile::~InputItemFile() { stream_.setDevice(nullptr); }

QString InputItemFile::getName() const { return QDir::cleanPath(file_.fileName()); }

QString InputItemFile::getOpenString(QList<QFileInfo>* files) const {
    if (files)
        files->append(QFileInfo(file_.fileName()));
    return QStringLiteral("call ") + kavoro::getCurrentDirectoryObject().relativeFilePath(file_.fileName()) +
           QStringLiteral(" line ") + QString::number(startLine_ + 1);
}

void InputItemFile::addFiles() const {
    if (kavoro::KernelInput::global_)
        kavoro::KernelInput::global_->addFile(file_.fileName(), QStringLiteral("data"));
}

bool InputItemFile::open() {
    file_.open(QIODevice::ReadOnly | QIODevice::Text);
    file_.seek(savedPosition_);
    addFiles();
    return true;
}

bool InputItemFile::close() {
    if (file_.isOpen()) {
        // The device may be ahead of the lines handed out, but the stream keeps what it has
        // buffered, so after the seek in open() nothing is lost or repeated.
        savedPosition_ = file_.pos();
        file_.close();
    }
    return true;
}

QString InputItemFile::readLine() {
    // One character over the limit is enough to detect a longer line without reading all of it.
    QString line = stream_.readLine(kavoro::maxInputLine + 1);
    if (line.size() > kavoro::maxInputLine)
        throw kavoro::Exception(QStringLiteral("Input line longer than %1 characters."), kavoro::maxInputLine);
    return line;
}

QString InputItemFile::input(const QString&, const QString&, bool) {
    if (!label_.isEmpty()) {
        while (!stream_.atEnd()) {
            ++lineNumber_;
            const QString line = readLine();
            if (line.startsWith(QLatin1Char(':')) && line.mid(1) == label_) {
                label_.clear();
                break;
            }
        }
        if (!label_.isEmpty())
            throw kavoro::Exception(QStringLiteral("Label %1 not found in file %2."), label_, file_.fileName());
    }
    QString line;
    // With startLine_ at 5 on the first call, five lines are dropped and the sixth is returned.
    do {
        ++lineNumber_;
        // Label lines are passed over without being counted.
        do
            line = readLine();
        while (line.startsWith(QLatin1Char(':')) && !stream_.atEnd());
    } while (!stream_.atEnd() && lineNumber_ <= startLine_);
    ++startLine_;
    if (line.startsWith(QLatin1Char(':')))
        return QString(); // a label as the file's last line ends it
    // An empty text would make the stack drop this file, so a blank line before the end becomes
    // one space.
    if (line.isEmpty() && !stream_.atEnd())
        return QStringLiteral(" ");
    return line;
}

} // namespace kavoro3d
