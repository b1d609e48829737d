// The About box: its texts and the credits panel.
#include "support/WindowTestSupport.h"

#include "shell/AboutForm.h"
#include "ui/UserDialogs.h"
#include "ui/WindowSupport.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// Qt Test fixture: QTEST_MAIN runs every private slot as a test, calling init before and cleanup
// after each one.
class AboutFormTest : public QObject {
    Q_OBJECT

private:
    // Records what the form asks or tells the user, so a test can check the messages through Asked
    // and TextsOf instead of seeing modal boxes.
    ScriptedDialogs dialogs_;

private slots:
    void init() {
        // A fresh object for each test keeps messages from an earlier test from being counted, and
        // SetDialogs sends the program's dialogs to it.
        dialogs_ = ScriptedDialogs();
        SetDialogs(&dialogs_);
    }
    // Unhooks the recorder so nothing after the test keeps using this fixture's dialogs.
    void cleanup() { SetDialogs(nullptr); }

    void creditsComeFromTheCurrentDirectory() {
        QTemporaryDir dir;
        // Changes the working directory only for this scope, since the form looks for the credits
        // file in the current directory.
        CurrentDirectory cwd(dir.path());
        // The file is written with CRLF endings; the memo's text below has plain newlines, so
        // reading converts them.
        WriteBytes(dir.filePath("kviscredits4.txt"), "The team\r\nQt\r\n");
        TAboutForm about;
        QCOMPARE(about.windowTitle(), "About Kvistrel 4win");
        QCOMPARE(about.ProductName->text(), "Kvistrel WIN ");
        QCOMPARE(about.Version1->text(), "Version 4.023  januar 2006");
        about.show();
        QVERIFY(about.CreditsPanel->isHidden());

        about.CreditButton->click();
        QVERIFY(!about.CreditsPanel->isHidden());
        QVERIFY(about.CreditButton->isHidden());
        QCOMPARE(about.CreditMemo1->toPlainText(), "The team\nQt\n");
        QVERIFY(dialogs_.Asked.isEmpty());

        // Every showing starts without the credits.
        about.OKButton->click();
        // After OK the credits panel is closed again and the Credits button comes back, ready for
        // the next showing.
        QVERIFY(about.CreditsPanel->isHidden());
        QVERIFY(!about.CreditButton->isHidden());
    }

    void missingCreditsAreReportedOnce() {
        QTemporaryDir dir;
        CurrentDirectory cwd(dir.path());
        TAboutForm about;
        // Preset text shows that a failed read leaves the memo as it was.
        about.CreditMemo1->setPlainText("before");
        about.CreditButton->click();
        QCOMPARE(dialogs_.TextsOf("Warning").size(), 1);
        QVERIFY(dialogs_.TextsOf("Warning")[0].contains("kviscredits4.txt"));
        QCOMPARE(about.CreditMemo1->toPlainText(), "before");
    }

    void theShippedCreditsFileReads() {
        QTemporaryDir dir;
        CurrentDirectory cwd(dir.path());
        // KV_SOURCE_DIR is a string literal joined at compile time with the rest of the path, so
        // the test reads the credits file kept in the source tree.
        QVERIFY(QFile::copy(KV_SOURCE_DIR "/src/shell/resources/kviscredits4.txt",
                            dir.filePath("kviscredits4.txt")));
        TAboutForm about;
        about.CreditButton->click();
        QVERIFY(dialogs_.Asked.isEmpty());
        QVERIFY(about.CreditMemo1->toPlainText().contains("GoogleTest"));
    }

    // An installed program finds its files in share/kvistrel beside its bin folder, but a copy in
    // the current directory or beside the program still comes first.
    void programFilesAreFoundHereThenBesideThenInstalled() {
        // prefix plays the installation, with bin and share/kvistrel side by side; work is the
        // current directory.
        QTemporaryDir prefix, work;
        CurrentDirectory cwd(work.path());
        const QString bin = prefix.filePath("bin");
        QVERIFY(QDir().mkpath(bin) && QDir().mkpath(prefix.filePath("share/kvistrel")));
        // With the file in none of the three places the search gives an empty string.
        QVERIFY(FindProgramFile("kviscredits4.txt", bin).isEmpty());

        const QString installed = prefix.filePath("share/kvistrel/kviscredits4.txt");
        QVERIFY(WriteBytes(installed, "installed"));
        // Canonical paths are compared because the installed file is reached from bin by a path
        // that may be spelled differently from the one written.
        QCOMPARE(QFileInfo(FindProgramFile("kviscredits4.txt", bin)).canonicalFilePath(),
                 QFileInfo(installed).canonicalFilePath());
        QVERIFY(WriteBytes(bin + "/kviscredits4.txt", "beside"));
        // The copy beside bin wins over the installed one and comes back as bin plus the name,
        // exactly.
        QCOMPARE(FindProgramFile("kviscredits4.txt", bin), bin + "/kviscredits4.txt");
        QVERIFY(WriteBytes(work.filePath("kviscredits4.txt"), "here"));
        // The copy in the current directory wins over both others.
        QCOMPARE(QFileInfo(FindProgramFile("kviscredits4.txt", bin)).canonicalFilePath(),
                 QFileInfo(work.filePath("kviscredits4.txt")).canonicalFilePath());
    }
};

QTEST_MAIN(AboutFormTest)
#include "AboutFormTest.moc"
