// The export's paper question: the window's picture or a sheet, its turn, scale and margin, with
// a line that tells what the choice gives before anything is written.
#include "plot/PaperExportDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace {

// The combo box lists "Window picture" first and then these names in this order, so entry i here
// is combo index i + 1; Read turns the index back into a name with currentIndex() - 1. Every name
// here is also in PaperSheetByName's table, which ignores case.
const char* const kSheets[] = {"A4", "A3", "A2", "A1", "A0", "letter"};
// Matches the 1e7 upper bound of CheckPaperSettings, so a scale that Read accepts also passes that
// check.
constexpr int kLargestScale = 10000000; // as the sheets' arithmetic accepts

// The list's entry of a sheet of either turn; A4 for a size the list does not hold.
int SheetIndex(const TPaperSheet& sheet) {
    // Both turns are compared, so a sheet stored landscape still finds its entry: 420 x 297
    // matches A3 swapped and returns 1, which the constructor shows as combo index 2.
    for (int i = 0; i < int(std::size(kSheets)); ++i) {
        TPaperSheet known;
        // The result is ignored because every name in kSheets is known to PaperSheetByName, so
        // known is always filled.
        PaperSheetByName(kSheets[i], known);
        const bool same = (known.WidthMm == sheet.WidthMm && known.HeightMm == sheet.HeightMm) ||
                          (known.WidthMm == sheet.HeightMm && known.HeightMm == sheet.WidthMm);
        if (same)
            return i;
    }
    // A size missing from the list, such as 250 x 250, shows as A4, and Read then replaces it with
    // A4's size.
    return 0;
}

} // namespace

TPaperExportDialog::TPaperExportDialog(const TPaperChoice& initial, TPaperDescriber describe,
                                       QWidget* parent)
    : QDialog(parent), describe_(std::move(describe)) {
    setObjectName("PaperExportDialog");
    SheetBox = new QComboBox(this);
    SheetBox->setObjectName("SheetBox");
    // Index 0 means no sheet, which Read and Update test as currentIndex() <= 0; sheet entries
    // follow in kSheets order.
    SheetBox->addItem("Window picture");
    for (const char* name : kSheets)
        SheetBox->addItem(name);
    LandscapeBox = new QCheckBox("&Landscape", this);
    LandscapeBox->setObjectName("LandscapeBox");

    FitBtn = new QRadioButton("&Fit on one sheet", this);
    FitBtn->setObjectName("FitBtn");
    ScaleBtn = new QRadioButton("1 :", this);
    ScaleBtn->setObjectName("ScaleBtn");
    // Grouping the two radio buttons makes them exclusive of each other only, so checking one
    // unchecks the other.
    auto* scaleGroup = new QButtonGroup(this);
    scaleGroup->addButton(FitBtn);
    scaleGroup->addButton(ScaleBtn);
    ScaleEdit = new QLineEdit(this);
    ScaleEdit->setObjectName("ScaleEdit");
    // This is only a hint: an empty field while 1 : is checked is refused by Read with its own
    // message.
    ScaleEdit->setPlaceholderText("500");
    ScaleEdit->setMaxLength(20);
    auto* scaleRow = new QHBoxLayout;
    scaleRow->addWidget(FitBtn);
    scaleRow->addSpacing(12);
    scaleRow->addWidget(ScaleBtn);
    scaleRow->addWidget(ScaleEdit, 1);

    MarginEdit = new QDoubleSpinBox(this);
    MarginEdit->setObjectName("MarginEdit");
    MarginEdit->setRange(0, 50);
    MarginEdit->setDecimals(1);
    MarginEdit->setSuffix(" mm");

    PreviewLabel = new QLabel(this);
    PreviewLabel->setObjectName("PreviewLabel");
    PreviewLabel->setWordWrap(true);
    PreviewLabel->setMinimumWidth(380);
    PreviewLabel->setFrameShape(QFrame::StyledPanel);
    PreviewLabel->setMargin(4);

    auto* form = new QFormLayout;
    form->addRow("&Sheet:", SheetBox);
    form->addRow("", LandscapeBox);
    form->addRow("Scale:", scaleRow);
    form->addRow("&Margin:", MarginEdit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(PreviewLabel);
    layout->addWidget(buttons);

    const TPaperSettings& p = initial.Paper;
    // The turn is not part of the match, since SheetIndex accepts either orientation; Landscape is
    // set on its own from p.Landscape.
    SheetBox->setCurrentIndex(initial.Window ? 0 : 1 + SheetIndex(p.Sheet));
    LandscapeBox->setChecked(p.Landscape);
    (p.Scale > 0 ? ScaleBtn : FitBtn)->setChecked(true);
    if (p.Scale > 0)
        ScaleEdit->setText(QString::number(p.Scale, 'f', 0));
    MarginEdit->setValue(p.MarginMm);

    connect(buttons, &QDialogButtonBox::accepted, this, &TPaperExportDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The connections are made after the initial values are set, so those setters trigger no
    // Update; the single call at the end fills the preview.
    connect(SheetBox, &QComboBox::currentIndexChanged, this, [this] { Update(); });
    connect(LandscapeBox, &QCheckBox::toggled, this, [this] { Update(); });
    // Because the buttons are exclusive, checking Fit also untoggles ScaleBtn, so this one
    // connection covers both buttons.
    connect(ScaleBtn, &QRadioButton::toggled, this, [this] { Update(); });
    // textEdited fires only for user typing, not for setText, so loading the initial scale does
    // not check the button.
    connect(ScaleEdit, &QLineEdit::textEdited, this, [this] {
        ScaleBtn->setChecked(true); // typing a scale means drawing at it
        Update();
    });
    connect(MarginEdit, &QDoubleSpinBox::valueChanged, this, [this] { Update(); });
    Update();
}

// Scale is reset to 0 before anything can fail, so the window picture, Fit and a refused scale all
// leave it at 0.
bool TPaperExportDialog::Read(TPaperChoice& choice, QString& wrong) const {
    // <= 0 also counts index -1, which means no current entry, as the window picture.
    choice.Window = SheetBox->currentIndex() <= 0;
    TPaperSettings& p = choice.Paper;
    if (!choice.Window)
        PaperSheetByName(kSheets[SheetBox->currentIndex() - 1], p.Sheet);
    p.Landscape = LandscapeBox->isChecked();
    p.MarginMm = MarginEdit->value();
    p.Scale = 0;
    // Only a typed scale can fail; the window picture and Fit always succeed.
    if (choice.Window || !ScaleBtn->isChecked())
        return true;
    // "500", "1:500" and "1 000" all mean 1:500 and 1:1000; nothing else is a scale.
    QString text = ScaleEdit->text();
    // Removing every space first lets "1 : 1 000" become "1:1000" and then "1000".
    text.remove(QRegularExpression("\\s"));
    // Only the prefix "1:" is stripped; "2:500" then fails the digits-only test.
    if (text.startsWith("1:"))
        text = text.mid(2);
    // The regex rejects signs, decimal points and an empty string before toLongLong runs; a run of
    // digits too long for long long still sets ok to false.
    bool ok = text.contains(QRegularExpression("^[0-9]+$"));
    const long long n = ok ? text.toLongLong(&ok) : 0;
    // 0 is refused here even though 0 means fit elsewhere; fitting is chosen with the Fit button.
    if (!ok || n < 1 || n > kLargestScale) {
        wrong = ScaleEdit->text().trimmed().isEmpty()
                    ? QString("Type the scale: the N of 1:N, a whole number such as 500.")
                    : "The scale 1:" + ScaleEdit->text().trimmed() +
                          " is refused: type a whole number from 1 to " +
                          QString::number(kLargestScale) + ", such as 500.";
        return false;
    }
    // The value is a whole number, so the scale is an exact integer.
    p.Scale = double(n);
    return true;
}

// Read's result is dropped, so while a wrong scale is typed the returned choice has Scale 0 and
// reads as fit.
TPaperChoice TPaperExportDialog::Choice() const {
    TPaperChoice choice;
    QString wrong;
    Read(choice, wrong);
    return choice;
}

bool TPaperExportDialog::Update() {
    // The window picture has no sheet, turn, scale or margin, so all of those controls are
    // disabled while it is chosen.
    const bool window = SheetBox->currentIndex() <= 0;
    for (QWidget* w : {static_cast<QWidget*>(LandscapeBox), static_cast<QWidget*>(FitBtn),
                       static_cast<QWidget*>(ScaleBtn), static_cast<QWidget*>(ScaleEdit),
                       static_cast<QWidget*>(MarginEdit)})
        w->setEnabled(!window);
    TPaperChoice choice;
    QString wrong;
    const bool scaleOk = Read(choice, wrong);
    // accept reads this property back to decide whether to move focus to the scale field.
    ScaleEdit->setProperty("wrong", !scaleOk);
    ScaleEdit->setStyleSheet(scaleOk ? QString()
                                     : QString("QLineEdit { background: #ffd6d6; "
                                               "border: 1px solid #c00000; }"));
    TPaperPreview preview;
    // A wrong scale shows Read's message and skips describe_; without a describer the preview
    // stays default-constructed.
    if (!scaleOk)
        preview = {wrong, false};
    else if (describe_)
        preview = describe_(choice);
    PreviewLabel->setText(preview.Text);
    PreviewLabel->setStyleSheet(preview.Usable ? QString() : QString("color: #b00000;"));
    // True only when the scale parses and the describer, if any, says the choice is usable.
    return scaleOk && preview.Usable;
}

// OK validates again rather than trusting the last Update. A refusal from the describer leaves the
// dialog open with its reason in the preview and focus where it was; only a wrong scale moves
// focus to the scale field.
void TPaperExportDialog::accept() {
    if (!Update()) {
        if (ScaleEdit->property("wrong").toBool()) {
            ScaleEdit->setFocus();
            ScaleEdit->selectAll();
        }
        return;
    }
    QDialog::accept();
}
