// The standard deviations of the least-squares adjustment, and the command that runs it.
#pragma once

#include "reduction/NetworkAdjustment.h"

#include <QDialog>

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QDialogButtonBox;
class QDoubleSpinBox;
class QLineEdit;
class QListWidget;

class TAdjustmentDialog : public QDialog {
    Q_OBJECT
public:
    explicit TAdjustmentDialog(const TAdjustmentSettings& initial, QWidget* parent = nullptr);
    // Empty when the lines to leave out cannot be read.
    std::optional<TAdjustmentSettings> Settings() const;

    // Shown modally; a test installs an answerer that fills the dialog and says OK (true) or
    // Cancel instead, so no test blocks on it. nullptr restores the modal dialog.
    using Answerer = std::function<bool(TAdjustmentDialog&)>;
    static void SetAnswerer(Answerer answerer);
    static std::optional<TAdjustmentSettings> Ask(QWidget* parent,
                                                  const TAdjustmentSettings& initial);

    QDoubleSpinBox* SdTapeSpinEdit = nullptr;
    QDoubleSpinBox* SdCompassSpinEdit = nullptr;
    QDoubleSpinBox* SdClinoSpinEdit = nullptr;
    QDoubleSpinBox* SdPositionSpinEdit = nullptr;
    QDoubleSpinBox* SdPlumbSpinEdit = nullptr;
    QLineEdit* ExcludeEdit = nullptr;   // shot lines to leave out: "12, 40"
    QListWidget* SuspectList = nullptr; // the last run's suspects; checking one leaves it out
    QDialogButtonBox* ButtonBox = nullptr;

private:
    TAdjustmentSettings initial_;
};

// The settings of this run of the program, kept from one adjustment to the next.
TAdjustmentSettings& AdjustmentSettings();

// The suspects of the last adjustment, offered in the dialog to be left out: line and text.
struct TSuspectChoice {
    std::int32_t Line = 0;
    QString Text;
};
std::vector<TSuspectChoice>& AdjustmentSuspects();

// Asks for the standard deviations and the shots to leave out, adjusts the loaded cave, moves
// its stations, writes the listings again and the ".lsq" report; with shots left out, tells the
// chi-square with and without them. False when cancelled or when nothing was moved; every
// failure is told through Dialogs().
bool RunLeastSquaresAdjustment(QWidget* parent);
