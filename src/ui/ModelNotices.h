// The model's one "modified" state and the notices every window follows when the model changes.
#pragma once

#include <QObject>

class TModelNotices : public QObject {
    Q_OBJECT
public:
    // The one instance the windows share.
    static TModelNotices& Instance();

    // Set by every change a save would write (grid edits, comments, profiles, photo lists);
    // cleared by a read and by a successful save.
    bool Modified() const { return modified_; }
    void SetModified(bool modified);

    // The main window calls these; windows connect to the signals.
    void NotifyModelReplaced() { emit ModelReplaced(); }
    void NotifyModelChanged() { emit ModelChanged(); }

signals:
    // Another survey was read into the model (or the model was unloaded): windows drop any
    // index into the old one and show the new survey, or nothing.
    void ModelReplaced();
    // The model was changed in place (positions moved, lines edited): windows redraw.
    void ModelChanged();
    void ModifiedChanged(bool modified);

private:
    bool modified_ = false;
};

// Shorthand for TModelNotices::Instance().
TModelNotices& ModelNotices();
