// The photo viewer: the pictures of one station, stepped through, added and removed.
#include "photos/KvPicViewForm.h"

#include "model/FileIO.h"
#include "model/ProgramState.h"
#include "ui/ModelNotices.h"
#include "ui/UserDialogs.h"
#include "ui/WindowSupport.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScrollArea>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace {

// Caption shown whenever no picture is; ShowPicture replaces it with the path of the picture
// found.
const char* const kCaption = "Kvistrel Image Viewer";
const char* const kEmptyName = "    Empty  ";

// Above this many pixels a picture is decoded scaled into kScaledSide: a 20000 x 20000 photo
// would otherwise need 1.6 GB. JPEG scales while decoding, in steps of 1/8.
constexpr qint64 kMaxFullPixels = 24'000'000;
// Example: an 8000 x 6000 picture (48 million pixels) is decoded into 2500 x 1875, keeping its
// aspect; a 6000 x 4000 one is exactly at the limit and is decoded whole.
constexpr int kScaledSide = 2500;

// The first viewer made registers itself here; ShowStationPhotos reuses it, and the destructor
// clears it only if it is that viewer.
TKvPicViewForm* theViewer = nullptr;

// Warnings the image plugins print while one picture is read (a truncated JPEG only warns).
QStringList* capturedWarnings = nullptr;
// The handler installed before LoadPicture's own; it is restored after each read and is given
// every message that is not captured.
QtMessageHandler previousHandler = nullptr;

// While a read is in progress, warnings and critical messages go to the list; every other message,
// and every message outside a read, passes on to the earlier handler.
void CaptureWarning(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (capturedWarnings != nullptr && (type == QtWarningMsg || type == QtCriticalMsg)) {
        capturedWarnings->append(text);
        return;
    }
    if (previousHandler != nullptr)
        previousHandler(type, context, text);
}

QString Shown(const std::string& bytes) {
    return DecodeWindows1252(bytes);
}

// A picked file's name as the survey file stores it: Windows-1252 when it can be spelt so,
// otherwise the file system's own bytes so the file is still found.
std::string Stored(const QString& path) {
    // The Windows-1252 bytes are kept only if decoding them gives back the same path, that is,
    // when every character of the path has a Windows-1252 spelling.
    const std::string encoded = EncodeWindows1252(path);
    return DecodeWindows1252(encoded) == path ? encoded : ToFileName(path);
}

// A picture in the survey's folder or below is stored relative to it, so the survey and its
// photos can be moved together.
std::string StoredName(const QString& picked) {
    // Without a survey file there is no folder to be relative to, so the picked path is stored as
    // given.
    if (!CurrentFile.empty()) {
        const QString folder = QFileInfo(FromFileName(CurrentFile)).absolutePath();
        const std::string relative =
            RelativePhotoName(ToFileName(QFileInfo(picked).absoluteFilePath()), ToFileName(folder));
        // An empty result means the picture is not in the survey's folder or below it, and the
        // picked path is stored instead.
        if (!relative.empty())
            return Stored(FromFileName(relative));
    }
    return Stored(picked);
}

// Drawn in place of a picture that cannot be read, so the entry can still be seen and removed.
QImage Placeholder(const QString& name, const QString& why) {
    // A fixed 480 x 320 grey card with a crossed frame: the stored name goes in the upper half of
    // the white band and the reason in the lower half.
    QImage image(480, 320, QImage::Format_RGB32);
    image.fill(QColor(232, 232, 232));
    QPainter p(&image);
    p.setPen(QPen(QColor(160, 160, 160), 3));
    p.drawRect(image.rect().adjusted(2, 2, -3, -3));
    p.drawLine(20, 20, 460, 300);
    p.drawLine(460, 20, 20, 300);
    QFont f = p.font();
    f.setPointSize(14);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::black);
    p.fillRect(QRect(30, 120, 420, 80), QColor(255, 255, 255));
    p.drawText(QRect(30, 120, 420, 44), Qt::AlignCenter, name);
    f.setBold(false);
    f.setPointSize(11);
    p.setFont(f);
    p.drawText(QRect(30, 160, 420, 40), Qt::AlignCenter, why);
    return image;
}

QString DataFolder() {
    return CurrentFile.empty() ? QString() : FromFileName(DirectoryOf(CurrentFile));
}

// The file behind a stored name, tried as file-system bytes and as Windows-1252 text.
QString FindPhoto(const std::string& stored) {
    const std::string dir = CurrentFile.empty() ? std::string() : DirectoryOf(CurrentFile);
    // The stored bytes are tried first; a second spelling, read as Windows-1252 text, is tried
    // only when the first resolves to nothing and the two spellings differ.
    std::string found = ResolvePhotoName(stored, dir);
    if (found.empty()) {
        const std::string asText = ToFileName(DecodeWindows1252(stored));
        if (asText != stored)
            found = ResolvePhotoName(asText, dir);
    }
    // An empty result means neither spelling was found; the callers take an empty path as "not
    // found".
    return FromFileName(found);
}

QString LoadableFilter() {
    std::vector<std::string> formats;
    for (const QByteArray& f : QImageReader::supportedImageFormats())
        formats.push_back(f.toLower().toStdString());
    return QString::fromStdString(PictureFilter(formats));
}

} // namespace

TLoadedPicture LoadPicture(const QString& path) {
    TLoadedPicture out;
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QStringList warnings;
    // The handler is process-wide and points at a local list, so it must be removed and the
    // pointer cleared before this function returns.
    capturedWarnings = &warnings;
    previousHandler = qInstallMessageHandler(CaptureWarning);
    // Size from the file's header, read without decoding; when the format cannot give it, it is
    // invalid and no scaling is set.
    QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxFullPixels)
        reader.setScaledSize(size.scaled(kScaledSide, kScaledSide, Qt::KeepAspectRatio));
    out.Image = reader.read();
    // Restored right after the read, whether it succeeded or failed, so messages from other code
    // are no longer captured.
    qInstallMessageHandler(previousHandler);
    capturedWarnings = nullptr;
    if (out.Image.isNull()) {
        // A plugin's warning usually says more than the reader's general error, so it is preferred
        // when there is one.
        out.Reason = warnings.isEmpty() ? reader.errorString() : warnings.join(' ');
        return out;
    }
    // The header size is in the stored orientation, so a 90-degree auto-transform swaps it to
    // match the picture as shown. Without a header size the decoded size is used; that size is
    // unscaled, since scaling needs a valid header size.
    if (!size.isValid())
        size = out.Image.size();
    else if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    out.FullSize = size;
    // Warnings on a picture that did decode are kept, so the viewer can report that it is only
    // partly readable.
    out.Reason = warnings.join(' ');
    return out;
}

TBitImage::TBitImage(QWidget* parent) : QWidget(parent) {
    setObjectName("BitImage");
}

void TBitImage::SetPicture(const QImage& image) {
    picture_ = image;
    // Applies the current mode again, so that at full size the fixed widget size follows the new
    // picture's dimensions.
    SetFullSize(fullSize_);
    update();
}

void TBitImage::SetFullSize(bool full) {
    fullSize_ = full;
    // Full size pins the widget to the picture's pixels so the scroll area scrolls; with a null
    // picture the widget is 1 x 1.
    if (full)
        setFixedSize(picture_.isNull() ? QSize(1, 1) : picture_.size());
    else {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    update();
}

void TBitImage::paintEvent(QPaintEvent*) {
    if (picture_.isNull())
        return;
    QSize size = picture_.size();
    // Only pictures larger than the widget are shrunk; smaller ones keep their pixels. Example:
    // 1000 x 500 in a 400 x 400 widget is drawn 400 x 200 at (0, 100).
    if (!fullSize_ && (size.width() > width() || size.height() > height()))
        size.scale(this->size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture_);
}

TKvPicViewForm::TKvPicViewForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName("KvPicViewForm");
    setWindowTitle(kCaption);
    resize(640, 520);
    if (theViewer == nullptr)
        theViewer = this;

    QMenuBar* bar = menuBar();
    File1 = bar->addMenu("&File");
    File1->setObjectName("File1");
    File1->addAction(NewAction("NewImage1", "&New Image", &TKvPicViewForm::NewImage1Click));
    File1->addAction(
        NewAction("RemoveImage1", "&Remove Image", &TKvPicViewForm::RemoveImage1Click));
    File1->addSeparator();
    File1->addAction(NewAction("Exit1", "E&xit", &TKvPicViewForm::Exit1Click));
    // Opening the File menu hides the picture list in the toolbar.
    connect(File1, &QMenu::aboutToShow, this, &TKvPicViewForm::ComboBox1Escape);
    QMenu* view = bar->addMenu("&View");
    view->setObjectName("View1");
    // Fit to Window runs ScrollBtnClick, which lets the scroll area size the picture to the
    // window; Scroll runs FitButnClick, which shows the picture pixel for pixel with scroll bars.
    QAction* fit = NewAction("FittoWindow1", "&Fit to Window", &TKvPicViewForm::ScrollBtnClick);
    QAction* scroll = NewAction("Scroll1", "Scroll", &TKvPicViewForm::FitButnClick);
    view->addAction(fit);
    view->addAction(scroll);
    bar->addAction(NewAction("Images1", "&Images", &TKvPicViewForm::Images1Click));

    ToolBar1 = addToolBar("ToolBar1");
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setMovable(false);
    // Adds a toolbar action and gives the button the toolbar makes for it an object name, so the
    // button can be found by that name.
    auto tool = [this](const char* name, const QString& text, const QString& hint) {
        auto* action = new QAction(text, this);
        action->setToolTip(hint);
        ToolBar1->addAction(action);
        ToolBar1->widgetForAction(action)->setObjectName(name);
        return action;
    };
    connect(tool("FirstBtn", "<<", "First picture"), &QAction::triggered, this,
            &TKvPicViewForm::FirstBtnClick);
    connect(tool("NextBtn", ">", "next"), &QAction::triggered, this, &TKvPicViewForm::NextBtnClick);
    connect(tool("PrevBtn", "<", "previous"), &QAction::triggered, this,
            &TKvPicViewForm::PrevBtnClick);
    connect(tool("LastBtn", ">>", "last picture"), &QAction::triggered, this,
            &TKvPicViewForm::LastBtnClick);
    ToolBar1->addSeparator();
    // The view buttons share the menu items' commands.
    scroll->setIcon(style()->standardIcon(QStyle::SP_TitleBarMaxButton));
    scroll->setToolTip("Maximize picture");
    ToolBar1->addAction(scroll);
    ToolBar1->widgetForAction(scroll)->setObjectName("FitButn");
    fit->setIcon(style()->standardIcon(QStyle::SP_TitleBarNormalButton));
    fit->setToolTip("Fit Image to window");
    ToolBar1->addAction(fit);
    ToolBar1->widgetForAction(fit)->setObjectName("ScrollBtn");
    ToolBar1->addSeparator();

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName("ComboBox1");
    // Editable with a read-only line edit, so a prompt can stand in the box while the user can
    // only pick from the list; NoInsert keeps typed text from becoming entries.
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setMaxVisibleItems(15);
    ComboBox1->setMinimumContentsLength(24);
    QFont courier("Courier");
    courier.setStyleHint(QFont::TypeWriter);
    ComboBox1->setFont(courier);
    ComboBox1->lineEdit()->setReadOnly(true);
    ComboBox1->installEventFilter(this);
    // The line edit gets the filter too, because it receives the key presses while the box has
    // focus.
    ComboBox1->lineEdit()->installEventFilter(this);
    connect(ComboBox1, &QComboBox::activated, this, &TKvPicViewForm::ComboBox1Select);
    QAction* comboAction = ToolBar1->addWidget(ComboBox1);
    comboAction->setObjectName("ComboBox1Action");
    // Starts hidden; Images1Click shows this action and ComboBox1Escape hides it, and both find it
    // by this object name.
    comboAction->setVisible(false);
    // Hidden companion list: FillCombos fills it with the full stored names, index for index with
    // ComboBox1's short names.
    ComboBox2 = new QComboBox(this);
    ComboBox2->setObjectName("ComboBox2");
    ComboBox2->hide();

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName("ScrollBox1");
    ScrollBox1->setAlignment(Qt::AlignCenter);
    ScrollBox1->setWidgetResizable(true);
    BitImage = new TBitImage(ScrollBox1);
    ScrollBox1->setWidget(BitImage);
    BitImage->hide();
    setCentralWidget(ScrollBox1);

    StatusPanel = new QLabel("Filename", this);
    StatusPanel->setObjectName("StatusPanel0");
    StatusPanel->setMinimumWidth(400);
    statusBar()->setObjectName("StatusBar1");
    statusBar()->addWidget(StatusPanel, 1);

    connect(&ModelNotices(), &TModelNotices::ModelReplaced, this, &TKvPicViewForm::ModelReplaced);
    // Lines edited in place: a station that is no longer where it was is not written to.
    connect(&ModelNotices(), &TModelNotices::ModelChanged, this, [this] {
        // Station 0 is not checked here; for other stations, a different To name at the same index
        // counts as the station having moved.
        if (PicStation >= 1 && !StationValid())
            ModelReplaced();
        else
            UpdateStatusbar();
    });
}

TKvPicViewForm::~TKvPicViewForm() {
    if (theViewer == this)
        theViewer = nullptr;
}

QAction* TKvPicViewForm::NewAction(const char* name, const QString& text,
                                   void (TKvPicViewForm::*handler)()) {
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, handler);
    return a;
}

// Both lists are rebuilt from Lists in the same order, so an index in ComboBox1 is also an index
// into Lists.
void TKvPicViewForm::FillCombos() {
    ComboBox1->clear();
    ComboBox2->clear();
    for (std::size_t i = 0; i < Lists.Count(); ++i) {
        ComboBox2->addItem(Shown(Lists.Full(i)));
        ComboBox1->addItem(Shown(Lists.Name(i)));
    }
}

void TKvPicViewForm::ClearPicture() {
    BitImage->SetPicture(QImage());
    BitImage->hide();
    picShown_ = false;
    setWindowTitle(kCaption);
}

void TKvPicViewForm::SetUpPhotos(int station) {
    PicStation = station;
    Lists.Clear();
    picShown_ = picsAdded_ = picsRemoved_ = false;
    CurPic = 0;
    ClearPicture();
    picSize_ = QSize(0, 0);
    PicName = kEmptyName;
    // The To name is recorded so that StationValid can later tell whether the line at this index
    // is still the same station.
    picStationName_ = str4();
    // Station 0, the entry before the first shot, is accepted here but not by StationValid, so its
    // photos can be viewed while StoreList refuses changes to them.
    const bool valid = station >= 0 && station < static_cast<int>(Cave.Lines.size());
    if (valid) {
        const Tdatalinje& line = Cave.Lines[static_cast<std::size_t>(station)];
        picStationName_ = line.ToName;
        if (line.HasPhotos)
            Lists.Load(line.Photos, line.PhotoCount);
    }
    FillCombos();
    ComboBox1->setEditText(QString());
    UpdateStatusbar();
    if (Lists.Count() > 0)
        ShowEntry(0);
}

void TKvPicViewForm::ModelReplaced() {
    // The lines of the old survey are gone: show the new survey's first station, or nothing.
    const bool any = Cave.LineCount >= 1 && Cave.Lines.size() > 1;
    // With no shots the viewer is set up on entry 0; otherwise on the line PhotoLineOf gives for
    // shot 1.
    SetUpPhotos(any ? PhotoLineOf(Cave, 1) : 0);
}

bool TKvPicViewForm::GetIt() {
    // Used for a newly picked file: it must be found and must decode before it is added, so a pick
    // that cannot be read is reported and not stored.
    const QString path = FindPhoto(DialogFileName);
    if (path.isEmpty()) {
        Dialogs().Notice(Shown(DialogFileName) + " not found");
        return false;
    }
    const TLoadedPicture picture = LoadPicture(path);
    if (picture.Image.isNull()) {
        Dialogs().Notice(path + ": " + picture.Reason);
        return false;
    }
    ShowPicture(path, picture);
    return true;
}

void TKvPicViewForm::ShowPicture(const QString& path, const TLoadedPicture& picture) {
    BitImage->SetPicture(picture.Image);
    BitImage->show();
    setWindowTitle(path);
    // The status bar shows only the file-name part of the stored name, while the title shows the
    // full path found.
    PicName = Shown(PhotoFileNamePart(DialogFileName));
    picSize_ = picture.FullSize;
    picShown_ = true;
    UpdateStatusbar();
    // A picture that is damaged part of the way is shown as far as it goes, with the reason.
    if (!picture.Reason.isEmpty())
        Dialogs().Notice(path + ": " + picture.Reason);
}

void TKvPicViewForm::UpdatePictList() {
    // Lists.Add returns the entry's index, which becomes the current one, so a removal then takes
    // the new picture.
    CurPic = static_cast<int>(Lists.Add(DialogFileName));
    FillCombos();
}

void TKvPicViewForm::UpdateStatusbar() {
    std::int32_t count = 0;
    str4 name;
    if (PicStation >= 0 && PicStation < static_cast<int>(Cave.Lines.size())) {
        const Tdatalinje& line = Cave.Lines[static_cast<std::size_t>(PicStation)];
        // The count comes from the model's line, not from Lists, so it shows what has been stored.
        count = line.PhotoCount;
        name = line.ToName;
    }
    const std::string text =
        PicStatusText(EncodeWindows1252(PicName), picSize_.width(), picSize_.height(), count, name);
    StatusPanel->setText(Shown(text));
}

void TKvPicViewForm::ShowEntry(int index) {
    if (index < 0 || index >= static_cast<int>(Lists.Count()))
        return;
    // The entry shown is the one a removal takes, whether or not its picture can be read.
    CurPic = index;
    DialogFileName = Lists.Full(static_cast<std::size_t>(index));
    const QString path = FindPhoto(DialogFileName);
    TLoadedPicture picture;
    if (!path.isEmpty())
        picture = LoadPicture(path);
    // An entry that is missing or will not decode is drawn as a placeholder with its reason, so it
    // stays visible and removable.
    if (picture.Image.isNull()) {
        const QString name = Shown(PhotoFileNamePart(DialogFileName));
        const QString why = path.isEmpty() ? QString("not found") : picture.Reason;
        BitImage->SetPicture(Placeholder(Shown(DialogFileName), why));
        BitImage->show();
        setWindowTitle(Shown(DialogFileName) + " (" + why + ")");
        PicName = name;
        picSize_ = QSize(0, 0);
        picShown_ = true;
        UpdateStatusbar();
        // A file that is there but cannot be read says why; a missing one says so on screen.
        if (!path.isEmpty())
            Dialogs().Notice(path + ": " + picture.Reason);
        return;
    }
    ShowPicture(path, picture);
}

void TKvPicViewForm::Step(TPicStep step) {
    // StepPicture works out the target index from the current one and the list size; ShowEntry
    // checks the bounds again.
    ShowEntry(StepPicture(CurPic, static_cast<std::int32_t>(Lists.Count()), step));
}

void TKvPicViewForm::FirstBtnClick() {
    Step(TPicStep::First);
}
// The buttons step the way their arrows point.
void TKvPicViewForm::NextBtnClick() {
    Step(TPicStep::Next);
}
void TKvPicViewForm::PrevBtnClick() {
    Step(TPicStep::Previous);
}
void TKvPicViewForm::LastBtnClick() {
    Step(TPicStep::Last);
}

void TKvPicViewForm::FitButnClick() {
    // Resizing is turned off before the widget fixes its size, so the scroll area keeps the
    // picture's own size and scrolls.
    ScrollBox1->setWidgetResizable(false);
    BitImage->SetFullSize(true);
}

void TKvPicViewForm::ScrollBtnClick() {
    BitImage->SetFullSize(false);
    ScrollBox1->setWidgetResizable(true);
}

void TKvPicViewForm::Images1Click() {
    ToolBar1->findChild<QAction*>("ComboBox1Action")->setVisible(true);
    ComboBox1->setEditText("   Select below");
    ComboBox1->setFocus();
}

void TKvPicViewForm::ComboBox1Select(int index) {
    if (index < 0 || index >= static_cast<int>(Lists.Count()))
        return;
    ShowEntry(index);
    ComboBox1Escape();
}

void TKvPicViewForm::ComboBox1Escape() {
    ToolBar1->findChild<QAction*>("ComboBox1Action")->setVisible(false);
}

bool TKvPicViewForm::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == ComboBox1 || watched == ComboBox1->lineEdit()) &&
        event->type() == QEvent::KeyPress) {
        // Enter picks the highlighted entry and Escape hides the list; returning true stops the
        // combo box from handling these keys itself.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ComboBox1Select(ComboBox1->currentIndex());
            return true;
        }
        if (key == Qt::Key_Escape) {
            ComboBox1Escape();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TKvPicViewForm::NewImage1Click() {
    if (!StationValid()) {
        Dialogs().Warning("No station is shown: open the viewer from a station of the survey.");
        return;
    }
    const QString picked = Dialogs().OpenFileName("Open picture", DataFolder(), LoadableFilter());
    if (picked.isEmpty())
        return;
    // The stored form is both what goes into the survey and what GetIt looks up, so the lookup
    // tests the same name that will be saved.
    DialogFileName = StoredName(picked);
    if (!GetIt())
        return;
    picsAdded_ = true;
    UpdatePictList();
    StoreList();
}

void TKvPicViewForm::RemoveImage1Click() {
    // Only the entry on screen can be removed: after a removal nothing is shown.
    if (!picShown_ || CurPic < 0 || CurPic >= static_cast<int>(Lists.Count()))
        return;
    Lists.Remove(static_cast<std::size_t>(CurPic));
    FillCombos();
    ClearPicture();
    PicName = kEmptyName;
    picsRemoved_ = true;
    StoreList();
}

bool TKvPicViewForm::StationValid() const {
    // Valid only for a shot line within the survey that still has the To name recorded at set-up.
    return PicStation >= 1 && PicStation <= Cave.LineCount &&
           PicStation < static_cast<int>(Cave.Lines.size()) &&
           Cave.Lines[static_cast<std::size_t>(PicStation)].ToName == picStationName_;
}

void TKvPicViewForm::Exit1Click() {
    close();
}

void TKvPicViewForm::StoreList() {
    // Every change goes to the model at once, so a save from the main window writes it.
    if (!StationValid()) {
        Dialogs().Warning("The survey has changed: the photo list of station " +
                          Shown(picStationName_.str()) + " was not stored.");
        UpdateStatusbar();
        return;
    }
    // The whole list of full names replaces the line's photos; the model is then marked modified,
    // and listeners are told which line changed.
    StorePhotos(Cave.Lines[static_cast<std::size_t>(PicStation)], Lists.FullNames());
    ModelNotices().SetModified(true);
    UpdateStatusbar();
    emit PhotosStored(PicStation);
}

void TKvPicViewForm::showEvent(QShowEvent* event) {
    picsAdded_ = false;
    QMainWindow::showEvent(event);
}

TKvPicViewForm* KvPicViewForm() {
    return theViewer;
}

TKvPicViewForm* ShowStationPhotos(QWidget* owner, int line) {
    // A single viewer is reused; a new one is made only when none exists, and it registers itself
    // as the shared viewer.
    TKvPicViewForm* viewer = theViewer != nullptr ? theViewer : new TKvPicViewForm(owner);
    if (viewer->isMinimized())
        viewer->showNormal();
    viewer->show();
    // The line asked for goes through PhotoLineOf, as in ModelReplaced, before its photos are
    // loaded.
    viewer->SetUpPhotos(PhotoLineOf(Cave, line));
    // After any message of the set-up, so the viewer ends in front of the main window.
    viewer->raise();
    viewer->activateWindow();
    return viewer;
}
