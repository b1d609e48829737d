// The window links a main window would install, for tests that drive a plot window alone.
#pragma once

#include "attributes/AttributeForm1.h"
#include "photos/KvPicViewForm.h"
#include "plot/KvisPlotForm1.h"
#include "profile/KvisCadForm1.h"
#include "ui/WindowLinks.h"

#include <QApplication>

// Stands in for the links a main window would install, so a plot window under test can open the
// profile editor, photo viewer and attribute form. The constructor installs this object with
// SetWindowLinks and the destructor clears it again. Each window it opens is connected so that a
// change it reports replots every open plot window.
class TTestWindowLinks : public TWindowLinks {
public:
    TTestWindowLinks() { SetWindowLinks(this); }
    ~TTestWindowLinks() override { SetWindowLinks(nullptr); }
    // Copies are deleted because a copy's destructor would also clear the installed links.
    TTestWindowLinks(const TTestWindowLinks&) = delete;
    TTestWindowLinks& operator=(const TTestWindowLinks&) = delete;

    QWidget* Owner = nullptr; // parent of the windows created; null: top-level

    void OpenProfile(std::int32_t line, bool choose, const TPlotView& frameView) override {
        TKvisCadForm1* cad = TKvisCadForm1::Get(Owner);
        QObject::connect(cad, &TKvisCadForm1::ProfileChanged, &RedrawPlots);
        cad->FrameView = frameView;
        cad->ShowFromPlot(line, choose);
    }
    void ShowStationPhotos(std::int32_t line) override {
        TKvPicViewForm* viewer = ::ShowStationPhotos(Owner, line);
        QObject::connect(viewer, &TKvPicViewForm::PhotosStored, &RedrawPlots);
    }
    void ShowAttributes() override {
        TAttributeForm1* form = TAttributeForm1::Instance();
        if (!form)
            form = new TAttributeForm1(Owner);
        QObject::connect(form, &TAttributeForm1::AttributesApplied, &RedrawPlots);
        form->GetLetters();
    }

    // Searches all application widgets, so every plot window replots, however it was created.
    static void RedrawPlots() {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* plot = qobject_cast<TKvisPlotForm1*>(w))
                plot->PlottKviste();
    }
};
