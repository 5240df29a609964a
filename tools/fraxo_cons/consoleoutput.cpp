#include "consoleoutput.h"

#include <QStringList>

namespace fraxocons {

ConsoleOutput::ConsoleOutput(std::FILE* out, std::FILE* err, bool progressLine)
    : out_(out), err_(err), progressLine_(progressLine) {}

void ConsoleOutput::print(std::FILE* stream, const char* prefix, const QString& message) {
    if (!isOutputActive()) return;
    closeProgressLine();
    // Messages may end with line feeds of their own; blank tails would only add empty lines.
    QString text = message;
    while (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    const QStringList lines = text.split(QLatin1Char('\n'));
    QByteArray bytes;
    for (const QString& line : lines) bytes += prefix + line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

void ConsoleOutput::information(const QString& message) { print(out_, "--- ", message); }

void ConsoleOutput::warning(const QString& message, unsigned int, int, const QString&) {
    print(out_, "+++ ", message);
}

void ConsoleOutput::error(const QString& message, int, const QString&, bool) { print(err_, "*** ", message); }

void ConsoleOutput::progress(int percent, const QString& text) {
    if (!isOutputActive() || !progressLine_) return;
    if (percent == ProgressBegin) {
        closeProgressLine();
        title_ = text;
        percent = 0;
    }
    if (percent >= ProgressEnd) {
        if (lineOpen_) {
            std::fprintf(out_, "\r%s 100%%\n", title_.toUtf8().constData());
            std::fflush(out_);
        }
        lineOpen_ = false;
        return;
    }
    const QString label = text.isEmpty() || text == title_ ? title_ : title_ + QStringLiteral(" ") + text;
    // The escape clears what a longer earlier line left behind.
    std::fprintf(out_, "\r\x1b[K%s %3d%%", label.toUtf8().constData(), qBound(0, percent, 100));
    std::fflush(out_);
    lineOpen_ = true;
}

void ConsoleOutput::waitNotice(bool show, const QString& text) {
    if (show && !text.isEmpty()) information(text);
}

void ConsoleOutput::cyclingOutput(unsigned int type, const QStringList& list) {
    // Titles and rows of the cycling output as tab-separated lines; the end marker has none.
    if (type <= 1 && !list.isEmpty()) information(list.join(QLatin1Char('\t')));
}

void ConsoleOutput::closeProgressLine() {
    if (!lineOpen_) return;
    std::fputc('\n', out_);
    std::fflush(out_);
    lineOpen_ = false;
}

} // namespace fraxocons
