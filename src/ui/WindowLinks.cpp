#include "ui/WindowLinks.h"

namespace {

// A window shown without a main window (in a test) opens nothing.
class NoWindowLinks : public TWindowLinks {
public:
    void OpenProfile(std::int32_t, bool, const TPlotView&) override {}
    void ShowStationPhotos(std::int32_t) override {}
    void ShowAttributes() override {}
};

NoWindowLinks noLinks;
TWindowLinks* current = &noLinks;

} // namespace

TWindowLinks& WindowLinks() {
    return *current;
}

void SetWindowLinks(TWindowLinks* links) {
    current = links ? links : &noLinks;
}
