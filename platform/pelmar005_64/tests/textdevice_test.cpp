// The text devices and the kernel input: requests reach the output or host they are meant for.
#include "pelmar005_64/kernelinput.h"
#include "pelmar005_64/textodevice.h"
#include "pelmar005_64/textstream.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

using namespace kavoro;

// A text output that writes into a buffer and notes the pagination requests it gets.
class NotingOutput : public TextODevice {
public:
    // QIODevice refuses writes while closed, so the device opens itself before a stream can use
    // it.
    NotingOutput() { open(QIODevice::WriteOnly); }
    void setLocalPaginationOn(const QString& header) override { calls << "on:" + header; }
    void setLocalPaginationOff() override { calls << "off"; }
    void setRecordHeader(bool on) override { calls << (on ? "record" : "norecord"); }
    void setHeader(const QString& header) override { calls << "header:" + header; }
    QByteArray written;
    QStringList calls;

protected:
    // Returning the full size tells QIODevice that every byte was taken; a smaller number would
    // mean a partial write.
    qint64 writeData(const char* data, qint64 size) override {
        written.append(data, size);
        return size;
    }
};

TEST(TextStream, WritesIntoItsTextOutputAndPassesItsRequestsOn) {
    NotingOutput output;
    TextStream stream;
    // The cast picks the text output overload; through it the stream can pass on pagination and
    // header requests as well as text.
    stream.setDevice(static_cast<ITextOutput*>(&output));
    {
        // Both guards undo their request on destruction, and locals die in reverse order, so
        // "norecord" is noted before "off". The enclosing block ends them before the checks.
        TextStream::Pagination page(stream, "title");
        TextStream::Header header(stream);
        // Qt::endl also flushes, which pushes the line out of the stream's buffer.
        stream << "line" << Qt::endl;
        stream.setHeader("second");
    }
    EXPECT_EQ(output.written, QByteArray("line\n"));
    EXPECT_EQ(output.calls, QStringList({"on:title", "record", "header:second", "norecord", "off"}));
    EXPECT_FALSE(stream.isPaginated());
    // The header set inside the block outlasts the pagination guard that began with "title".
    EXPECT_EQ(stream.header(), "second");

    // Text sent to a device as a text output lands in the device before the call returns.
    output.sendOutput("more");
    EXPECT_EQ(output.written, QByteArray("line\nmore"));
}

TEST(TextStream, OnAPlainDeviceKeepsItsRequestsToItself) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TextStream stream;
    stream.setDevice(&buffer);
    stream.setLocalPaginationOn("h");
    stream.sendOutput("x");
    EXPECT_TRUE(stream.isPaginated());
    // With only a QIODevice set there is no text output to notify, yet the stream still records
    // that pagination is on.
    EXPECT_EQ(stream.textOutput(), nullptr);
    EXPECT_EQ(buffer.data(), QByteArray("x"));
}

class ScriptedHost : public IKernelInput {
public:
    bool autoTestMode() const override { return autoTest; }
    void interruptCheck() override { ++interrupts; }
    // The state is fetched during the call, so the calculator may be a local of the caller.
    void safeInterruptCheck(KernelInputStateCalculator* c) override { state = c->getState(); }
    // Writes through the pointer unconditionally, so callers must pass a real string.
    bool wasError(QString* message) const override {
        *message = "last error";
        return true;
    }
    // Answers 2 whatever is asked, which differs from the 1 given without a host, so the two paths
    // can't be confused.
    unsigned prompt(const QString& q, const QString& answers, const QString& keys, unsigned, unsigned) override {
        asked = q + "|" + answers + "|" + keys;
        return 2;
    }
    bool autoTest = false;
    int interrupts = 0;
    QString state;
    QString asked;
};

class FixedState : public KernelInput::StateCalculator {
public:
    // The trailing space shows whether the text arrives unaltered.
    QString getState() override { return "(1,4) "; }
};

TEST(KernelInput, PassesEveryRequestToItsHostAndIsTheGlobalOneWhileItLives) {
    ScriptedHost host;
    {
        KernelInput input(&host);
        EXPECT_EQ(KernelInput::global_, &input);
        EXPECT_FALSE(input.autoTestMode());
        // Changed after the input was built: the new answer proves that the host is asked on each
        // call, not once at construction.
        host.autoTest = true;
        EXPECT_TRUE(input.autoTestMode());
        EXPECT_TRUE(input.isNonInteractive());
        input.interruptCheck();
        EXPECT_EQ(host.interrupts, 1);
        FixedState state;
        input.safeInterruptCheck(&state);
        EXPECT_EQ(host.state, "(1,4) ");
        QString message;
        EXPECT_TRUE(input.wasError(&message));
        EXPECT_EQ(message, "last error");
        EXPECT_EQ(input.prompt("Sure?", "Yes,No", "yn", 1, 2), 2u);
        EXPECT_EQ(host.asked, "Sure?|Yes,No|yn");
    }
    // The destructor at the end of the block has cleared the global pointer, so nothing is left
    // pointing at a dead local.
    EXPECT_EQ(KernelInput::global_, nullptr);

    // Without a host nothing is interrupted, no error is reported and a prompt takes the first answer.
    KernelInput alone(nullptr);
    alone.interruptCheck();
    QString message;
    EXPECT_FALSE(alone.wasError(&message));
    EXPECT_EQ(alone.prompt("Sure?", "Yes,No", "yn", 1, 2), 1u);
    EXPECT_FALSE(alone.autoTestMode());
}

} // namespace
