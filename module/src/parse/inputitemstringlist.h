#pragma once
// A list of command strings as a source of command lines.

#include "parse/inputitem.h"

#include <QStringList>

namespace kavoro3d {

class InputItemStringList : public InputItem {
public:
    // line: the number of the line before the first one handed out.
    InputItemStringList(const QStringList& lines, const QString& name, unsigned line, bool listFlag,
                        bool safeInterrupt);

    static const char* const type_;

    const char* getType() const override { return type_; }
    QString getName() const override { return name_; }
    int getLineNumber() const override { return int(lineNumber_); }
    QString input(const QString& prompt, const QString& start, bool flag) override;
    bool getListFlag() const { return listFlag_; }

private:
    QStringList lines_;
    qsizetype next_ = 0;
    QString name_;
    unsigned lineNumber_;
    bool listFlag_;
};

} // namespace kavoro3d
