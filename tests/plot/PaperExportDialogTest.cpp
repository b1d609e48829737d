// The export's paper dialog offscreen: the offered choice, a refused scale, the preview line.
#include "plot/PaperExportDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// Tells the choice back, so the tests see what the dialog passed on; refuses 1:1.
TPaperPreview Echo(const TPaperChoice& c) {
    if (c.Window)
        return {"window", true};
    if (c.Paper.Scale == 1)
        return {"too many sheets", false};
    return {QString("%1 x %2 %3 1:%4 %5")
                .arg(c.Paper.Sheet.WidthMm)
                .arg(c.Paper.Sheet.HeightMm)
                .arg(c.Paper.Landscape ? "landscape" : "portrait")
                .arg(c.Paper.Scale)
                .arg(c.Paper.MarginMm),
            true};
}

void ClickOk(TPaperExportDialog& box) {
    box.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}

} // namespace

class PaperExportDialogTest : public QObject {
    Q_OBJECT

private slots:
    // The offered choice shows in the controls and comes back unchanged; the window's picture
    // leaves the paper's controls disabled.
    void offeredChoiceComesBack() {
        TPaperChoice a3;
        a3.Window = false;
        PaperSheetByName("A3", a3.Paper.Sheet);
        a3.Paper.Landscape = true;
        a3.Paper.Scale = 250;
        a3.Paper.MarginMm = 15;
        TPaperExportDialog box(a3, Echo);
        QCOMPARE(box.SheetBox->currentText(), QString("A3"));
        QVERIFY(box.LandscapeBox->isChecked());
        QVERIFY(box.ScaleBtn->isChecked());
        QCOMPARE(box.ScaleEdit->text(), QString("250"));
        QCOMPARE(box.MarginEdit->value(), 15.0);
        QCOMPARE(box.PreviewLabel->text(), QString("297 x 420 landscape 1:250 15"));
        box.show();
        ClickOk(box);
        QCOMPARE(box.result(), int(QDialog::Accepted));
        const TPaperChoice back = box.Choice();
        QVERIFY(!back.Window);
        QCOMPARE(back.Paper.Sheet.WidthMm, 297.0);
        QCOMPARE(back.Paper.Scale, 250.0);
        QCOMPARE(back.Paper.MarginMm, 15.0);

        TPaperExportDialog window(TPaperChoice{}, Echo);
        QCOMPARE(window.SheetBox->currentText(), QString("Window picture"));
        QVERIFY(!window.ScaleEdit->isEnabled() && !window.LandscapeBox->isEnabled());
        QCOMPARE(window.PreviewLabel->text(), QString("window"));
        // Changing the sheet and fitting updates the line at once.
        window.SheetBox->setCurrentText("letter");
        window.FitBtn->setChecked(true);
        QCOMPARE(window.PreviewLabel->text(), QString("215.9 x 279.4 portrait 1:0 10"));
    }

    // A wrong scale keeps the box open with the reason and the field marked; a good one
    // clears both. A choice the describer cannot use is refused too.
    void wrongScaleIsRefused() {
        TPaperChoice a4;
        a4.Window = false;
        TPaperExportDialog box(a4, Echo);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QVERIFY(box.FitBtn->isChecked());
        for (const char* wrong : {"5oo", "0", "-200", "2.5", "99999999", ""}) {
            box.ScaleEdit->clear();
            QTest::keyClicks(box.ScaleEdit, wrong); // typing chooses the scale
            QVERIFY(box.ScaleBtn->isChecked());
            ClickOk(box);
            QVERIFY2(box.isVisible(), wrong);
            QVERIFY2(box.ScaleEdit->property("wrong").toBool(), wrong);
            const QString text = box.PreviewLabel->text();
            QVERIFY2(text.contains(*wrong ? "is refused: type a whole number from 1 to 10000000"
                                          : "Type the scale"),
                     qPrintable(text));
        }
        box.ScaleEdit->clear();
        QTest::keyClicks(box.ScaleEdit, "1");
        ClickOk(box);
        QVERIFY(box.isVisible());
        QVERIFY(!box.ScaleEdit->property("wrong").toBool());
        QCOMPARE(box.PreviewLabel->text(), QString("too many sheets"));

        box.ScaleEdit->clear();
        QTest::keyClicks(box.ScaleEdit, "1:1 000");
        QVERIFY(!box.ScaleEdit->property("wrong").toBool());
        ClickOk(box);
        QVERIFY(!box.isVisible());
        QCOMPARE(box.result(), int(QDialog::Accepted));
        QCOMPARE(box.Choice().Paper.Scale, 1000.0);
    }
};

QTEST_MAIN(PaperExportDialogTest)
#include "PaperExportDialogTest.moc"
