list(APPEND KV_GUI_SOURCES
  ui/WindowSupport.cpp
  ui/EscapeLineEdit.h
  ui/WindowSupport.h
  ui/UserDialogs.cpp
  ui/UserDialogs.h
  ui/ModelNotices.cpp
  ui/ModelNotices.h
  ui/WindowLinks.cpp
  ui/WindowLinks.h
  ui/DragFrame.cpp
  ui/DragFrame.h
  ui/FileStamp.h
)
