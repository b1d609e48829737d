// Every question the windows put to the user, behind one interface so tests can answer them.
#pragma once

#include "plot/PaperLayout.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

// What a drawing is exported as: the window's picture as it stands, or a map on paper.
struct TPaperChoice {
    bool Window = true;
    TPaperSettings Paper{}; // when not Window
};
// The line under the paper choice: the scale and sheets it gives, or why it cannot be used.
struct TPaperPreview {
    QString Text;
    bool Usable = true;
};
using TPaperDescriber = std::function<TPaperPreview(const TPaperChoice&)>;

class UserDialogs {
public:
    enum class Answer { Yes, No, Cancel };

    virtual ~UserDialogs() = default;
    virtual void Notice(const QString& text) = 0;  // information with an OK button
    virtual void Warning(const QString& text) = 0; // an error or warning with an OK button
    // A long list of messages in one scrollable box (one line each).
    virtual void Report(const QString& text, const QStringList& lines) = 0;
    virtual bool YesNo(const QString& text, bool warning = false) = 0;
    virtual Answer YesNoCancel(const QString& text) = 0;
    // Before unsaved work would be dropped: Yes saves, No discards. The Qt boxes name the buttons
    // Save, Discard and Cancel; others answer it as a YesNoCancel.
    virtual Answer SaveDiscardCancel(const QString& text) { return YesNoCancel(text); }
    virtual std::optional<QString> TextInput(const QString& caption, const QString& prompt,
                                             const QString& initial) = 0;
    // Empty when cancelled. filter uses Qt's "Name (*.ext);;..." form.
    virtual QString OpenFileName(const QString& caption, const QString& dir,
                                 const QString& filter) = 0;
    virtual QString SaveFileName(const QString& caption, const QString& dir,
                                 const QString& filter) = 0;
    virtual std::optional<QColor> Colour(const QColor& initial) = 0;
    virtual std::optional<QFont> Font(const QFont& initial) = 0;
    // Sheet, scale and margin of an export, starting from initial; describe tells what a choice
    // gives. Nothing when cancelled.
    virtual std::optional<TPaperChoice> PaperChoice(const QString& caption,
                                                    const TPaperChoice& initial,
                                                    const TPaperDescriber& describe) = 0;
    virtual void Beep() = 0;
};

// The dialogs in force: the Qt ones unless a test installed others.
UserDialogs& Dialogs();
// nullptr restores the Qt dialogs. The caller keeps ownership.
void SetDialogs(UserDialogs* dialogs);

// Modal Qt boxes parented to the active window.
class QtUserDialogs : public UserDialogs {
public:
    void Notice(const QString& text) override;
    void Warning(const QString& text) override;
    void Report(const QString& text, const QStringList& lines) override;
    bool YesNo(const QString& text, bool warning = false) override;
    Answer YesNoCancel(const QString& text) override;
    Answer SaveDiscardCancel(const QString& text) override;
    std::optional<QString> TextInput(const QString& caption, const QString& prompt,
                                     const QString& initial) override;
    QString OpenFileName(const QString& caption, const QString& dir,
                         const QString& filter) override;
    QString SaveFileName(const QString& caption, const QString& dir,
                         const QString& filter) override;
    std::optional<QColor> Colour(const QColor& initial) override;
    std::optional<QFont> Font(const QFont& initial) override;
    std::optional<TPaperChoice> PaperChoice(const QString& caption, const TPaperChoice& initial,
                                            const TPaperDescriber& describe) override;
    void Beep() override;
};

// Answers from queues filled beforehand and records every question, so no test blocks on a box.
// An empty queue answers No, Cancel or nothing.
class ScriptedDialogs : public UserDialogs {
public:
    struct Question {
        QString Kind; // "Notice", "Warning", "Report", "YesNo", "YesNoCancel", "TextInput",
                      // "OpenFileName", "SaveFileName", "Colour", "Font", "PaperChoice", "Beep"
        QString Text;
        QStringList Lines; // of a report; the offered directory or name of a save; the
                           // description of the offered paper choice
    };

    QList<QString> FileNames; // for OpenFileName and SaveFileName; "" cancels
    QList<bool> YesNoAnswers;
    QList<Answer> YesNoCancelAnswers;
    QList<std::optional<QString>> TextAnswers;
    QList<std::optional<QColor>> ColourAnswers;
    QList<std::optional<QFont>> FontAnswers;
    QList<std::optional<TPaperChoice>> PaperAnswers;
    QList<TPaperChoice> PaperOffered; // the initial choice of every paper question
    QList<Question> Asked;

    // Texts of the questions of one kind, in order.
    QStringList TextsOf(const QString& kind) const;
    void Clear() {
        Asked.clear();
        PaperOffered.clear();
    }

    void Notice(const QString& text) override;
    void Warning(const QString& text) override;
    void Report(const QString& text, const QStringList& lines) override;
    bool YesNo(const QString& text, bool warning = false) override;
    Answer YesNoCancel(const QString& text) override;
    std::optional<QString> TextInput(const QString& caption, const QString& prompt,
                                     const QString& initial) override;
    QString OpenFileName(const QString& caption, const QString& dir,
                         const QString& filter) override;
    QString SaveFileName(const QString& caption, const QString& dir,
                         const QString& filter) override;
    std::optional<QColor> Colour(const QColor& initial) override;
    std::optional<QFont> Font(const QFont& initial) override;
    std::optional<TPaperChoice> PaperChoice(const QString& caption, const TPaperChoice& initial,
                                            const TPaperDescriber& describe) override;
    void Beep() override;
};
