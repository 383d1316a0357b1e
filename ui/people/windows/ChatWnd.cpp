// The protocol's headers first: they name a parameter as Qt's keyword
// macros do ("slots").
#include "protocol/PeerChatMessages.h"
#include "ui/people/windows/ChatWnd.h"

#include "core/live/ArgList.h"
#include "core/live/BaseCollection.h"
#include "core/live/LiveEvent.h"
#include "core/live/LiveObject.h"
#include "core/settings/LiveOption.h"
#include "core/text/ChatStringIds.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "core/text/TextFormat.h"
#include "core/xml/SerializableXMLNode.h"
#include "core/xml/XmlDocument.h"
#include "database/tables/RecordDisplayNames.h"
#include "database/dispatch/DbCall.h"
#include "database/tables/Tables.h"
#include "imaging/DecodeJpegThen.h"
#include "imaging/LiveImageObject.h"
#include "imaging/thumbnails/FileThumbnailCmd.h"
#include "imaging/thumbnails/ThumbStyleTable.h"
#include "imaging/windows/ModalRunner.h"
#include "imaging/windows/ThumbArt.h"
#include "netcore/requests/ClientResponseHandler.h"
#include "netcore/requests/ContactHelpers.h"
#include "netcore/requests/ProfileRequests.h"
#include "netcore/requests/SendFunctions.h"
#include "netcore/requests/OnlineStatus.h"
#include "platform/image/Bitmap32.h"
#include "platform/qt/QtCallQueue.h"
#include "platform/qt/QtMessageTarget.h"
#include "ui/albums/windows/AlbumFilePickerDlg.h"
#include "ui/albums/windows/SelectAlbumDlg.h"
#include "ui/controls/ContextMenu.h"
#include "ui/controls/GradientFill.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/PLBmpWnd.h"
#include "ui/controls/RichTextHelpers.h"
#include "ui/controls/StaticPic.h"
#include "ui/controls/UiEvents.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/UrlOpener.h"
#include "ui/controls/VadroButton.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DisplayFileName.h"
#include "ui/controls/DrawingHelpers.h"
#include "ui/controls/MaskedPixmap.h"
#include "ui/controls/menus/MenuXP.h"
#include "ui/people/ChatLog.h"
#include "ui/people/ChatShare.h"
#include "ui/people/ProfileFields.h"
#include "ui/people/windows/ProfileDlg.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdint>
#include <vector>

namespace {

constexpr int kPeerTimeoutSeconds = 60;
constexpr int kProgramIcon = 100; // the window's icon
// The status banner's height while it has a text; without one it is hidden.
constexpr int kBannerHeight = 20;
// The theme's font of the history and the input box, and the colour of the
// history's placeholder text.
constexpr int kChatFont = 8;
constexpr int kPlaceholderColour = 80;
// RunAppended names each link "chat:" plus the run's key, and the anchorClicked handler turns that
// name back into the key with KeyOf.
const QString kLinkScheme = QStringLiteral("chat");

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

QString Resource(unsigned id)
{
    return Text(LoadStringResource(id).value_or(""));
}

// "chat:12" names the history's key 12; -1 for anything else.
int KeyOf(const QString& name, const QString& scheme)
{
    // The colon belongs to the match, so "chatter:1" is refused here. For "chat:12" the first five
    // characters are skipped and "12" is converted; "chat:" and "chat:1x" fail the conversion and
    // give -1.
    if (!name.startsWith(scheme + QLatin1Char(':')))
        return -1;
    bool ok = false;
    const int key = name.mid(scheme.size() + 1).toInt(&ok);
    return ok ? key : -1;
}

// The emoticon's own picture, its magenta key colour made transparent.
QImage EmoticonImage(int bitmap)
{
    return LoadMaskedImage(QStringLiteral(":/chat/%1.png").arg(bitmap));
}

// The album's cover as the thumbnail lists draw it at 96 x 96, as JPEG;
// composed on the picture dispatcher, which waits for the database.
std::vector<std::uint8_t> AlbumPictureJpeg(const std::string& albumGuid)
{
    const ThumbStyleSpec* const spec = GetThumbStyleSpec(kThumbStyleMedium);
    ComposedImage cover;
    // False also when the cache held this cover already: the one composed
    // now is sent.
    if (spec != nullptr)
        (void)MakeAlbumCover(albumGuid, spec->pictureWidth, spec->coverBackground, spec->coverMark,
                             spec->coverTiles, ThumbArtLoader(), &cover);
    std::vector<std::uint8_t> bytes;
    // An empty result means there is no picture: the style is unknown, no cover was composed or
    // the copy failed. Clearing also drops whatever a failed copy left behind.
    if (!cover.image || !cover.image->CopyData(bytes))
        bytes.clear();
    return bytes;
}

// Asks for the log's path when the services bring no askLogFile of their own. An empty string
// means the member cancelled.
std::string DefaultAskLogFile(QWidget* parent, const std::string& initial)
{
    // "Log Files (*.txt)|*.txt|All Files (*.*)|*.*||" in Qt's filter form.
    const QString filter = QStringLiteral("Log Files (*.txt);;All Files (*)");
    QString path = QFileDialog::getSaveFileName(parent, QString(), Text(initial), filter);
    // A name without a suffix gets one, so "talk" becomes "talk.txt" while "talk.log" stays. The
    // empty path of a cancelled dialog is left empty, because SaveChatLog stops on it.
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".txt");
    return path.toStdString();
}

} // namespace

// The window is both host and view of its CChatSession. It passes keys, input text and contact
// changes to the session, and the session calls back through IChatView to draw and through
// IChatSessionHost to send. The settings in the services are dereferenced at once and must be
// there; the clock may be null, and callbacks such as help, closed or playSound may be empty.
CChatWnd::CChatWnd(const UiTheme& theme, const std::string& contactGuid, Services services)
    : m_theme(theme), m_contactGuid(contactGuid.substr(0, 32)), m_services(std::move(services)),
      m_settings(*m_services.settings)
{
    // Qt deletes the window after it closes, so no pointer to it may be used past that point.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(LoadIconSized(kProgramIcon, 32));
    IChatSessionHost& host = *this;
    IChatView& view = *this;
    // Created before the controls because BuildMenus already asks it whether timestamps are shown.
    // It is not started yet, as its callbacks write to widgets that do not exist at this point.
    m_session = std::make_unique<CChatSession>(m_contactGuid, host, view, m_settings,
                                               m_services.clock != nullptr ? *m_services.clock : Clock::Real());
    CMenuXP::SetXPStyle(*this, true);
    BuildControls();
    BuildMenus();
    CMenuXP::PrepareMenuBar(*this);

    // Database reads, decoding and thumbnails run elsewhere and hand their results to this window
    // through the queue's poster. LoadPicture needs it, so it has to exist before the session
    // starts.
    m_calls = std::make_unique<platform::QtCallQueue>(this);
    m_target = std::make_shared<platform::QtMessageTarget>(
        this, [this](const platform::Message& message) { OnMessage(message); });
    (void)EV_MY_PROFILE_CHANGE.SubscribeWindow(m_target);
    // This event belongs to the one window. SendPeerMessage passes it along with each message that
    // wants a reply, and the outcome comes back as CHAT_SEND_RESULT.
    m_resultEvent = MakeRefCounted<CLiveEvent>();
    (void)m_resultEvent->SubscribeWindow(m_target, CHAT_SEND_RESULT);
    // Without a contact collection or its event, m_contactsEvent stays null and the window simply
    // hears of no contact changes. The event obtained here is held by a reference that the
    // destructor releases.
    if (CBaseCollection* contacts = ContactCollection.load(); contacts && contacts->GetEvent(&m_contactsEvent))
        m_contactsCookie = m_contactsEvent->SubscribeWindow(m_target, CHAT_CONTACTS_CHANGED);

    m_typingTimer = new QTimer(this);
    connect(m_typingTimer, &QTimer::timeout, this, [this] { m_session->Tick(); });
    m_typingTimer->start(kTypingTickMs);

    // From here on the session may call back: ContactRefreshed fills the title, header, banner and
    // buttons and asks for the contact's picture through m_calls, so all of these had to be built
    // first.
    m_session->Start();
    LoadOwnPicture();
    m_input->setFocus();
    if (IsSignedIn())
        RequestPeerAvatarList(m_contactGuid);
}

CChatWnd::~CChatWnd()
{
    // The boxes go with the window's children, moving the focus on the way.
    QObject::disconnect(m_focusWatch);
    // The subscription is ended by its cookie before the reference is given up, since the event
    // may not outlive that reference.
    if (m_contactsEvent != nullptr) {
        (void)m_contactsEvent->Unsubscribe(m_contactsCookie);
        m_contactsEvent->Release();
    }
    if (m_resultEvent)
        (void)m_resultEvent->UnsubscribeWindow(m_target, CHAT_SEND_RESULT);
    (void)EV_MY_PROFILE_CHANGE.UnsubscribeWindow(m_target);
    // Dropped last, as the unsubscribing above still identifies the window by this target.
    m_target.reset();
}

// Builds four rows: the header, the history with its banner beside the picture column, the two
// share buttons, and the input box with Send. The event filters installed on the way lead to
// eventFilter, which does the painting and handles the keys and double-clicks.
void CChatWnd::BuildControls()
{
    auto* central = new QWidget(this);
    auto* rows = new QVBoxLayout(central);
    m_header = new QLabel(central);
    // The header and the banner show text that can hold a contact's name, so they are kept from
    // reading it as markup.
    m_header->setTextFormat(Qt::PlainText);
    m_header->setFont(m_theme.GetFont(10));
    rows->addWidget(m_header);

    auto* middle = new QHBoxLayout;
    auto* historyColumn = new QVBoxLayout;
    m_history = new QTextBrowser(central);
    m_history->setFont(m_theme.GetFont(kChatFont));
    m_history->setObjectName(QStringLiteral("history"));
    m_history->setReadOnly(true);
    // The browser must not try to open "chat:" names itself. With both settings off a click only
    // raises anchorClicked, and the session decides what the link does.
    m_history->setOpenLinks(false);
    m_history->setOpenExternalLinks(false);
    m_history->setMinimumSize(420, 100);
    // In a Qt scroll area the mouse events go to the viewport, so the double-click on a picture is
    // seen there and not on the browser itself.
    m_history->viewport()->installEventFilter(this);
    connect(m_history, &QTextBrowser::anchorClicked, this,
            [this](const QUrl& url) { ActivateLink(KeyOf(url.toString(), kLinkScheme)); });
    m_history->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_history, &QWidget::customContextMenuRequested, this, [this] { ShowEditMenu(); });
    historyColumn->addWidget(m_history, 1);
    m_banner = new QLabel(central);
    m_banner->setTextFormat(Qt::PlainText);
    m_banner->setFixedHeight(kBannerHeight);
    m_banner->installEventFilter(this); // drawn by the window
    historyColumn->addWidget(m_banner);
    middle->addLayout(historyColumn, 1);
    middle->addWidget(BuildPictureColumn(central));
    rows->addLayout(middle, 1);

    auto* shareRow = new QHBoxLayout;
    m_sendAlbum = new CVadroButton(m_theme, 1, central);
    m_sendAlbum->setText(Resource(IDS_CHAT_SEND_ALBUM));
    m_sendAlbum->SetIcon(LoadIconSized(14076, 16));
    m_sendFile = new CVadroButton(m_theme, 1, central);
    m_sendFile->setText(Resource(IDS_CHAT_SEND_FILE));
    m_sendFile->SetIcon(LoadIconSized(14078, 16));
    connect(m_sendAlbum, &QAbstractButton::clicked, this, [this] { SendAlbum(); });
    connect(m_sendFile, &QAbstractButton::clicked, this, [this] { SendFile(); });
    shareRow->addWidget(m_sendAlbum);
    shareRow->addWidget(m_sendFile);
    shareRow->addStretch(1);
    rows->addLayout(shareRow);

    auto* inputRow = new QHBoxLayout;
    // PaintBackground counts on this gap of 4 when it works out the frame round the input box and
    // Send.
    inputRow->setSpacing(4);
    m_input = new QTextEdit(central);
    m_input->setFont(m_theme.GetFont(kChatFont));
    m_input->setObjectName(QStringLiteral("input"));
    // Pasted text loses its formatting on entry, so the box shows just what SendInput takes from
    // it as plain text.
    m_input->setAcceptRichText(false);
    m_input->setMaximumHeight(80);
    // The filter sees a key before the box does, which lets Enter send the message instead of
    // starting a new line.
    m_input->installEventFilter(this);
    m_input->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_input, &QWidget::customContextMenuRequested, this, [this] { ShowEditMenu(); });
    inputRow->addWidget(m_input, 1);
    m_send = new CVadroButton(m_theme, 1, central);
    m_send->setText(Resource(IDS_CHAT_SEND));
    m_send->setMinimumSize(50, 50);
    connect(m_send, &QAbstractButton::clicked, this, [this] { SendInput(); });
    inputRow->addWidget(m_send);
    rows->addLayout(inputRow);

    // The window paints the gradient and the frames round the input and the
    // pictures, once they are all there.
    central->installEventFilter(this);
    setCentralWidget(central);
    statusBar()->setSizeGripEnabled(true);
}

// The contact's picture stays at the top and the member's own at the bottom, with the stretch
// between them taking up any extra height. PaintBackground draws one frame round both, measured
// from the two picture views.
QWidget* CChatWnd::BuildPictureColumn(QWidget* parent)
{
    auto* column = new QWidget(parent);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    column->setMinimumWidth(104);
    const auto picture = [this, column, layout](const char* text) {
        auto* view = new CRoundPicture(m_theme, column);
        view->setWindowTitle(QString::fromUtf8(text));
        view->setFixedSize(96, 96);
        layout->addWidget(view, 0, Qt::AlignHCenter);
        return view;
    };
    // Under each picture a button with the profile's icon opens that profile.
    const auto profileButton = [this, column, layout](unsigned tip, auto slot) {
        auto* button = new CVadroButton(m_theme, 1, column);
        button->setFixedSize(96, 22);
        button->SetIcon(LoadIconSized(6104, 16));
        button->setToolTip(Resource(tip));
        connect(button, &QAbstractButton::clicked, this, slot);
        layout->addWidget(button, 0, Qt::AlignHCenter);
    };
    m_contactPictureView = picture("PIC2");
    profileButton(IDS_CHAT_CONTACT_PROFILE_TIP, [this] { ShowContactProfile(); });
    layout->addStretch(1);
    m_ownPictureView = picture("PIC1");
    profileButton(IDS_CHAT_OWN_PROFILE_TIP, [this] {
        if (m_services.ownProfile)
            m_services.ownProfile(this);
    });
    return column;
}

void CChatWnd::LoadOwnPicture()
{
    std::string avatar;
    (void)m_settings.GetStdString("AvatarFileGUID", avatar);
    LoadPicture(avatar, true);
}

// Runs at each contact refresh, so a GUID whose picture is already held is not read and decoded
// again. While no image has arrived yet, the same GUID is requested once more.
void CChatWnd::LoadContactPicture(const std::string& avatarGuid)
{
    if (avatarGuid == m_contactAvatarGuid && !m_contactPicture.isNull())
        return;
    m_contactAvatarGuid = avatarGuid;
    LoadPicture(avatarGuid, false);
}

// The first of three steps: the stored thumbnail is read on the database's side, DecodePicture has
// the JPEG decoded, and ShowPicture puts it in its view. A step that has no data or cannot be
// queued goes straight to ShowPicture with null, which shows the default icon. The flag own
// travels along to pick the member's or the contact's view.
void CChatWnd::LoadPicture(const std::string& avatarGuid, bool own)
{
    // DB_CallThen is tried only for a GUID that is not empty; its false result means the callback
    // will not come, so the default picture is shown at once.
    if (avatarGuid.empty() || !DB_CallThen([avatarGuid] { return ReadStoredThumbnail(avatarGuid); },
                                           m_calls->Poster(),
                                           [this, own](std::string jpeg) { DecodePicture(std::move(jpeg), own); }))
        ShowPicture(nullptr, own);
}

void CChatWnd::DecodePicture(std::string jpeg, bool own)
{
    // An empty string means no thumbnail was read. The pixel limit bounds what a stored JPEG may
    // unfold to when it is decoded.
    if (jpeg.empty()
        || !DecodeJpegThen(std::move(jpeg), Bitmap32::kMaxMemberPixels, m_calls->Poster(),
                           [this, own](const std::shared_ptr<const Bitmap32>& picture) {
                               ShowPicture(picture.get(), own);
                           }))
        ShowPicture(nullptr, own);
}

void CChatWnd::ShowPicture(const Bitmap32* picture, bool own)
{
    const bool avatar = picture != nullptr && !picture->IsEmpty();
    // The copy gives the window pixels of its own, because the decoded bitmap is only lent for the
    // length of the callback.
    QImage image = avatar ? ImageOverBitmap(*picture).copy() : QImage(QStringLiteral(":/icons/14054.png"));
    (own ? m_ownAvatar : m_contactAvatar) = avatar;
    QImage& kept = own ? m_ownPicture : m_contactPicture;
    kept = std::move(image);
    CRoundPicture* const view = own ? m_ownPictureView : m_contactPictureView;
    // The view is given the address of the member image and not of a local one, so the picture
    // still exists when the view paints later.
    view->SetPicture(&kept);
    view->update();
}

void CChatWnd::ShowContactProfile()
{
    CLiveObjectPtr<CLiveObject> contact;
    // Attach takes over the reference that the lookup returned. The record points into that
    // object, so the contact has to stay alive for as long as the record is read.
    contact.Attach(FindContactObject(m_contactGuid.c_str()));
    const CT_ContactBaseInfo* const record = ContactRecord(contact.get());
    if (record == nullptr)
        return;
    CProfileDlg dialog(this);
    dialog.SetContact(record->UserGUID.GetValue(), record->Username.GetValue(), record->Alias.GetValue());
    (void)RunModal(dialog);
}

void CChatWnd::BuildMenus()
{
    const auto add = [this](QMenu* menu, const char* text, const QKeySequence& keys, auto slot) {
        QAction* action = menu->addAction(QString::fromUtf8(text));
        action->setShortcut(keys);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    add(file, "Save Chat Log As...", {}, [this] { SaveChatLog(); });
    file->addSeparator();
    add(file, "&Close Window", QKeySequence(Qt::Key_Escape), [this] { close(); });

    // The edit commands: the menu bar's Edit menu and the right-click menu
    // of the history and the input box. Those that change text act on the
    // input box and are offered only while it has the focus.
    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    // The positions count: 0 is Undo, 2 Cut, 3 Copy, 4 Paste, 5 Delete and 7 Select All. The null
    // entries at 1 and 6 stand for separators in the popup menu. UpdateEditActions and the two
    // insertSeparator calls use these numbers, so a new entry shifts them.
    m_editActions = {
        add(edit, "&Undo", QKeySequence::Undo, [this] { m_input->undo(); }),
        nullptr,
        add(edit, "Cu&t", QKeySequence::Cut, [this] { m_input->cut(); }),
        add(edit, "&Copy", QKeySequence::Copy,
            [this] {
                // Copy and Select All serve both boxes: the history while it has the focus,
                // otherwise the input box.
                if (m_history->hasFocus())
                    m_history->copy();
                else
                    m_input->copy();
            }),
        add(edit, "&Paste", QKeySequence::Paste, [this] { m_input->paste(); }),
        // The key shows in the menus; the input box handles it itself.
        add(edit, "&Delete\tDel", {}, [this] { m_input->textCursor().removeSelectedText(); }),
        nullptr,
        add(edit, "&Select All", QKeySequence::SelectAll,
            [this] {
                if (m_history->hasFocus())
                    m_history->selectAll();
                else
                    m_input->selectAll();
            }),
    };
    // The null entries do nothing in the menu bar, so its separators are put in by hand, before
    // Cut and before Select All.
    edit->insertSeparator(m_editActions[2]);
    edit->insertSeparator(m_editActions[7]);
    // This is the application's signal and also comes for focus changes in other windows; those
    // count as being outside the input box and disable the changing commands. The connection is
    // kept so that the destructor can cut it before the boxes go.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // The menu bar takes the focus while the member walks it with the
        // keys: the commands follow the box he left for it.
        if (now != nullptr && qobject_cast<QMenuBar*>(now) == nullptr && qobject_cast<QMenu*>(now) == nullptr)
            UpdateEditActions(now == m_input);
    });
    UpdateEditActions(m_input->hasFocus());

    QMenu* actions = menuBar()->addMenu(QStringLiteral("&Actions"));
    add(actions, "Send Message", QKeySequence(Qt::ALT | Qt::Key_S), [this] { SendInput(); });
    m_sendFileAction = add(actions, "Send &File...", QKeySequence(Qt::CTRL | Qt::Key_I), [this] { SendFile(); });
    m_sendAlbumAction = add(actions, "Send &Album...", QKeySequence(Qt::CTRL | Qt::Key_B), [this] { SendAlbum(); });
    actions->addSeparator();
    m_grantAction = add(actions, "Grant Private Access", {}, [this] { GrantPrivateAccess(); });
    add(actions, "Add to Ignored List", {}, [this] { AddToIgnoredList(); });
    actions->addSeparator();
    m_timestampAction =
        add(actions, "Show Timestamp", QKeySequence(Qt::CTRL | Qt::Key_T), [this] { ToggleTimestamp(); });
    m_timestampAction->setCheckable(true);
    m_timestampAction->setChecked(m_session->TimestampShown());

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    add(help, "&Help Topics", QKeySequence(Qt::Key_F1), [this] {
        if (m_services.help)
            m_services.help();
    });
    help->addSeparator();
    add(help, "&About Project Tulk...", {}, [this] {
        if (m_services.about)
            m_services.about();
    });
}

void CChatWnd::UpdateEditActions(bool inInput)
{
    // Undo, Cut, Paste and Delete, by their places in m_editActions. Copy and Select All are left
    // enabled because they work on the history too.
    for (const std::size_t index : {0U, 2U, 4U, 5U})
        m_editActions.at(index)->setEnabled(inInput);
}

// Shows the Edit commands at the mouse pointer. The popup gets actions of its own that mirror
// text, shortcut and state and vanish with it; each is paired with the menu bar's action, which
// does the work when its twin is chosen.
void CChatWnd::ShowEditMenu()
{
    UpdateEditActions(m_input->hasFocus());
    QMenu popup(this);
    std::vector<std::pair<QAction*, QAction*>> items;
    for (QAction* const action : m_editActions) {
        if (action == nullptr) {
            popup.addSeparator();
            continue;
        }
        QAction* const item = popup.addAction(action->text());
        item->setShortcut(action->shortcut());
        item->setEnabled(action->isEnabled());
        items.emplace_back(item, action);
    }
    CMenuXP::PrepareMenu(this, popup, CMenuXP::HasXPStyle(this), false);
    QAction* const chosen = RunPopupMenu(popup, QCursor::pos());
    // A null choice matches no pair, so closing the popup without choosing triggers nothing.
    for (const auto& [item, action] : items)
        if (item == chosen)
            action->trigger();
}

void CChatWnd::ShowIncomingMessage(const std::string& text)
{
    m_session->ShowMessage(text, true);
}

void CChatWnd::ShowPeerTyping()
{
    m_session->PeerTyping();
}

void CChatWnd::ShowIncomingInvite(const std::string& xml)
{
    ccm::SendChatInvite invite;
    // The XML comes from the contact's side. An invitation that cannot be read is dropped without
    // a message and the history stays unchanged.
    try {
        LoadXmlFromString(xml, invite);
    } catch (const XMLBindingException&) {
        return;
    }
    (void)m_session->ShowInvite(invite, true);
}

void CChatWnd::SendInput()
{
    // The box is emptied only if the session took the text, so a refused message stays there to be
    // sent again.
    if (m_session->Send(m_input->toPlainText().toStdString()))
        m_input->clear();
    m_input->setFocus();
}

// Gate for both share commands. Being offline is told to the member in a message box, whereas an
// unavailable contact just makes the command do nothing here.
bool CChatWnd::ShareCommandsAllowed()
{
    if (!IsSignedIn()) {
        ShowMessage(IDS_MUST_BE_ONLINE);
        return false;
    }
    return !m_session->ContactUnavailable();
}

std::string CChatWnd::LastAlbum()
{
    std::string album;
    (void)m_settings.GetStdString("LastSelectedAlbumGuid", album);
    return album;
}

void CChatWnd::SendAndShowInvite(const ccm::SendChatInvite& invite)
{
    // Sends first, then shows the invitation in the member's own history; false marks it as
    // outgoing, where ShowIncomingInvite passes true.
    m_session->SendInvite(invite);
    (void)m_session->ShowInvite(invite, false);
}

void CChatWnd::SendFile()
{
    if (!ShareCommandsAllowed())
        return;
    CAlbumFilePickerDlg picker(this, -1, 0, m_services.pickerFiles, &m_settings);
    picker.SetShowPrivateAlbums(1);
    picker.SetAlbumGuid(LastAlbum());
    const int result = RunModal(picker);
    const std::string album = picker.GetAlbumGuid();
    // The album is remembered even if the picker was cancelled, so both share commands open on the
    // one looked at last.
    m_settings.SetString("LastSelectedAlbumGuid", album, false);
    if (result != IDOK)
        return;
    const std::string file = picker.GetFileGuid();
    if (file.empty())
        return;
    // The thumbnail is found or made off this thread. When it comes, the
    // file alone is shared with the contact, whatever album it was picked
    // from, and the invitation names the album through which it is shared.
    (void)CFileThumbnailCmd::Request(
        file, kNoCullKey, m_calls->Poster(), [this, file, album](const FileThumbnail& thumbnail) {
            // Without a thumbnail the command ends here, before anything has been shared with the
            // contact.
            if (!thumbnail.picture)
                return;
            // Sharing comes before the invitation because its result, the GUID of the album the
            // file is shared through, goes into the invitation. An empty result means the sharing
            // failed, and then no invitation is sent.
            const std::string shared =
                CChatShare(m_contactGuid).ShareFile(file, album, m_session->DisplayName(), m_settings);
            ccm::SendChatInvite invite;
            if (!shared.empty() && CChatShare::MakeFileInvite(file, shared, thumbnail.jpeg, invite))
                SendAndShowInvite(invite);
        });
}

void CChatWnd::SendAlbum()
{
    if (!ShareCommandsAllowed())
        return;
    CSelectAlbumDlg chooser(this, false);
    chooser.ShowNewButton(false);
    chooser.ShowPrivateAlbums(true);
    chooser.SetSelectedAlbumGuid(LastAlbum());
    const int result = RunModal(chooser);
    const std::string album = chooser.GetSelectedAlbumGuid();
    // Unlike in SendFile, an empty choice does not overwrite the remembered album.
    if (!album.empty())
        m_settings.SetString("LastSelectedAlbumGuid", album, false);
    if (result != IDOK || album.empty())
        return;
    const CChatShare share(m_contactGuid);
    // The contact's access is settled before the cover is composed, so that no invitation goes out
    // for an album he cannot open.
    if (!share.EnsureContactCanSeeAlbum(album))
        return;
    (void)PictureCallThen(
        kNoCullKey, [album] { return AlbumPictureJpeg(album); }, m_calls->Poster(),
        [this, album](const std::vector<std::uint8_t>& jpeg) {
            // Runs later, when the cover is ready, which is why the album's GUID was captured by
            // value. The picture may be empty here if no cover could be made; MakeAlbumInvite
            // decides whether an invitation comes of it.
            ccm::SendChatInvite invite;
            if (CChatShare::MakeAlbumInvite(album, jpeg, invite))
                SendAndShowInvite(invite);
        });
}

void CChatWnd::SaveChatLog()
{
    std::string initial;
    (void)m_settings.GetStdString("LastChatLogFile", initial);
    const std::string path = m_services.askLogFile ? m_services.askLogFile(this, initial)
                                                   : DefaultAskLogFile(this, initial);
    if (path.empty())
        return;
    // Stored before the write is tried, so a path that failed is still proposed the next time.
    m_settings.SetString("LastChatLogFile", path, false);
    if (!AppendChatLog(path, m_session->LogText())) {
        std::string text;
        if (LoadFormatString(text, IDS_CHAT_LOG_NOT_SAVED, path.c_str()))
            (void)ShowMessageDlgText(text, IDB_MESSAGE_BANNER, this);
    }
}

void CChatWnd::AddToIgnoredList()
{
    m_session->AddToIgnoredList();
    // Closing also leads to the window's deletion, so nothing may follow that relies on it staying
    // open.
    close();
}

void CChatWnd::ToggleTimestamp()
{
    m_session->ToggleTimestamp();
    // Qt has already flipped the check mark of a checkable action by the time this runs. Setting
    // it from the session keeps the mark and the shown timestamps in step.
    m_timestampAction->setChecked(m_session->TimestampShown());
}

void CChatWnd::GrantPrivateAccess()
{
    if (m_services.grantAccess)
        m_services.grantAccess(this, m_contactGuid);
}

void CChatWnd::ActivateLink(int key)
{
    // KeyOf gives -1 for a name it does not know, and such keys stop here.
    if (key >= 0)
        m_session->ActivateLinkTarget(key);
}

QString CChatWnd::StatusText() const
{
    return statusBar()->currentMessage();
}

void CChatWnd::PaintBackground()
{
    QWidget& central = *centralWidget();
    QPainter painter(&central);
    CGradientFill(central.rect(), m_theme.GetColor(5), m_theme.GetColor(6), false).Draw(painter, central.rect());
    painter.setPen(QPen(m_theme.GetColor(81), 1));
    painter.setBrush(m_theme.GetBrush(5));
    // Rounded frames 8 x 8 at the corners, their outlines on the corners
    // given: round the input and Send, and round the picture column from the
    // contact's picture down past the own picture's profile button.
    const auto frame = [&painter](QPoint topLeft, QPoint bottomRight) {
        // The outline of a one-pixel pen runs one pixel beyond a QRect's width and height. Corners
        // 10 and 50 make a rectangle 41 wide, which is cut to 40 so that the line falls on 10 and
        // 50 exactly.
        painter.drawRoundedRect(QRect(topLeft, bottomRight).adjusted(0, 0, -1, -1), 4, 4);
    };
    const QRect input = m_input->geometry();
    // The right edge takes in the gap of 4, Send's width and a margin of 4. With the input ending
    // at 399 and Send 50 wide, Send covers 404 to 453 and the frame runs at 457.
    frame({input.left() - 4, input.top() - 4}, {input.right() + m_send->width() + 8, input.bottom() + 4});
    // The pictures are children of their column, so their own geometry is not in the central
    // widget's coordinates and must be mapped; the input box is a direct child and needs no
    // mapping.
    const auto onCentral = [&central](const QWidget& picture) {
        return QRect(picture.mapTo(&central, QPoint(0, 0)), picture.size());
    };
    const QRect contact = onCentral(*m_contactPictureView);
    const QRect own = onCentral(*m_ownPictureView);
    frame({contact.left() - 4, contact.top() - 4}, {contact.right() + 4, own.bottom() + 26});
}

void CChatWnd::PaintBanner()
{
    QPainter painter(m_banner);
    painter.setPen(m_theme.GetPen(9));
    painter.setBrush(m_theme.GetBrush(10));
    painter.drawRect(m_banner->rect().adjusted(0, 0, -1, -1));
    painter.setFont(m_theme.GetFont(9));
    // The frame's pen would otherwise colour the text too, so the label's normal text colour is
    // put back first.
    painter.setPen(m_banner->palette().color(QPalette::WindowText));
    const QRect inside = m_banner->rect();
    painter.drawText(inside, Qt::AlignCenter | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(m_banner->text(), Qt::ElideRight, inside.width()));
}

bool CChatWnd::event(QEvent* event)
{
    // The base class goes first, so that its own handling of the activation cannot move the focus
    // away afterwards.
    const bool handled = QMainWindow::event(event);
    // Whenever the window comes to the front, typing goes to the input box.
    if (event->type() == QEvent::WindowActivate)
        m_input->setFocus(Qt::ActiveWindowFocusReason);
    return handled;
}

// Serves the four objects that had the filter installed: the central widget, the banner, the input
// box and the history's viewport. Returning true keeps the event from its widget, as for the
// banner's painting, Enter and a double-click on a picture; false lets the widget go on with it.
bool CChatWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint) {
        if (watched == centralWidget()) {
            PaintBackground();
            // False, so that the central widget's normal painting still follows on top of the
            // gradient.
            return false;
        }
        if (watched == m_banner) {
            PaintBanner();
            // True, or the label would draw its text a second time over the banner.
            return true;
        }
    }
    if (watched == m_input && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        bool consumed = false;
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // The session hears of each key press in the box, Enter included, before the text
            // changes.
            m_session->KeyPressed();
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // Enter is taken even while Send is disabled, so without Ctrl or Shift it never
                // leaves an empty line in the box. With either of them it inserts a line break.
                consumed = true;
                if (key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))
                    m_input->insertPlainText(QStringLiteral("\n"));
                else if (m_send->isEnabled())
                    SendInput();
            }
        }
        if (consumed) {
            // The text has already changed at this point, because the box itself will not get the
            // key, so there is nothing to wait for.
            UpdateSendButton();
            return true;
        }
        // The button follows the text once the key has reached the box.
        QTimer::singleShot(0, this, [this] { UpdateSendButton(); });
        return false;
    }
    if (watched == m_history->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        QTextCursor cursor = m_history->cursorForPosition(at);
        // The picture at the position, or else the one before it.
        for (int step = 0; step < 2; ++step) {
            // A cursor stands between two characters and charFormat describes the one before it.
            // For a picture at position 5 and a cursor at 5, the first probe moves to 6 and finds
            // it; for a cursor at 6 the second probe, left unmoved, does.
            QTextCursor probe = cursor;
            if (step == 0)
                probe.movePosition(QTextCursor::NextCharacter);
            if (const std::optional<std::uintptr_t> key = RichBitmapUserValue(probe.charFormat())) {
                // The value is the run's key that RunAppended stored with the picture, so a
                // double-click does the same as a click on a link with that key.
                ActivateLink(static_cast<int>(*key));
                return true;
            }
        }
        return false;
    }
    return QMainWindow::eventFilter(watched, event);
}

void CChatWnd::closeEvent(QCloseEvent* event)
{
    if (!m_closedTold && m_services.closed) {
        // Set before the call, so that a further close event, or one caused by the callback
        // itself, does not report the window twice.
        m_closedTold = true;
        m_services.closed(m_contactGuid);
    }
    QMainWindow::closeEvent(event);
}

void CChatWnd::UpdateSendButton()
{
    // The session has the last word and is only told whether the box holds any characters; spaces
    // count as well.
    m_send->setEnabled(m_session->SendEnabled(!m_input->toPlainText().isEmpty()));
}

void CChatWnd::OnMessage(const platform::Message& message)
{
    if (message.id == CHAT_SEND_RESULT) {
        OnSendResult();
    } else if (EV_MY_PROFILE_CHANGE.Pop(message)) {
        LoadOwnPicture();
    } else if (message.id == CHAT_CONTACTS_CHANGED && m_contactsEvent != nullptr) {
        // The arguments are not needed, but they are queued under the cookie for this subscriber
        // and have to be taken out and released. The session then reads the contact afresh.
        if (ArgList* args = m_contactsEvent->PopArgs(m_contactsCookie))
            args->Release();
        m_session->RefreshContact();
    }
}

void CChatWnd::OnSendResult()
{
    ArgList* const args = m_resultEvent->PopArgsForWindow(m_target, CHAT_SEND_RESULT);
    if (args == nullptr)
        return;
    const int code = args->Get<std::int32_t>(0);
    // The reply is the fourth argument and is not there for each outcome, so the count is checked
    // before it is read. It belongs to args, which is why args is released only after the session
    // and the response handler are done with it.
    const auto* const reply = args->size() > 3 ? args->Get<const ccm::message*>(3) : nullptr;
    m_session->OnSendResult(code, reply != nullptr ? reply->response.get() : nullptr);
    if (CClientResponseHandler* const handler = GetClientResponseHandler())
        handler->ProcessReply(*args);
    args->Release();
}

// Wraps a request in a message and sends it to the contact. Without a reply wanted no event is
// passed, so OnSendResult does not hear of that message.
void CChatWnd::SendPeerMessage(std::unique_ptr<ccm::request> request, bool withReply)
{
    auto message = std::make_unique<ccm::message>();
    message->request = std::move(request);
    (void)SendClientMessage(std::move(message), m_contactGuid, withReply ? m_resultEvent.get() : nullptr, withReply,
                            kPeerTimeoutSeconds);
}

bool CChatWnd::IsSignedIn()
{
    return IsOnline();
}

std::optional<ChatContact> CChatWnd::Contact()
{
    CLiveObjectPtr<CLiveObject> contact;
    contact.Attach(FindContactObject(m_contactGuid.c_str()));
    const CT_ContactBaseInfo* const record = ContactRecord(contact.get());
    // No record means the contact cannot be found at present; the session gets an empty optional
    // and must cope with it.
    if (record == nullptr)
        return std::nullopt;
    return ChatContact {GetContactRecordDisplayName(record), record->StatusFlag.GetValue()};
}

void CChatWnd::SendChatText(const std::string& text)
{
    auto request = std::make_unique<ccm::request>();
    request->Add<ccm::SendChatMessage>().Message = text;
    SendPeerMessage(std::move(request), true);
}

void CChatWnd::SendTypingNotice()
{
    auto request = std::make_unique<ccm::request>();
    request->Add<ccm::NotifyPendingChatMessage>();
    // No reply is asked for, as a typing notice that fails needs no report in the history.
    SendPeerMessage(std::move(request), false);
}

void CChatWnd::SendChatInvite(const ccm::SendChatInvite& invite)
{
    auto request = std::make_unique<ccm::request>();
    // The invitation is copied because the request takes ownership, while SendAndShowInvite still
    // needs its own to show it.
    request->Set(std::make_unique<ccm::SendChatInvite>(invite));
    SendPeerMessage(std::move(request), true);
}

void CChatWnd::ShowMessage(unsigned stringId)
{
    (void)ShowMessageDlg(stringId, IDB_MESSAGE_BANNER, this);
}

void CChatWnd::BrowseToAlbum(const std::string& albumGuid)
{
    EV_CP_BROWSE_TO_ALBUM.Fire(albumGuid, m_contactGuid);
}

void CChatWnd::BrowseToFile(const std::string& fileGuid, const std::string& albumGuid)
{
    EV_CP_BROWSE_TO_IMAGE_IN_ALBUM.Fire(fileGuid, albumGuid, m_contactGuid);
}

void CChatWnd::OpenWebAddress(const std::string& address)
{
    (void)OpenUrl(Text(address));
}

std::string CChatWnd::DisplayFileName(const std::string& name)
{
    return GetDisplayFileName(name);
}

bool CChatWnd::IsForeground()
{
    return isActiveWindow();
}

void CChatWnd::PlayChatSound()
{
    if (m_services.playSound)
        m_services.playSound();
}

void CChatWnd::DecodeInvitePicture(std::string jpeg, std::uint64_t maxPixels,
                                   std::function<void(std::shared_ptr<const Bitmap32>)> done)
{
    // The callback is passed without a move, since it is called here with null if the decoding
    // cannot be started. The session thus gets an answer either way.
    if (!DecodeJpegThen(std::move(jpeg), maxPixels, m_calls->Poster(), done))
        done(nullptr); // no picture dispatcher: nothing is decoded here
}

void CChatWnd::HistoryCleared()
{
    m_history->clear();
}

// Adds one run of the session's history at the end: text in its style, a link named after its key,
// or a picture. The key kept with links and pictures is what ActivateLink later hands back to the
// session.
void CChatWnd::RunAppended(const ChatRun& run)
{
    if (run.kind == ChatRun::Kind::Text) {
        QTextCharFormat format;
        if (run.style == ChatStyle::Placeholder || run.style == ChatStyle::Header) {
            format.setFontItalic(true);
            // A new block format also undoes what the paragraph took over: a header after the
            // centred placeholder would otherwise be centred too.
            QTextBlockFormat block;
            if (run.style == ChatStyle::Placeholder) {
                format.setForeground(m_theme.GetColor(kPlaceholderColour));
                block.setAlignment(Qt::AlignHCenter);
            } else {
                format.setFontWeight(QFont::Bold);
            }
            // The format is set on the last paragraph before the text is appended to it. A
            // separate cursor does this, so the member's selection in the history is not touched.
            QTextCursor end(m_history->document());
            end.movePosition(QTextCursor::End);
            end.setBlockFormat(block);
        }
        // Plain text only: what a peer wrote is never read as markup.
        AppendRichText(*m_history, Text(run.text), format);
    } else if (run.kind == ChatRun::Kind::Link) {
        (void)AppendRichLink(*m_history, Text(run.text), kLinkScheme + QLatin1Char(':') + QString::number(run.key));
        m_history->moveCursor(QTextCursor::End);
    } else {
        // A decoded picture is copied so that the document does not depend on the session's
        // bitmap; a run without one is an emoticon, loaded by its number.
        const QImage image = run.picture ? ImageOverBitmap(*run.picture).copy() : EmoticonImage(run.bitmap);
        // A key of -1 passes through the unsigned value and comes back as -1 on a double-click,
        // where ActivateLink ignores it.
        InsertRichBitmap(*m_history, image, static_cast<std::uintptr_t>(run.key));
    }
    m_history->ensureCursorVisible();
}

void CChatWnd::StatusTextChanged()
{
    statusBar()->showMessage(Text(m_session->StatusText()));
}

// Brings the title, header, banner, buttons and contact's picture in line with what the session
// now knows. The session has to have updated its own state first, because everything but the
// picture is read from it.
void CChatWnd::ContactRefreshed()
{
    const std::string& name = m_session->DisplayName();
    setWindowTitle(Text(m_session->Title()));
    m_header->setText(Resource(IDS_CHAT_TALKING_TO) + QLatin1Char(' ') + Text(name) + QStringLiteral(" (") +
                      Resource(m_session->ContactOnline() ? IDS_STATUS_ONLINE : IDS_STATUS_NOT_ONLINE) +
                      QLatin1Char(')'));
    m_banner->setText(Text(m_session->Banner()));
    // Hiding the banner gives its 20 pixels to the history while there is nothing to say.
    m_banner->setVisible(!m_session->Banner().empty());
    m_input->setEnabled(m_session->InputEnabled());
    UpdateSendButton();
    if (!m_session->ShareButtonsEnabled()) {
        m_sendFile->setEnabled(false);
        m_sendAlbum->setEnabled(false);
    }
    for (QAction* action : {m_sendFileAction, m_sendAlbumAction, m_grantAction})
        action->setEnabled(m_session->InputEnabled());
    CLiveObjectPtr<CLiveObject> contact;
    contact.Attach(FindContactObject(m_contactGuid.c_str()));
    const CT_ContactBaseInfo* const record = ContactRecord(contact.get());
    // A contact that cannot be found yields an empty GUID, which leads to the default picture.
    LoadContactPicture(record != nullptr ? record->AvatarFileGUID.GetValue() : std::string());
}

// The caller gets a pointer but does not own the window, which deletes itself after closing. The
// closed service, called with the contact's GUID, is the moment to forget the pointer.
CChatWnd* CreateChatWindow(const UiTheme& theme, const std::string& contactGuid, CChatWnd::Services services)
{
    auto* window = new CChatWnd(theme, contactGuid, std::move(services));
    window->resize(500, 480);
    window->show();
    return window;
}
