/*
 * Keeps the one shared notices object and emits ModifiedChanged only when the modified flag
 * actually changes value.
 */
#include "ui/ModelNotices.h"

TModelNotices& TModelNotices::Instance() {
    static TModelNotices instance;
    return instance;
}

void TModelNotices::SetModified(bool modified) {
    if (modified_ == modified)
        return;
    modified_ = modified;
    emit ModifiedChanged(modified);
}

TModelNotices& ModelNotices() {
    return TModelNotices::Instance();
}
