// The export's paper question: the window's picture or a sheet, its turn, scale and margin, with
// a line that tells what the choice gives before anything is written.
#pragma once

#include "ui/UserDialogs.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QRadioButton;

class TPaperExportDialog : public QDialog {
public:
    TPaperExportDialog(const TPaperChoice& initial, TPaperDescriber describe,
                       QWidget* parent = nullptr);

    // The choice as the controls stand; complete once the box was accepted.
    TPaperChoice Choice() const;
    // Refuses a wrong scale, and a choice that cannot be exported, with the reason shown.
    void accept() override;

    QComboBox* SheetBox = nullptr;
    QCheckBox* LandscapeBox = nullptr;
    QRadioButton* FitBtn = nullptr;
    QRadioButton* ScaleBtn = nullptr;
    QLineEdit* ScaleEdit = nullptr;
    QDoubleSpinBox* MarginEdit = nullptr;
    QLabel* PreviewLabel = nullptr;

private:
    // The choice; false with the message when the typed scale is no usable number.
    bool Read(TPaperChoice& choice, QString& wrong) const;
    // Shows what the controls give and marks a wrong scale; true when it can be exported.
    bool Update();

    TPaperDescriber describe_;
};
