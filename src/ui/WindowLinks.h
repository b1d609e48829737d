// How one window opens another without including its header: the main window implements this.
#pragma once

#include "plot/ViewTransform.h"

#include <cstdint>

class QWidget;

class TWindowLinks {
public:
    virtual ~TWindowLinks() = default;
    // The profile drawing window. choose: display the given line's station; else show the
    // window as it was. frameView gives the HPGL frame the angles of the plot that asked.
    virtual void OpenProfile(std::int32_t line, bool choose, const TPlotView& frameView) = 0;
    // The photo viewer on the station of a line.
    virtual void ShowStationPhotos(std::int32_t line) = 0;
    // The attribute dialog; an applied set redraws every plot.
    virtual void ShowAttributes() = 0;
};

// The links in force; a default that does nothing until the main window installs its own.
TWindowLinks& WindowLinks();
// nullptr restores the default. The caller keeps ownership.
void SetWindowLinks(TWindowLinks* links);
