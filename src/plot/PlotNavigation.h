// The plot window's navigation state: key table, mouse drags, wheel zoom, preset views with a
// smooth turn, and measuring between two stations. No widget needed to test it.
#pragma once

#include "model/CaveModel.h"
#include "plot/ViewTransform.h"
#include "reduction/Reduction.h"

#include <cstdint>
#include <string>
#include <vector>

// The keys the plot window reads; everything else is Other.
enum class TPlotKey { Left, Right, Up, Down, F2, F3, F4, F5, F6, F7, F10, P, L, N, E, S, W, Other };

enum class TPlotCommand {
    NotMine, // the key is not the plot's: pass it on
    Swallow, // the plot takes the key and does nothing (rotation mode)
    RotateLeft,
    RotateRight,
    TiltBack,
    TiltOutwards,
    ResetRotation,
    ShiftWest,
    ShiftEast,
    ShiftNorth,
    ShiftSouth,
    Grid,
    Walls,
    ZoomIn,
    ZoomOut,
    Labels,
    SetRotation,
    Initier,
    ToggleSimulRot,
    ExportHPGL,
    Plan,
    Elevation,
    FromNorth,
    FromEast,
    FromSouth,
    FromWest
};

// What a key does. In rotation mode only the arrows and F7 act; every other key is taken and
// ignored, so that it cannot reach the main window's commands.
TPlotCommand PlotKeyCommand(TPlotKey key, bool shift, bool rotationMode);

// Preset views: the angles they turn to (the plan and elevation keep the current turn).
struct TViewAngles {
    double RotAngle = 0, TiltAngle = -90;
};
TViewAngles PresetAngles(TPlotCommand preset, const TPlotView& view);

// A smooth turn from one pair of angles to another over a number of frames, the shorter way
// round.
class TViewTurn {
public:
    TViewTurn() = default;
    TViewTurn(const TViewAngles& from, const TViewAngles& to, int frames);
    bool Active() const { return frame_ < frames_; }
    // The angles of the next frame; the last frame gives the target exactly.
    TViewAngles Next();
    void Stop() { frame_ = frames_; }

private:
    TViewAngles from_, to_;
    double turnDelta_ = 0;
    int frames_ = 0, frame_ = 0;
};

// A mouse drag on the plot surface: the left button turns (horizontal) and tilts (vertical),
// the right button or Shift with the left pans. Works from the view at the press, so a drag
// back to its start restores the view.
enum class TDragKind { None, Rotate, Pan };
inline constexpr double kDragDegreesPerPixel = 0.5;
// Presses that move less than this many pixels stay clicks.
inline constexpr std::int32_t kDragThreshold = 4;

class TPlotDrag {
public:
    void Press(TDragKind kind, std::int32_t x, std::int32_t y, const TPlotView& view);
    // True when the view changed (the drag has passed its threshold).
    bool Move(std::int32_t x, std::int32_t y, TPlotView& view);
    // True when the press became a drag (the release is then no click).
    bool Release();
    TDragKind Kind() const { return kind_; }
    bool Dragging() const { return dragging_; }

private:
    TDragKind kind_ = TDragKind::None;
    bool dragging_ = false;
    std::int32_t x0_ = 0, y0_ = 0;
    TPlotView start_;
};

// Zooms by factor (< 1 in, > 1 out) keeping the view-plane point under the pixel (sx, sy) in
// place. False (no change) when the view would become narrower than kMinViewExtent.
bool WheelZoom(TPlotView& view, std::int32_t sx, std::int32_t sy, double factor);
// One wheel notch (120 units of angle) zooms by 15 %.
double WheelFactor(int angleDelta);

// The line whose To station is drawn nearest to (sx, sy) within radius pixels, projecting
// every station with the view; 0 when none is that close.
std::int32_t NearestStation(const TKviste& cave, const TPlotView& view, std::int32_t sx,
                            std::int32_t sy, std::int32_t radius);

// Figures between the stations of two lines.
struct TMeasurement {
    double Straight = 0;    // metres, in space
    double Horizontal = 0;  // metres, in plan
    double Bearing = 0;     // degrees clockwise from north, 0 .. 360
    double Gradient = 0;    // degrees, up positive
    double PathLength = 0;  // metres along the survey's legs
    bool Connected = false; // a path along the survey exists
};
TMeasurement Measure(const TKviste& cave, const TStationIndex& index, std::int32_t lineA,
                     std::int32_t lineB);
std::string MeasurementText(const TKviste& cave, std::int32_t lineA, std::int32_t lineB,
                            const TMeasurement& m);

// Measuring: the first station clicked, then the second.
struct TMeasureState {
    bool On = false;
    std::int32_t First = 0;  // line of the first station, 0 before it is chosen
    std::int32_t Second = 0; // line of the second, 0 until the measurement is complete
    // A station was clicked: true when a measurement is complete.
    bool Pick(std::int32_t line);
    void Reset() { First = Second = 0; }
};

// The station finder's search: the lines whose ToName starts with the text, or matches it as a
// pattern when it holds * (any run) or ? (one character); letters in either case. At most
// limit lines, in line order; an empty text matches every line.
std::vector<std::int32_t> MatchStations(const TKviste& cave, const std::string& text,
                                        std::size_t limit);
