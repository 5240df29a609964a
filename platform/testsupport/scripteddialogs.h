#pragma once
// A dialog service for GUI tests: it records every message box and file dialog the program
// asks for and answers from queues the test fills, so nothing waits for a person.  Installed
// for its lifetime.

#include "gravik005_64/dialogservice.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QStringList>

#include <deque>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace fraxotest {

class ScriptedDialogs : public didodave::DialogService {
public:
    struct Asked {
        QMessageBox::Icon icon;
        QString title;
        QString text;
    };

    ScriptedDialogs() { previous_ = didodave::DialogService::install(this); }
    ~ScriptedDialogs() override { didodave::DialogService::install(previous_); }

    // Answers for the next message boxes, in order; without one a box gets its default button,
    // else its first button.
    void answerNext(QMessageBox::StandardButton button) { buttons_.push_back(button); }
    // Answers for the next file dialogs, in order (an empty text cancels); a file dialog
    // without a queued answer is a test failure and is cancelled.
    void answerFile(const QString& path) { files_.push_back(path); }
    // Answers for the next boxes with buttons of their own (the index of the button; -1 closes
    // the box); without one a box gets its default button.
    void answerChoice(int index) { choices_.push_back({index, QString()}); }
    // The same, by the label of the button, wherever the box places it.
    void answerChoice(const QString& label) { choices_.push_back({-1, label}); }
    // An answer given on a test's behalf to the next box of buttons of its own whose text begins
    // with textStart, which is then not counted among the boxes asked: a question the test is not
    // about.  The answer is the button of that label, wherever the box places it.  It goes
    // before the answers queued by answerChoice.
    void answerUncounted(const QString& textStart, const QString& label) { uncounted_.push_back({textStart, label}); }
    // Drops the answers given on a test's behalf that no box took.
    void dropUncounted() { uncounted_.clear(); }
    bool hasQueuedChoice() const { return !choices_.empty(); }

    // Answers for the next dialogs of the program's own (runDialog), in order: the object name
    // of the button to press, or an empty text to close the dialog (Escape).  A dialog without
    // a queued answer is a test failure and ends with the result preset on it.
    void pressInDialog(const QString& buttonName) { presses_.push_back(buttonName); }
    // The button texts of each dialog of the program's own run so far, in order.
    const std::vector<QStringList>& dialogButtons() const { return dialogButtons_; }

    const std::vector<Asked>& asked() const { return asked_; }
    // The button texts of each box with buttons of its own asked so far, in order.
    const std::vector<QStringList>& choiceButtons() const { return choiceButtons_; }
    const QStringList& fileCaptions() const { return fileCaptions_; }
    // The filters of the file dialogs asked so far, in order.
    const QStringList& fileFilters() const { return fileFilters_; }
    // Where the file dialogs asked so far opened (the folder or file they were given), in order.
    const QStringList& fileStarts() const { return fileStarts_; }
    // The texts of every box asked so far, one a line (for failure messages).
    QString transcript() const {
        QStringList lines;
        for (const Asked& a : asked_) lines << a.title + QStringLiteral(": ") + a.text;
        return lines.join(QLatin1Char('\n'));
    }
    void clear() {
        asked_.clear();
        choiceButtons_.clear();
        dialogButtons_.clear();
        fileCaptions_.clear();
        fileFilters_.clear();
        fileStarts_.clear();
    }

    QMessageBox::StandardButton message(QMessageBox::Icon icon, QWidget*, const QString& title, const QString& text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) override {
        asked_.push_back({icon, title, text});
        if (!buttons_.empty()) {
            const QMessageBox::StandardButton b = buttons_.front();
            buttons_.pop_front();
            return b;
        }
        if (defaultButton != QMessageBox::NoButton) return defaultButton;
        for (int bit = QMessageBox::FirstButton; bit <= QMessageBox::LastButton; bit <<= 1)
            if (buttons.testFlag(static_cast<QMessageBox::StandardButton>(bit)))
                return static_cast<QMessageBox::StandardButton>(bit);
        return QMessageBox::NoButton;
    }
    int choose(QMessageBox::Icon icon, QWidget*, const QString& title, const QString& text,
               const QList<QPair<QString, QMessageBox::ButtonRole>>& choices, int defaultIndex) override {
        if (!uncounted_.empty() && text.startsWith(uncounted_.front().first)) {
            const QString label = uncounted_.front().second;
            uncounted_.pop_front();
            for (int i = 0; i < choices.size(); ++i)
                if (choices[i].first == label) return i;
            ADD_FAILURE() << "the box '" << text.toStdString() << "' has no button " << label.toStdString();
            return -1;
        }
        asked_.push_back({icon, title, text});
        QStringList labels;
        for (const auto& choice : choices) labels << choice.first;
        choiceButtons_.push_back(labels);
        if (!choices_.empty()) {
            auto [index, label] = choices_.front();
            choices_.pop_front();
            if (!label.isEmpty()) {
                index = static_cast<int>(labels.indexOf(label));
                if (index < 0) ADD_FAILURE() << "the box '" << text.toStdString() << "' has no button " << label.toStdString();
            }
            return index;
        }
        return defaultIndex >= 0 ? defaultIndex : (choices.isEmpty() ? -1 : 0);
    }
    QString openFileName(QWidget*, const QString& caption, const QString& start, const QString& filter) override {
        fileFilters_ << filter;
        fileStarts_ << start;
        return nextFile(caption);
    }
    QString saveFileName(QWidget*, const QString& caption, const QString& start, const QString& filter) override {
        fileFilters_ << filter;
        fileStarts_ << start;
        return nextFile(caption);
    }
    // Several files: one queued answer, its paths separated by line feeds (empty cancels).
    QStringList openFileNames(QWidget*, const QString& caption, const QString& start, const QString& filter) override {
        fileFilters_ << filter;
        fileStarts_ << start;
        const QString answer = nextFile(caption);
        return answer.isEmpty() ? QStringList() : answer.split(QLatin1Char('\n'));
    }
    QString directoryName(QWidget*, const QString& caption, const QString&) override { return nextFile(caption); }
    void about(QWidget*, const QString& title, const QString& text) override {
        asked_.push_back({QMessageBox::NoIcon, title, text});
    }

    // Records the dialog's title, label texts and button texts, then presses the queued button.
    int runDialog(QDialog* dialog) override {
        QStringList texts;
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            if (!label->text().isEmpty()) texts << label->text();
        QStringList buttons;
        for (const QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) buttons << button->text();
        asked_.push_back({QMessageBox::NoIcon, dialog->windowTitle(), texts.join(QLatin1Char('\n'))});
        dialogButtons_.push_back(buttons);
        if (presses_.empty()) {
            ADD_FAILURE() << "unexpected dialog '" << dialog->windowTitle().toStdString() << "'";
            return dialog->result();
        }
        const QString name = presses_.front();
        presses_.pop_front();
        if (name.isEmpty()) {
            dialog->reject();
            return dialog->result();
        }
        auto* button = dialog->findChild<QAbstractButton*>(name);
        if (button == nullptr) {
            ADD_FAILURE() << "dialog '" << dialog->windowTitle().toStdString() << "' has no button "
                          << name.toStdString();
            return dialog->result();
        }
        button->click();
        return dialog->result();
    }

private:
    QString nextFile(const QString& caption) {
        fileCaptions_ << caption;
        if (files_.empty()) {
            ADD_FAILURE() << "unexpected file dialog '" << caption.toStdString() << "'";
            return {};
        }
        const QString path = files_.front();
        files_.pop_front();
        return path;
    }

    didodave::DialogService* previous_ = nullptr;
    std::deque<QMessageBox::StandardButton> buttons_;
    std::deque<QString> files_;
    std::deque<std::pair<int, QString>> choices_;
    std::deque<std::pair<QString, QString>> uncounted_;
    std::deque<QString> presses_;
    std::vector<QStringList> dialogButtons_;
    std::vector<QStringList> choiceButtons_;
    std::vector<Asked> asked_;
    QStringList fileCaptions_;
    QStringList fileFilters_;
    QStringList fileStarts_;
};

} // namespace fraxotest
