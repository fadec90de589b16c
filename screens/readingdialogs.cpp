#include "screens/readingdialogs.h"

#include "forms/formwindow.h"
#include "forms/zoomhost.h"
#include "program/program.h"
#include "screens/heronamedialog.h"
#include "screens/readersettingsdialog.h"
#include "settings/settingsroutines.h"
#include "stage/messageannouncer.h"

#include <QLabel>
#include <QLineEdit>

ReadingDialogs::ReadingDialogs(Program &program, FormWindow &window, ZoomHost &zoomHost, MessageAnnouncer &announcer,
    std::function<bool()> messageWaits)
    : m_program(program)
    , m_window(window)
    , m_zoomHost(zoomHost)
    , m_announcer(announcer)
    , m_messageWaits(std::move(messageWaits))
{
}

void ReadingDialogs::askHeroName()
{
    HeroNameDialog nameDialog(m_program, &m_window);
    nameDialog.promptLabel().setText(QStringLiteral("彼の名前を入力してください"));
    nameDialog.nameEdit().setText(kDefaultHeroName);
    nameDialog.placeOver(m_window.frameGeometry().topLeft());
    m_zoomHost.enlargeLikeWindow(nameDialog);
    m_program.dialogs.modal->showModal(nameDialog);
    m_announcer.focusAgain(MessageAnnouncer::Waiting::Nothing);
}

void ReadingDialogs::openReaderSettings()
{
    ReaderSettingsDialog settingsDialog(m_program, &m_window);
    m_zoomHost.enlargeLikeWindow(settingsDialog);
    m_program.dialogs.modal->showModal(settingsDialog);
    m_announcer.focusAgain(m_messageWaits() ? MessageAnnouncer::Waiting::Message : MessageAnnouncer::Waiting::Nothing);
}
