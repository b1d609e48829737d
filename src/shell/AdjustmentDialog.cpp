/*
 * Asks for the least-squares adjustment's standard deviations and the shot lines to leave out,
 * then runs the adjustment and reports on it. Ask builds the dialog and either shows it modally or
 * hands it to an installed answerer. It then commits any half-typed spin text and parses the
 * excluded lines. RunLeastSquaresAdjustment checks the settings and stores them, runs the
 * reduction, records the leg misclosures and refreshes the suspect list. Three function-local
 * statics live for the whole run of the program: the answerer, the settings and the suspects. They
 * carry values from one adjustment to the next.
 */
#include "shell/AdjustmentDialog.h"

#include "model/ProgramState.h"
#include "model/TextClock.h"
#include "reduction/AdjustmentReport.h"
#include "reduction/ReductionState.h"
#include "ui/UserDialogs.h"
#include "ui/WindowSupport.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// This starts out empty, and while it is empty Ask falls back to dialog.exec().
TAdjustmentDialog::Answerer& CurrentAnswerer() {
    static TAdjustmentDialog::Answerer answerer;
    return answerer;
}

// The decimals are set before the value, so the value is rounded to them. The range is also set
// before the value, so anything above "most" is clamped to it. Metre fields, which have 3
// decimals, step by 0.01; degree fields step by 0.1.
QDoubleSpinBox* SpinEdit(const char* name, double most, int decimals, const QString& suffix,
                         double value) {
    auto* spin = new QDoubleSpinBox;
    spin->setObjectName(name);
    spin->setRange(0, most);
    spin->setDecimals(decimals);
    spin->setSingleStep(decimals >= 3 ? 0.01 : 0.1);
    spin->setSuffix(suffix);
    spin->setValue(value);
    return spin;
}

// "12, 40" or "12 40": the line numbers, or nothing when some item is not a whole number.
std::optional<std::vector<std::int32_t>> ParseLines(const QString& text) {
    std::vector<std::int32_t> lines;
    // The text is split at runs of commas, semicolons or whitespace. Empty pieces are skipped, so
    // "12,,40 " gives {12, 40}, and an empty text gives an empty list rather than nullopt. Any
    // piece that is not an int, such as "12a" or a number too big for int, rejects the whole text.
    // Duplicate numbers are kept.
    for (const QString& item : text.split(QRegularExpression("[,;\\s]+"), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int line = item.toInt(&ok);
        if (!ok)
            return std::nullopt;
        lines.push_back(line);
    }
    return lines;
}

// The ", " separator is one that ParseLines reads back.
QString LinesText(const std::vector<std::int32_t>& lines) {
    QStringList items;
    for (const std::int32_t line : lines)
        items << QString::number(line);
    return items.join(", ");
}

} // namespace

TAdjustmentDialog::TAdjustmentDialog(const TAdjustmentSettings& initial, QWidget* parent)
    : QDialog(parent), initial_(initial) {
    setObjectName("AdjustmentDialog");
    setWindowTitle("Least Squares Adjustment");
    SdTapeSpinEdit = SpinEdit("SdTapeSpinEdit", 10, 3, " m", initial.SdTape);
    SdCompassSpinEdit = SpinEdit("SdCompassSpinEdit", 45, 2, " deg", initial.SdCompass);
    SdClinoSpinEdit = SpinEdit("SdClinoSpinEdit", 45, 2, " deg", initial.SdClino);
    SdPositionSpinEdit = SpinEdit("SdPositionSpinEdit", 10, 3, " m", initial.SdPosition);
    SdPlumbSpinEdit = SpinEdit("SdPlumbSpinEdit", 45, 2, " deg", initial.SdPlumb);
    ExcludeEdit = new QLineEdit(LinesText(initial.Excluded));
    ExcludeEdit->setObjectName("ExcludeEdit");
    ExcludeEdit->setPlaceholderText("shot lines, such as 12, 40");
    SuspectList = new QListWidget;
    SuspectList->setObjectName("SuspectList");
    SuspectList->setMinimumWidth(480); // a suspect's line reads whole
    // A suspect starts checked when its line is already among the excluded ones. The item's
    // UserRole data holds the line number. The itemChanged connection is made only after this
    // loop, so setting the initial check states does not rewrite the edit.
    for (const TSuspectChoice& choice : AdjustmentSuspects()) {
        auto* item = new QListWidgetItem(choice.Text, SuspectList);
        item->setData(Qt::UserRole, choice.Line);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        const bool out = std::find(initial.Excluded.begin(), initial.Excluded.end(), choice.Line) !=
                         initial.Excluded.end();
        item->setCheckState(out ? Qt::Checked : Qt::Unchecked);
    }
    // Checking a suspect adds its line to the lines left out, unchecking takes it away.
    connect(SuspectList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        std::vector<std::int32_t> lines =
            ParseLines(ExcludeEdit->text()).value_or(std::vector<std::int32_t>{});
        const std::int32_t line = item->data(Qt::UserRole).toInt();
        std::erase(lines, line);
        if (item->checkState() == Qt::Checked)
            lines.push_back(line);
        ExcludeEdit->setText(LinesText(lines));
    });
    auto* form = new QFormLayout;
    form->addRow("Tape:", SdTapeSpinEdit);
    form->addRow("Compass:", SdCompassSpinEdit);
    form->addRow("Clino:", SdClinoSpinEdit);
    form->addRow("Position of every shot:", SdPositionSpinEdit);
    form->addRow("Lean of a plumbed shot:", SdPlumbSpinEdit);
    form->addRow("Leave out lines:", ExcludeEdit);
    ButtonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    ButtonBox->setObjectName("ButtonBox");
    connect(ButtonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Standard deviations of the readings:"));
    layout->addLayout(form);
    // The label and the list appear only when the last run left suspects.
    if (SuspectList->count() > 0)
        layout->addWidget(new QLabel("Suspects of the last adjustment (check to leave out):"));
    layout->addWidget(SuspectList);
    if (SuspectList->count() == 0)
        SuspectList->hide();
    layout->addWidget(ButtonBox);
}

// The copy starts from initial_, so fields the dialog does not show, such as FlagLimit, pass
// through unchanged. The spin values are read as they are; Ask commits typed text first.
std::optional<TAdjustmentSettings> TAdjustmentDialog::Settings() const {
    TAdjustmentSettings s = initial_;
    s.SdTape = SdTapeSpinEdit->value();
    s.SdCompass = SdCompassSpinEdit->value();
    s.SdClino = SdClinoSpinEdit->value();
    s.SdPosition = SdPositionSpinEdit->value();
    s.SdPlumb = SdPlumbSpinEdit->value();
    const auto lines = ParseLines(ExcludeEdit->text());
    if (!lines)
        return std::nullopt;
    s.Excluded = *lines;
    return s;
}

void TAdjustmentDialog::SetAnswerer(Answerer answerer) {
    CurrentAnswerer() = std::move(answerer);
}

std::optional<TAdjustmentSettings> TAdjustmentDialog::Ask(QWidget* parent,
                                                          const TAdjustmentSettings& initial) {
    TAdjustmentDialog dialog(initial, parent);
    // Either path yields true only for OK. The answerer receives the dialog itself, so it can fill
    // the widgets before answering.
    const bool ok = CurrentAnswerer() ? CurrentAnswerer()(dialog) : dialog.exec() == Accepted;
    if (!ok)
        return std::nullopt;
    // Typed text that was not yet committed counts, as on OK in the dialog.
    for (QDoubleSpinBox* spin :
         {dialog.SdTapeSpinEdit, dialog.SdCompassSpinEdit, dialog.SdClinoSpinEdit,
          dialog.SdPositionSpinEdit, dialog.SdPlumbSpinEdit})
        spin->interpretText();
    // Unreadable excluded lines produce a warning and nullopt, which the caller handles the same
    // way as Cancel.
    const std::optional<TAdjustmentSettings> settings = dialog.Settings();
    if (!settings)
        Dialogs().Warning("The lines to leave out must be shot line numbers separated by "
                          "commas, such as 12, 40.");
    return settings;
}

TAdjustmentSettings& AdjustmentSettings() {
    static TAdjustmentSettings settings;
    return settings;
}

std::vector<TSuspectChoice>& AdjustmentSuspects() {
    static std::vector<TSuspectChoice> suspects;
    return suspects;
}

bool RunLeastSquaresAdjustment(QWidget* parent) {
    // Nothing happens until a cave is loaded and processed.
    if (!DataLoaded || !Processed)
        return false;
    const std::optional<TAdjustmentSettings> asked =
        TAdjustmentDialog::Ask(parent, AdjustmentSettings());
    if (!asked)
        return false;
    // An empty problem text means the settings are usable.
    if (const std::string problem = CheckAdjustmentSettings(*asked); !problem.empty()) {
        Dialogs().Warning(QString::fromStdString(problem));
        return false;
    }
    // The settings are kept only after they pass the check, so rejected values are never
    // remembered. They are stored before the run, so a failed run still keeps them.
    AdjustmentSettings() = *asked;
    // The wait cursor is restored before any dialog below appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TAdjustmentRun run = RunAdjustment(Cave, Summary, *asked, CurrentFile, SystemClock());
    QApplication::restoreOverrideCursor();
    if (!run.Ok) {
        Dialogs().Warning("Least squares adjustment failed: " + DecodeWindows1252(run.Message));
        return false;
    }
    TLegMisclosures legs = LegMisclosures(Cave, run.Adjustment);
    legs.File = CurrentFile;
    // Each stored set of leg misclosures gets a generation one above the previous one.
    legs.Generation = LastLegMisclosures().Generation + 1;
    LastLegMisclosures() = std::move(legs);
    // The suspects of a run with every shot are the ones worth leaving out next time; a run
    // that already leaves some out keeps the list it was chosen from.
    if (asked->Excluded.empty()) {
        AdjustmentSuspects().clear();
        for (const TSuspect& s : run.Adjustment.Suspects)
            AdjustmentSuspects().push_back(
                {s.Line, DecodeWindows1252(SuspectText(Cave, s)) +
                             QString("  (line %1, score %2)").arg(s.Line).arg(s.Score, 0, 'f', 1)});
    }
    if (!run.WriteErrors.empty()) {
        QStringList lines;
        for (const std::string& e : run.WriteErrors)
            lines << DecodeWindows1252(e);
        Dialogs().Report("The stations were adjusted, but these files could not be written:",
                         lines);
    }
    // This branch runs only when the run also holds an every-shot result. The "s" is added only
    // when more than one line was left out.
    if (run.WithEveryShot) {
        const TAdjustment& a = run.Adjustment;
        Dialogs().Notice(QString("With line%1 %2 left out the chi-square is %3 with %4 degrees of "
                                 "freedom; with every shot it is %5 with %6.")
                             .arg(asked->Excluded.size() > 1 ? "s" : "")
                             .arg(LinesText(asked->Excluded))
                             .arg(a.ChiSquare, 0, 'f', 2)
                             .arg(a.DegreesOfFreedom)
                             .arg(run.WithEveryShot->ChiSquare, 0, 'f', 2)
                             .arg(run.WithEveryShot->DegreesOfFreedom));
    }
    return true;
}
