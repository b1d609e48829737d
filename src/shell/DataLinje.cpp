// The text editor's line-edit window and its comment panel.
#include "shell/DataLinje.h"

#include "ui/UserDialogs.h"
#include "ui/WindowSupport.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Tags 0 and 1 are the two station-name fields. Reading field i sits at tag i + kNameTags.
constexpr int kNameTags = 2;

QString Shown(const std::string& bytes) {
    return DecodeWindows1252(bytes);
}

} // namespace

// The text colour is forced to black so it stays readable on the red background of a flagged
// field.
void SetFieldColour(QLineEdit* edit, bool red) {
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, red ? QColor(Qt::red) : QColor(Qt::white));
    palette.setColor(QPalette::Text, QColor(Qt::black));
    edit->setPalette(palette);
}

// Name fields react to textEdited, which fires only for user typing. Reading fields react to
// textChanged, so text set by the program is coloured as well. The "tag" property and the event
// filter give every field the same focus and key handling.
TDataLinje::TDataLinje(const TEditSwitches& switches, QWidget* parent)
    : QWidget(parent), switches_(switches) {
    setObjectName("DataLinje");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    GroupBox1 = new QGroupBox("DataLinje", this);
    GroupBox1->setObjectName("GroupBox1");
    auto* grid = new QGridLayout(GroupBox1);
    grid->setHorizontalSpacing(4);
    // The captions are UTF-8 bytes, which is why they are decoded with fromUtf8.
    const std::array<const char*, 9> captions = {
        "Fra[4]", "Til[4]", "Komp", "Klino", "Lengd", "H\xC3\xB8yre", "Venstre", "Ned", "Opp"};
    for (int i = 0; i < 9; ++i) {
        auto* label =
            new QLabel(QString::fromUtf8(captions[static_cast<std::size_t>(i)]), GroupBox1);
        grid->addWidget(label, 0, i);
        auto* edit = new QLineEdit(GroupBox1);
        edit->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
        edit->setProperty("tag", i);
        edit->setFont(QFont("Lucida Console"));
        edit->setMinimumWidth(i < kNameTags ? 48 : 56);
        edit->installEventFilter(this);
        SetFieldColour(edit, false);
        grid->addWidget(edit, 1, i);
        Edits[static_cast<std::size_t>(i)] = edit;
        if (i < kNameTags)
            connect(edit, &QLineEdit::textEdited, this, [this, i] { NameEdited(i); });
        else
            connect(edit, &QLineEdit::textChanged, this, [this, i] { ReadingChanged(i); });
    }
    for (int i = 0; i + 1 < 9; ++i)
        setTabOrder(Edits[static_cast<std::size_t>(i)], Edits[static_cast<std::size_t>(i) + 1]);

    auto* buttons = new QHBoxLayout;
    DataOKButton1 = new QPushButton("OK", GroupBox1);
    DataOKButton1->setObjectName("DataOKButton1");
    DataOKButton1->setToolTip("Append the line after the current one");
    InsertBtn = new QPushButton("Bytt", GroupBox1);
    InsertBtn->setObjectName("InsertBtn");
    InsertBtn->setToolTip("Replace the current line");
    Button2 = new QPushButton("/\\", GroupBox1);
    Button2->setObjectName("Button2");
    Button1 = new QPushButton("V", GroupBox1);
    Button1->setObjectName("Button1");
    for (QPushButton* b : {DataOKButton1, InsertBtn, Button2, Button1})
        buttons->addWidget(b);
    buttons->addSpacing(16);
    auto* instrument = new QFrame(GroupBox1);
    instrument->setObjectName("InstrumentPanel");
    instrument->setFrameShape(QFrame::StyledPanel);
    auto* instrumentRow = new QHBoxLayout(instrument);
    instrumentRow->setContentsMargins(6, 2, 6, 2);
    instrumentRow->addWidget(new QLabel("Instrument:", instrument));
    Label14 = new QLabel(instrument);
    Label14->setObjectName("Label14");
    Label15 = new QLabel(instrument);
    Label15->setObjectName("Label15");
    Label16 = new QLabel(instrument);
    Label16->setObjectName("Label16");
    for (QLabel* l : {Label14, Label15, Label16})
        instrumentRow->addWidget(l);
    buttons->addWidget(instrument);
    buttons->addStretch();
    grid->addLayout(buttons, 2, 0, 1, 9);
    outer->addWidget(GroupBox1);

    CommentPanel = new QFrame(this);
    CommentPanel->setObjectName("CommentPanel");
    CommentPanel->setFrameShape(QFrame::StyledPanel);
    auto* commentRow = new QHBoxLayout(CommentPanel);
    CommentEdit = new QLineEdit(CommentPanel);
    CommentEdit->setObjectName("CommentEdit");
    // The panel only shows the line; the memo is where such lines are edited.
    CommentEdit->setReadOnly(true);
    CommentEdit->setFont(QFont("Lucida Console"));
    Button4 = new QPushButton("/\\", CommentPanel);
    Button4->setObjectName("Button4");
    Button3 = new QPushButton("V", CommentPanel);
    Button3->setObjectName("Button3");
    commentRow->addWidget(CommentEdit, 1);
    commentRow->addWidget(Button4);
    commentRow->addWidget(Button3);
    // Only one of the two panels is visible at a time; ShowDataLine and ShowComment switch between
    // them.
    CommentPanel->hide();
    outer->addWidget(CommentPanel);

    connect(DataOKButton1, &QPushButton::clicked, this, &TDataLinje::OkClicked);
    connect(InsertBtn, &QPushButton::clicked, this, &TDataLinje::ByttClicked);
    connect(Button2, &QPushButton::clicked, this, &TDataLinje::UpClicked);
    // Each panel has its own pair of arrow buttons, and both pairs drive the same up and down
    // handlers.
    connect(Button4, &QPushButton::clicked, this, &TDataLinje::UpClicked);
    connect(Button1, &QPushButton::clicked, this, &TDataLinje::DownClicked);
    connect(Button3, &QPushButton::clicked, this, &TDataLinje::DownClicked);
}

void TDataLinje::ShowDataLine(const TSplitDataLine& split,
                              const std::array<std::string, 3>& instrument) {
    // settingText_ makes NameEdited and CommitField-driven logic skip while the fields are filled.
    // The reading fields are still recoloured through textChanged.
    settingText_ = true;
    EditLine.FromName = str4(split.FromName);
    EditLine.ToName = str4(split.ToName);
    Edits[0]->setText(Shown(split.FromName));
    Edits[1]->setText(Shown(split.ToName));
    for (int i = 0; i < kReadingFields; ++i) {
        const std::string& field = split.Fields[static_cast<std::size_t>(i)];
        Edits[static_cast<std::size_t>(i + kNameTags)]->setText(Shown(field));
        double value = 0;
        // A field that does not parse leaves its EditLine value as it was, and its red colour then
        // shows the problem.
        if (ReadEditorNumber(field, value))
            ReadingField(EditLine, i) = value;
    }
    for (QLineEdit* name : {Edits[0], Edits[1]})
        SetFieldColour(name, false);
    settingText_ = false;
    Label14->setText(Shown(instrument[0]));
    Label15->setText(Shown(instrument[1]));
    Label16->setText(Shown(instrument[2]));
    CommentPanel->hide();
    GroupBox1->show();
}

void TDataLinje::ShowComment(const QString& line) {
    CommentEdit->setText(line);
    GroupBox1->hide();
    CommentPanel->show();
}

bool TDataLinje::ShowingComment() const {
    return !CommentPanel->isHidden();
}

// When CheckNameField cuts a typed name, the shortened text is written back with signals blocked,
// so this handler is not re-entered. The field stays red until an edit that is not cut.
void TDataLinje::NameEdited(int tag) {
    if (settingText_)
        return;
    QLineEdit* edit = Edits[static_cast<std::size_t>(tag)];
    const TNameCheck check = CheckNameField(EncodeWindows1252(edit->text()));
    if (check.Cut) {
        Dialogs().Beep();
        const QSignalBlocker quiet(edit);
        edit->setText(Shown(check.Text));
    }
    SetFieldColour(edit, check.Cut);
}

void TDataLinje::ReadingChanged(int tag) {
    QLineEdit* edit = Edits[static_cast<std::size_t>(tag)];
    const std::string text = EncodeWindows1252(edit->text());
    double value = 0;
    // A text that is not a number ("0.007.25") would be refused by "OK": it shows so at once.
    SetFieldColour(edit, ReadingFieldSuspect(text, tag == 3) || !ReadEditorNumber(text, value));
}

void TDataLinje::CommitField(int tag) {
    // Tags outside 0 to 8 are ignored.
    if (tag < 0 || tag >= 9)
        return;
    QLineEdit* edit = Edits[static_cast<std::size_t>(tag)];
    settingText_ = true;
    if (tag < kNameTags) {
        // Only a name the user typed gets the prefix: a field merely passed through (or
        // committed twice) keeps the name it shows.
        const TNameCommit commit =
            CommitName(EncodeWindows1252(edit->text()), switches_.AutoPrefix && edit->isModified(),
                       switches_.Prefix, tag == 0);
        if (commit.Refused) {
            // A refused name goes back to the last committed name held in EditLine. The flag is
            // cleared before the warning appears.
            edit->setText(Shown((tag == 0 ? EditLine.FromName : EditLine.ToName).str()));
            settingText_ = false;
            Dialogs().Warning(Shown(commit.Reason));
            return;
        }
        if (commit.Beep)
            Dialogs().Beep();
        (tag == 0 ? EditLine.FromName : EditLine.ToName) = commit.Name;
        edit->setText(Shown(commit.Name.str()));
    } else {
        double value = 0;
        // Text that is not a number is left as typed, and EditLine keeps its old value. A number
        // is rewritten in the editor's own format.
        if (ReadEditorNumber(EncodeWindows1252(edit->text()), value)) {
            ReadingField(EditLine, tag - kNameTags) = value;
            edit->setText(Shown(FormatEditorNumber(value)));
        }
    }
    settingText_ = false;
}

// The fields are checked in order. The first bad one gets the focus and stops the loop, and the
// fields before it have already been committed. Names are not committed here.
bool TDataLinje::CommitReadings(QString& problem) {
    for (int i = 0; i < kReadingFields; ++i) {
        QLineEdit* edit = Edits[static_cast<std::size_t>(i + kNameTags)];
        double value = 0;
        if (!ReadEditorNumber(EncodeWindows1252(edit->text()), value)) {
            problem = QStringLiteral("The field %1 does not hold a number: \"%2\". The line is not "
                                     "written.")
                          .arg(Shown(std::string(ReadingFieldName(i))), edit->text());
            edit->setFocus();
            return false;
        }
        CommitField(i + kNameTags);
    }
    return true;
}

void TDataLinje::StartNextLine() {
    settingText_ = true;
    // The old to-station becomes the new from-station. The readings reset to 0 and show "0.00",
    // and the focus goes to the To field for the next name.
    EditLine.FromName = EditLine.ToName;
    EditLine.ToName = str4("    ");
    Edits[0]->setText(Shown(EditLine.FromName.str()));
    Edits[1]->clear();
    for (int i = 0; i < kReadingFields; ++i) {
        ReadingField(EditLine, i) = 0;
        Edits[static_cast<std::size_t>(i + kNameTags)]->setText("0.00");
    }
    settingText_ = false;
    Edits[1]->setFocus();
}

// Returns -1 for any watched object that is not one of the nine edits.
int TDataLinje::TagOf(QObject* edit) const {
    for (std::size_t i = 0; i < Edits.size(); ++i)
        if (Edits[i] == edit)
            return static_cast<int>(i);
    return -1;
}

bool TDataLinje::eventFilter(QObject* watched, QEvent* event) {
    const int tag = TagOf(watched);
    if (tag >= 0) {
        auto* edit = static_cast<QLineEdit*>(watched);
        if (event->type() == QEvent::FocusIn) {
            // Whatever way the field is entered, typing replaces its text: "200" typed over
            // "0.00" must not become "0.00200".
            edit->selectAll();
            // A mouse click that gives the focus places the cursor on release and undoes the
            // select-all, so the field is remembered here to reselect it at the release.
            selectOnRelease_ =
                static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason ? edit : nullptr;
        } else if (event->type() == QEvent::MouseButtonRelease && selectOnRelease_ == edit) {
            // The click that gave the focus placed the cursor; a drag chose its own selection.
            selectOnRelease_ = nullptr;
            if (!edit->hasSelectedText())
                edit->selectAll();
        } else if (event->type() == QEvent::FocusOut) {
            CommitField(tag);
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // The space bar and Enter move on like Tab; leaving the field commits it.
            if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
                CommitField(tag);
                if (tag + 1 < static_cast<int>(Edits.size()))
                    Edits[static_cast<std::size_t>(tag) + 1]->setFocus();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
