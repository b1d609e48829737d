// The About box with its credits panel.
#include "shell/AboutForm.h"

#include "model/FileIO.h"
#include "ui/UserDialogs.h"
#include "ui/WindowSupport.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

// The panels and buttons are placed at fixed pixel positions rather than by layouts, so
// setFixedSize at the end has to match them. InitShellResources runs before the pixmap below is
// loaded from a ":/" resource path.
TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent) {
    InitShellResources();
    setObjectName("AboutForm");
    setWindowTitle("About Kvistrel 4win");
    setModal(true);

    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Sunken);
    Panel1->setGeometry(8, 8, 384, 216);

    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setObjectName("ProgramIcon");
    // KeepAspectRatio fits the picture inside the 150 by 100 label without stretching it.
    ProgramIcon->setPixmap(QPixmap(":/kvshell/passage.png")
                               .scaled(150, 100, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    ProgramIcon->setGeometry(8, 8, 150, 100);

    QFont big = font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    ProductName = new QLabel("Kvistrel WIN ", Panel1);
    ProductName->setObjectName("ProductName");
    ProductName->setFont(big);
    ProductName->setGeometry(170, 16, 206, 28);
    Version1 = new QLabel("Version 4.023  januar 2006", Panel1);
    Version1->setObjectName("Version1");
    Version1->setGeometry(170, 52, 206, 20);
    Copyright = new QLabel("Free software from the Kvistrel team", Panel1);
    Copyright->setObjectName("Copyright");
    Copyright->setGeometry(8, 124, 368, 20);
    Comments = new QLabel("Processing, loop correction and plotting of cave survey data.", Panel1);
    Comments->setObjectName("Comments");
    Comments->setWordWrap(true);
    Comments->setGeometry(8, 150, 368, 56);

    CreditsPanel = new QFrame(this);
    CreditsPanel->setObjectName("CreditsPanel");
    // The credits panel takes Panel1's exact rectangle, so once shown and raised it covers the
    // product panel in place. The dialog itself does not grow.
    CreditsPanel->setGeometry(Panel1->geometry());
    auto* creditsLayout = new QVBoxLayout(CreditsPanel);
    creditsLayout->setContentsMargins(0, 0, 0, 0);
    CreditMemo1 = new QPlainTextEdit(CreditsPanel);
    CreditMemo1->setObjectName("CreditMemo1");
    CreditMemo1->setReadOnly(true);
    CreditMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont mono("Courier New");
    mono.setStyleHint(QFont::Monospace);
    CreditMemo1->setFont(mono);
    QPalette aqua = CreditMemo1->palette();
    aqua.setColor(QPalette::Base, QColor(0, 255, 255));
    aqua.setColor(QPalette::Text, Qt::black);
    CreditMemo1->setPalette(aqua);
    creditsLayout->addWidget(CreditMemo1);
    // The panel stays hidden until Credits is clicked; hideEvent hides it again.
    CreditsPanel->hide();

    OKButton = new QPushButton("OK", this);
    OKButton->setObjectName("OKButton");
    OKButton->setDefault(true);
    OKButton->setGeometry(112, 236, 80, 28);
    CreditButton = new QPushButton("Credits", this);
    CreditButton->setObjectName("CreditButton");
    CreditButton->setGeometry(208, 236, 80, 28);

    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CreditButton, &QPushButton::clicked, this, &TAboutForm::CreditButtonClick);

    // The size has to hold the buttons: they start at y 236 and are 28 high, so they end at 264,
    // inside the height of 276.
    setFixedSize(400, 276);
    // The dialog is centred on the primary screen's usable area. With no screen it keeps Qt's
    // default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// The panel is shown and the button hidden before the file is read, so on a failed read the panel
// is still shown, either empty or holding text from an earlier click.
void TAboutForm::CreditButtonClick() {
    CreditsPanel->show();
    CreditsPanel->raise();
    CreditButton->hide();
    // An empty path means the file was not found. The preset reason is then the text the warning
    // shows, and the same variable is also passed to ReadWholeFile.
    const QString path = FindProgramFile(kCreditsFileName);
    std::string bytes;
    std::string reason =
        "No such file in the current directory, beside the program or in share/kvistrel.";
    if (path.isEmpty() || !ReadWholeFile(ToFileName(path), bytes, reason)) {
        Dialogs().Warning(FileOpenError(kCreditsFileName, reason));
        return;
    }
    // The bytes are read as Windows-1252, and CRLF pairs become single newlines before the text
    // goes into the memo.
    QString text = DecodeWindows1252(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    CreditMemo1->setPlainText(text);
}

// Hiding the dialog puts back the product panel and the Credits button, so the next time it is
// shown it starts there. The memo keeps its text.
void TAboutForm::hideEvent(QHideEvent* event) {
    CreditsPanel->hide();
    CreditButton->show();
    QDialog::hideEvent(event);
}
