#pragma once
// A command file as a source of command lines, read from a label or a line on.  The file
// is open only while the source is on top of the stack; reopened, it goes on where it stopped.

#include "parse/inputitem.h"
#include "io/iodeviceerror.h"

#include <QTextStream>

namespace kavoro3d {

class InputItemFile : public InputItem {
public:
    // Lines are handed out from the one after line on (0: from the first) or, with a label,
    // from the one after the line ":label".  Nothing is opened yet.
    InputItemFile(const QString& fileName, int line, const QString& label);
    ~InputItemFile() override;

    static const char* const type_;

    const char* getType() const override { return type_; }
    QString getName() const override;
    int getLineNumber() const override { return lineNumber_; }
    QString getPath() const override { return file_.fileName(); }
    // "call <path relative to the current directory> line <next line>".
    QString getOpenString(QList<QFileInfo>* files) const override;
    void addFiles() const override;
    // Raises "Error opening %1." or "Error accessing (seek) %1." with the absolute path.
    bool open() override;
    bool close() override;
    // Raises "Label %1 not found in file %2." when the label is not in the file, and "Input
    // line longer than %1 characters." at a line longer than kavoro::maxInputLine.
    QString input(const QString& prompt, const QString& start, bool flag) override;

private:
    // The next line of the file; raises "Input line longer than %1 characters." for a longer one.
    QString readLine();

    IODeviceError<QFile> file_;
    QTextStream stream_;
    qint64 savedPosition_ = 0;
    int startLine_;
    int lineNumber_ = 0;
    QString label_;
};

} // namespace kavoro3d
