// Every question the windows put to the user, behind one interface so tests can answer them.
#include "ui/UserDialogs.h"

#include "plot/PaperExportDialog.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// Built on first use and used whenever no other dialogs are installed.
QtUserDialogs& QtDialogs() {
    static QtUserDialogs dialogs;
    return dialogs;
}

// Not owned. It must stay alive while installed, and nullptr selects the Qt dialogs.
UserDialogs* installed = nullptr;

// When no application window is active, this is null and the boxes open without a parent.
QWidget* Owner() {
    return QApplication::activeWindow();
}

QString Caption() {
    return QApplication::applicationDisplayName();
}

} // namespace

// installed is read on each call, so SetDialogs takes effect from the next question on.
UserDialogs& Dialogs() {
    return installed != nullptr ? *installed : QtDialogs();
}

void SetDialogs(UserDialogs* dialogs) {
    installed = dialogs;
}

void QtUserDialogs::Notice(const QString& text) {
    QMessageBox::information(Owner(), Caption(), text);
}

void QtUserDialogs::Warning(const QString& text) {
    QMessageBox::warning(Owner(), Caption(), text);
}

void QtUserDialogs::Report(const QString& text, const QStringList& lines) {
    // Child widgets are parented to the box on the stack, so they are freed when it goes out of
    // scope after exec returns.
    QDialog box(Owner());
    box.setWindowTitle(Caption());
    auto* layout = new QVBoxLayout(&box);
    layout->addWidget(new QLabel(text, &box));
    auto* list = new QPlainTextEdit(&box);
    list->setReadOnly(true);
    // With no wrapping, each message stays on one line of its own.
    list->setLineWrapMode(QPlainTextEdit::NoWrap);
    list->setPlainText(lines.join('\n'));
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    layout->addWidget(buttons);
    box.resize(560, 320);
    box.exec();
}

bool QtUserDialogs::YesNo(const QString& text, bool warning) {
    const auto answer =
        warning
            ? QMessageBox::warning(Owner(), Caption(), text, QMessageBox::Yes | QMessageBox::No)
            : QMessageBox::question(Owner(), Caption(), text, QMessageBox::Yes | QMessageBox::No);
    // Any answer but Yes returns false.
    return answer == QMessageBox::Yes;
}

UserDialogs::Answer QtUserDialogs::YesNoCancel(const QString& text) {
    const auto answer = QMessageBox::question(
        Owner(), Caption(), text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Yes)
        return Answer::Yes;
    if (answer == QMessageBox::No)
        return Answer::No;
    // Any other way of closing the box is treated as Cancel.
    return Answer::Cancel;
}

UserDialogs::Answer QtUserDialogs::SaveDiscardCancel(const QString& text) {
    const auto answer = QMessageBox::question(
        Owner(), Caption(), text, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
        QMessageBox::Save);
    // Save is the default button. Save and Discard map to Yes and No, so callers read the answer
    // as they read YesNoCancel's.
    if (answer == QMessageBox::Save)
        return Answer::Yes;
    if (answer == QMessageBox::Discard)
        return Answer::No;
    return Answer::Cancel;
}

std::optional<QString> QtUserDialogs::TextInput(const QString& caption, const QString& prompt,
                                                const QString& initial) {
    bool ok = false;
    QString text = QInputDialog::getText(Owner(), caption, prompt, QLineEdit::Normal, initial, &ok);
    // Only a cancel gives nothing; an accepted empty text comes back as an empty string.
    if (!ok)
        return std::nullopt;
    return text;
}

QString QtUserDialogs::OpenFileName(const QString& caption, const QString& dir,
                                    const QString& filter) {
    return QFileDialog::getOpenFileName(Owner(), caption, dir, filter);
}

QString QtUserDialogs::SaveFileName(const QString& caption, const QString& dir,
                                    const QString& filter) {
    return QFileDialog::getSaveFileName(Owner(), caption, dir, filter);
}

std::optional<QColor> QtUserDialogs::Colour(const QColor& initial) {
    const QColor colour = QColorDialog::getColor(initial, Owner());
    // QColorDialog returns an invalid colour on cancel, and that is how a cancel is detected.
    if (!colour.isValid())
        return std::nullopt;
    return colour;
}

std::optional<QFont> QtUserDialogs::Font(const QFont& initial) {
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, initial, Owner());
    // getFont returns a font even on cancel, so the ok flag decides.
    if (!ok)
        return std::nullopt;
    return font;
}

std::optional<TPaperChoice> QtUserDialogs::PaperChoice(const QString& caption,
                                                       const TPaperChoice& initial,
                                                       const TPaperDescriber& describe) {
    TPaperExportDialog box(initial, describe, Owner());
    box.setWindowTitle(caption);
    // Choice is read only after the dialog was accepted.
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.Choice();
}

// Qt has no tone generator; the system bell stands in for the 400 Hz beep.
void QtUserDialogs::Beep() {
    QApplication::beep();
}

QStringList ScriptedDialogs::TextsOf(const QString& kind) const {
    QStringList texts;
    // The order in which the questions were asked is kept.
    for (const Question& q : Asked)
        if (q.Kind == kind)
            texts << q.Text;
    return texts;
}

void ScriptedDialogs::Notice(const QString& text) {
    Asked.append({"Notice", text, {}});
}

void ScriptedDialogs::Warning(const QString& text) {
    Asked.append({"Warning", text, {}});
}

void ScriptedDialogs::Report(const QString& text, const QStringList& lines) {
    Asked.append({"Report", text, lines});
}

bool ScriptedDialogs::YesNo(const QString& text, bool /*warning*/) {
    // takeFirst consumes each answer, so queued answers go to the questions in the order they are
    // asked. The warning flag is not recorded.
    Asked.append({"YesNo", text, {}});
    return YesNoAnswers.isEmpty() ? false : YesNoAnswers.takeFirst();
}

UserDialogs::Answer ScriptedDialogs::YesNoCancel(const QString& text) {
    // SaveDiscardCancel is not overridden here, so it is recorded as "YesNoCancel" and answered
    // from this queue.
    Asked.append({"YesNoCancel", text, {}});
    return YesNoCancelAnswers.isEmpty() ? Answer::Cancel : YesNoCancelAnswers.takeFirst();
}

std::optional<QString> ScriptedDialogs::TextInput(const QString& /*caption*/, const QString& prompt,
                                                  const QString& initial) {
    // The prompt is recorded, not the caption, and the initial text goes in Lines.
    Asked.append({"TextInput", prompt, {initial}});
    return TextAnswers.isEmpty() ? std::nullopt : TextAnswers.takeFirst();
}

QString ScriptedDialogs::OpenFileName(const QString& caption, const QString& /*dir*/,
                                      const QString& /*filter*/) {
    Asked.append({"OpenFileName", caption, {}});
    // Open and save share the FileNames queue, so the queued names must follow the order of both
    // kinds of question.
    return FileNames.isEmpty() ? QString() : FileNames.takeFirst();
}

QString ScriptedDialogs::SaveFileName(const QString& caption, const QString& dir,
                                      const QString& /*filter*/) {
    Asked.append({"SaveFileName", caption, {dir}});
    return FileNames.isEmpty() ? QString() : FileNames.takeFirst();
}

std::optional<QColor> ScriptedDialogs::Colour(const QColor& initial) {
    // The colour is recorded by its name, in #rrggbb form.
    Asked.append({"Colour", initial.name(), {}});
    return ColourAnswers.isEmpty() ? std::nullopt : ColourAnswers.takeFirst();
}

std::optional<QFont> ScriptedDialogs::Font(const QFont& initial) {
    Asked.append({"Font", initial.family(), {}});
    return FontAnswers.isEmpty() ? std::nullopt : FontAnswers.takeFirst();
}

std::optional<TPaperChoice> ScriptedDialogs::PaperChoice(const QString& caption,
                                                         const TPaperChoice& initial,
                                                         const TPaperDescriber& describe) {
    // describe, when set, is called once on the initial choice so that its text is recorded.
    Asked.append({"PaperChoice", caption, {describe ? describe(initial).Text : QString()}});
    PaperOffered.append(initial);
    return PaperAnswers.isEmpty() ? std::nullopt : PaperAnswers.takeFirst();
}

void ScriptedDialogs::Beep() {
    // A beep is recorded with empty text and no lines.
    Asked.append({"Beep", {}, {}});
}
