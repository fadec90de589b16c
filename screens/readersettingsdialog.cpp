#include "screens/readersettingsdialog.h"

#include "engine/guard.h"
#include "forms/accessibility.h"
#include "forms/focusmark.h"
#include "forms/fonts.h"
#include "screens/arrowscrollbar.h"
#include "screens/picturebutton.h"
#include "screens/windowsetup.h"
#include "settings/settingsroutines.h"
#include "story/int16.h"
#include "story/messagetext.h"
#include "story/runtimeerror.h"

#include <QButtonGroup>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>

namespace {

const QColor kOptionBack(119, 123, 159);
// Shown in place of the background picture when it cannot be read: the
// picture's own blue-grey, without its texture.
const QColor kGroundFallback(96, 100, 136);

const QString kManualHelp = QStringLiteral("エンターまたはスペースキーの押下") + QStringLiteral("\r\n")
    + QStringLiteral("もしくはメッセージ右下に表示される▼をクリックして次のメッセージを表示します");
const QString kAutoHelp = QStringLiteral("指定秒数が経過すると次のメッセージを表示します");
const QString kSoundOnHelp = QStringLiteral("効果音を再生します");
const QString kSoundOffHelp = QStringLiteral("効果音を再生しません");

// Gives a frame the options' blue-grey. Only the window colours change, so
// that the arrows inside a frame keep the ordinary button colours.
void paintFrameBack(QWidget &frame)
{
    QPalette palette = frame.palette();
    palette.setColor(QPalette::Window, kOptionBack);
    frame.setPalette(palette);
    frame.setAutoFillBackground(true);
}

// Colours an option white on blue-grey. A button fills its background with
// the button colour, not the window colour.
void paintOption(QWidget &option)
{
    QPalette palette = option.palette();
    palette.setColor(QPalette::Window, kOptionBack);
    palette.setColor(QPalette::Button, kOptionBack);
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::ButtonText, Qt::white);
    option.setPalette(palette);
    option.setAutoFillBackground(true);
}

QLabel *makeHeading(QWidget *parent, const QString &name, const QString &caption, const QPoint &position)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setFont(fonts::named(fonts::kProportionalGothic, 12, true));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    label->setAutoFillBackground(false);
    label->move(position);
    // The headings are sized to their text, so that none is cut off by a
    // font a little wider than the one they were laid out for.
    label->adjustSize();
    return label;
}

} // namespace

const QString ReaderSettingsDialog::kSoundUnavailableText = QStringLiteral("（再生装置が見つかりません）");
const QString ReaderSettingsDialog::kDemoText = QStringLiteral("メッセージはこのように表示されます");
const QString ReaderSettingsDialog::kWholeText = QStringLiteral("メッセージを一度に全部表示します");

ReaderSettingsDialog::ReaderSettingsDialog(Program &program, QWidget *parent)
    : FormWindow(parent)
    , m_program(program)
    , m_settings(program.programState.settings)
{
    buildLayout();
}

void ReaderSettingsDialog::buildLayout()
{
    // A fixed dialog frame without title text or control box has no title
    // bar at all; the window manager would add one to any framed window.
    setUpWindow(*this,
        { QStringLiteral("ReaderSettingsDialog"), QStringLiteral("Reader settings"), WindowSetUp::Presented::AsDialog,
            Qt::Dialog | Qt::FramelessWindowHint, QSize(300, 300), WindowSetUp::Icon::None });
    // A missing picture leaves the plain blue-grey of paintEvent.
    m_ground.load(QStringLiteral(":/assets/settings_ground.gif"));

    makeHeading(this, QStringLiteral("speedHeading"), QStringLiteral("表示スピード"), QPoint(8, 8));
    makeHeading(this, QStringLiteral("advanceModeHeading"), QStringLiteral("表示モード"), QPoint(8, 56));
    QLabel *soundHeading
        = makeHeading(this, QStringLiteral("soundHeading"), QStringLiteral("サウンド"), QPoint(8, 104));
    // Without a sound server or device every sound is silent; the reader
    // learns it here, where sound is chosen, rather than only on standard
    // error. With sound available the dialog looks as it always has.
    if (m_program.services.sound && !m_program.services.sound->available()) {
        auto *mark = new QLabel(kSoundUnavailableText, this);
        mark->setObjectName(QStringLiteral("soundUnavailableMark"));
        mark->setFont(fonts::named(fonts::kProportionalGothic, 9, true));
        QPalette palette = mark->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        mark->setPalette(palette);
        mark->setAutoFillBackground(false);
        mark->adjustSize();
        // Beside the heading, on its baseline's level.
        mark->move(soundHeading->geometry().right() + 9, soundHeading->geometry().bottom() + 1 - mark->height());
    }

    // The screen shows the speeds fastest first, but each option's index is
    // the typingSpeed it stands for. A bare container that draws nothing
    // holds them, so that a screen reader hears them as one named group like
    // the other two.
    auto *speedFrame = new QWidget(this);
    speedFrame->setObjectName(QStringLiteral("speedFrame"));
    speedFrame->setGeometry(24, 32, 249, 17);
    accessibility::presentAsGroup(*speedFrame, QStringLiteral("表示スピード"));
    m_speedGroup = new QButtonGroup(this);
    m_speedOptions[3]
        = makeOption(speedFrame, QStringLiteral("speedOption3"), QStringLiteral("最速"), QRect(0, 0, 57, 17));
    m_speedOptions[0]
        = makeOption(speedFrame, QStringLiteral("speedOption0"), QStringLiteral("速い"), QRect(64, 0, 57, 17));
    m_speedOptions[1]
        = makeOption(speedFrame, QStringLiteral("speedOption1"), QStringLiteral("普通"), QRect(128, 0, 57, 17));
    m_speedOptions[2]
        = makeOption(speedFrame, QStringLiteral("speedOption2"), QStringLiteral("遅い"), QRect(192, 0, 57, 17));
    for (int i = 0; i < 4; ++i) {
        m_speedGroup->addButton(m_speedOptions[i], i);
        connect(m_speedOptions[i], &QRadioButton::clicked, this, [this, i] { speedOptionClicked(i); });
    }
    m_speedOptions[1]->setChecked(true);

    m_advanceModeFrame = new QWidget(this);
    m_advanceModeFrame->setObjectName(QStringLiteral("advanceModeFrame"));
    m_advanceModeFrame->setGeometry(24, 80, 257, 17);
    accessibility::presentAsGroup(*m_advanceModeFrame, QStringLiteral("表示モード"));
    paintFrameBack(*m_advanceModeFrame);
    m_advanceModeGroup = new QButtonGroup(this);
    m_advanceModeOptions[0] = makeOption(
        m_advanceModeFrame, QStringLiteral("advanceModeOption0"), QStringLiteral("マニュアル"), QRect(0, 0, 105, 17));
    m_advanceModeOptions[1] = makeOption(
        m_advanceModeFrame, QStringLiteral("advanceModeOption1"), QStringLiteral("オート"), QRect(128, 0, 65, 17));
    m_advanceModeGroup->addButton(m_advanceModeOptions[0], 0);
    m_advanceModeGroup->addButton(m_advanceModeOptions[1], 1);
    m_advanceModeOptions[0]->setChecked(true);

    m_delayLabel = new QLabel(QStringLiteral("3"), m_advanceModeFrame);
    m_delayLabel->setObjectName(QStringLiteral("delayLabel"));
    m_delayLabel->setGeometry(200, 0, 33, 17);
    m_delayLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_delayLabel->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_delayLabel->setLineWidth(1);
    m_delayLabel->setFont(fonts::named(fonts::kProportionalGothic, 9));
    {
        QPalette palette = m_delayLabel->palette();
        palette.setColor(QPalette::Window, palette.color(QPalette::Base));
        palette.setColor(QPalette::WindowText, palette.color(QPalette::Text));
        m_delayLabel->setPalette(palette);
        m_delayLabel->setAutoFillBackground(true);
    }
    // Two pixels between the number and the border on the right.
    m_delayLabel->setIndent(2);

    m_delayScrollBar = new ArrowScrollBar(m_advanceModeFrame);
    m_delayScrollBar->setObjectName(QStringLiteral("delayScrollBar"));
    m_delayScrollBar->setAccessibleName(QStringLiteral("オートの秒数"));
    // Reached by Tab and changed by the arrow keys, like the options.
    m_delayScrollBar->setFocusPolicy(Qt::StrongFocus);
    m_delayScrollBar->setGeometry(232, 0, 17, 17);
    m_delayScrollBar->setRange(1, 10);
    m_delayScrollBar->setSingleStep(1);
    m_delayScrollBar->setPageStep(1);
    m_delayScrollBar->setValue(3);
    connect(m_delayScrollBar, &QScrollBar::valueChanged, this,
        [this](int value) { m_delayLabel->setText(QString::number(value)); });

    m_soundFrame = new QWidget(this);
    m_soundFrame->setObjectName(QStringLiteral("soundFrame"));
    m_soundFrame->setGeometry(32, 128, 241, 17);
    accessibility::presentAsGroup(*m_soundFrame, QStringLiteral("サウンド"));
    // The note beside the heading belongs to the sound choice: a screen
    // reader tells it with the group.
    if (m_program.services.sound && !m_program.services.sound->available())
        m_soundFrame->setAccessibleDescription(kSoundUnavailableText);
    paintFrameBack(*m_soundFrame);
    m_soundGroup = new QButtonGroup(this);
    m_soundOptions[0]
        = makeOption(m_soundFrame, QStringLiteral("soundOption0"), QStringLiteral("ON"), QRect(0, 0, 57, 17));
    m_soundOptions[1]
        = makeOption(m_soundFrame, QStringLiteral("soundOption1"), QStringLiteral("OFF"), QRect(128, 0, 57, 17));
    m_soundGroup->addButton(m_soundOptions[0], 0);
    m_soundGroup->addButton(m_soundOptions[1], 1);
    m_soundOptions[0]->setChecked(true);

    // The help texts follow every move of the mouse over these options, not
    // only a press, so the options track the mouse.
    for (QRadioButton *option :
        { m_advanceModeOptions[0], m_advanceModeOptions[1], m_soundOptions[0], m_soundOptions[1] }) {
        option->setMouseTracking(true);
        option->installEventFilter(this);
    }

    m_helpBox = new QLabel(this);
    m_helpBox->setObjectName(QStringLiteral("helpBox"));
    m_helpBox->setGeometry(8, 152, 281, 105);
    m_helpBox->setFont(fonts::named(fonts::kProportionalGothic, 9.75));
    m_helpBox->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_helpBox->setLineWidth(1);
    m_helpBox->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_helpBox->setWordWrap(true);
    m_helpBox->setTextFormat(Qt::PlainText);
    m_helpBox->setMargin(1);
    {
        QPalette palette = m_helpBox->palette();
        palette.setColor(QPalette::Window, Qt::white);
        palette.setColor(QPalette::WindowText, Qt::black);
        m_helpBox->setPalette(palette);
        m_helpBox->setAutoFillBackground(true);
    }

    m_okButton = new PictureButton(QStringLiteral("OK"), this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setGeometry(8, 264, 281, 25);
    m_okButton->setFont(fonts::named(fonts::kProportionalGothic, 12, true));
    m_okButton->setFaceFrom(QStringLiteral(":/assets/button_face.gif"));
    connect(m_okButton, &PictureButton::clicked, this, &ReaderSettingsDialog::okClicked);
    setKeyPreview(true);
    // The options and buttons show their focus too faintly on their own.
    new FocusMark(*this);
}

QRadioButton *ReaderSettingsDialog::makeOption(
    QWidget *container, const QString &name, const QString &caption, const QRect &geometry)
{
    auto *option = new QRadioButton(caption, container);
    option->setObjectName(name);
    option->setGeometry(geometry);
    option->setFont(fonts::named(fonts::kProportionalGothic, 12, true));
    paintOption(*option);
    // Exclusivity comes from the groups, which stand for the containers.
    option->setAutoExclusive(false);
    // Qt would describe a radio button that is not exclusive by itself as
    // a check box.
    accessibility::presentAsOption(*option);
    return option;
}

void ReaderSettingsDialog::formLoad()
{
    centreOnScreen();
    // Selecting an option from here is no click: the stored speed shows
    // without a demo before the dialog appears.
    const auto select = [](QButtonGroup &group, int index) {
        QAbstractButton *button = group.button(index);
        if (!button)
            throw RuntimeError(
                ErrorKind::SubscriptOutOfRange, QStringLiteral("there is no option %1 to select").arg(index));
        button->setChecked(true);
    };
    select(*m_speedGroup, m_settings.typingSpeed);
    select(*m_advanceModeGroup, m_settings.advanceMode);
    m_delayLabel->setText(QString::number(m_settings.autoAdvanceSeconds));
    if (m_settings.autoAdvanceSeconds < m_delayScrollBar->minimum()
        || m_settings.autoAdvanceSeconds > m_delayScrollBar->maximum())
        throw RuntimeError(ErrorKind::InvalidCall,
            QStringLiteral("the delay %1 lies outside 1 to 10").arg(m_settings.autoAdvanceSeconds));
    m_delayScrollBar->setValue(m_settings.autoAdvanceSeconds);
    m_soundOptions[m_settings.soundEffects != 0 ? 0 : 1]->setChecked(true);

    // As with the platform's option groups, Tab stops only at the selected
    // option of each group, and the dialog opens with the focus on the
    // selected speed: a reader still pressing Space to advance changes
    // nothing by it.
    for (QButtonGroup *group : { m_speedGroup, m_advanceModeGroup, m_soundGroup }) {
        const auto tabOnlyToSelected = [group] {
            for (QAbstractButton *button : group->buttons())
                button->setFocusPolicy(button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
        };
        tabOnlyToSelected();
        connect(group, &QButtonGroup::buttonToggled, this, tabOnlyToSelected);
    }
    m_speedGroup->checkedButton()->setFocus(Qt::OtherFocusReason);
}

bool ReaderSettingsDialog::queryUnload()
{
    // There is no cancel: OK is the only way out, and it unloads directly.
    return false;
}

void ReaderSettingsDialog::setHelpCaption(const QString &caption)
{
    m_helpCaption = caption;
    // A label draws a carriage return as a character of its own; the line
    // break is the line feed.
    QString shown = caption;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_helpBox->setText(shown);
}

void ReaderSettingsDialog::speedOptionClicked(int index)
{
    if (m_demoRunning)
        return;
    if (index >= 0 && index <= 2) {
        setHelpCaption(QString());
        m_demoRunning = true;
        const int delay = message::typingPauseMs(index);
        for (qsizetype n = 1; n <= kDemoText.size(); ++n) {
            setHelpCaption(kDemoText.left(n));
            m_program.services.sleep(delay);
            m_program.services.doEvents();
            // OK may have been clicked while events ran: the dialog is
            // unloaded, and the demo ends without touching it again.
            if (isUnloaded())
                return;
        }
        m_demoRunning = false;
    } else if (index == 3) {
        setHelpCaption(kWholeText);
    }
}

bool ReaderSettingsDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove) {
        if (watched == m_advanceModeOptions[0])
            setHelpCaption(kManualHelp);
        else if (watched == m_advanceModeOptions[1])
            setHelpCaption(kAutoHelp);
        else if (watched == m_soundOptions[0])
            setHelpCaption(kSoundOnHelp);
        else if (watched == m_soundOptions[1])
            setHelpCaption(kSoundOffHelp);
    }
    return FormWindow::eventFilter(watched, event);
}

void ReaderSettingsDialog::okClicked()
{
    if (isUnloaded())
        return;
    runGuarded(m_program.services, [this] {
        if (m_speedOptions[0]->isChecked())
            m_settings.typingSpeed = 0;
        else if (m_speedOptions[1]->isChecked())
            m_settings.typingSpeed = 1;
        else if (m_speedOptions[2]->isChecked())
            m_settings.typingSpeed = 2;
        else
            m_settings.typingSpeed = 3;
        m_settings.advanceMode = m_advanceModeOptions[0]->isChecked() ? 0 : 1;
        m_settings.autoAdvanceSeconds = int16::fromText(m_delayLabel->text());
        m_settings.soundEffects = m_soundOptions[0]->isChecked() ? 1 : 0;
        if (m_program.services.store)
            saveSettings(m_settings, *m_program.services.store);
        unload();
    });
}

void ReaderSettingsDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_ground.isNull())
        painter.fillRect(rect(), kGroundFallback);
    else
        painter.drawPixmap(0, 0, m_ground);
}

bool ReaderSettingsDialog::windowKeyPress(QKeyEvent &event)
{
    if (m_heldKeys.heldFromBefore(event))
        return true;
    return FormWindow::windowKeyPress(event);
}

void ReaderSettingsDialog::windowKeyRelease(QKeyEvent &event)
{
    m_heldKeys.released(event);
}

void ReaderSettingsDialog::keyDown(int &keyCode, Qt::KeyboardModifiers)
{
    if (keyCode == formskeys::kEnter) {
        keyCode = 0;
        m_okButton->click();
    }
}
