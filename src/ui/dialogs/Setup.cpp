#include "ui/dialogs/Setup.h"

#include "ui/dialogs/DialogKit.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <vector>

namespace velmo {

namespace {

struct OptionSpec {
    SetupOption option;
    const char *name;
    const char *caption;
    const char *hint;
};

constexpr OptionSpec kOptions[] = {
    {SetupOption::DoResponse, "cbDoResponse", "Respond to Incoming Events",
     "Enable/Disable responses to events"},
    {SetupOption::WhoisOnJoin, "cbWhois", "Whois on Join", "Perform /whois when a user joins"},
    {SetupOption::ChatIcons, "cbPics", "Include Chat Icons", "Show chat pictures on user list"},
    {SetupOption::AutoRejoin, "cbRejoin", "Auto-Rejoin when kicked", nullptr},
    {SetupOption::Notify, "cbNotify", "Enter/Leave Notifications", nullptr},
    {SetupOption::LogAccounts, "cbLog", "Log Account Numbers on /whois", nullptr},
    {SetupOption::DisplayAccounts, "cbDisplay", "Display Logged Accounts on /whois", nullptr},
    {SetupOption::ShowHints, "cbHint", "Show Pop-Up Hints", nullptr},
    {SetupOption::AcceptUrls, "cbURL", "Accept URLs", nullptr},
    {SetupOption::RespondToPhrases, "cbPhrases", "Respond to phrases", nullptr},
    {SetupOption::RespondToWhispers, "cbWhisp", "Respond to whispers", nullptr},
    {SetupOption::RespondToJoin, "cbUsers", "Respond to user join", nullptr},
    {SetupOption::AutoBan, "cbBan", "Use Auto-Ban", nullptr},
    {SetupOption::DoTimer, "cbDoTimer", "Respond to timer events", nullptr},
};

struct ButtonSpec {
    const char *name;
    const char *caption;
    const char *hint;
};

struct FamilySpec {
    SetupFamily family;
    const char *list;
    const char *listHint;
    const char *key;
    const char *responses[3]; // nullptr: none
    ButtonSpec buttons[3];    // add, delete, clear
};

constexpr const char *kPhraseHint = "List of phrases VelmoChat will respond to";
constexpr ButtonSpec kPhraseButtons[3] = {
    {nullptr, "&Add", "Click to add a new phrase"},
    {nullptr, "&Delete", "Click to delete this phrase"},
    {nullptr, "&Clear", "Click to clear all phrases"},
};

const FamilySpec kFamilies[] = {
    {SetupFamily::Owners,
     "lstOwner",
     nullptr,
     "edOwner",
     {nullptr, nullptr, nullptr},
     {{"btnAddOwner", "&Add", nullptr},
      {"btnDeleteOwner", "&Delete", nullptr},
      {"btnClearOwner", "&Clear", nullptr}}},
    {SetupFamily::Phrases,
     "lstPhrase",
     kPhraseHint,
     "edPhrase",
     {"edP1", "edP2", "edP3"},
     {{"btnPhraseAdd", kPhraseButtons[0].caption, kPhraseButtons[0].hint},
      {"btnPhraseDelete", kPhraseButtons[1].caption, kPhraseButtons[1].hint},
      {"btnPhraseClear", kPhraseButtons[2].caption, kPhraseButtons[2].hint}}},
    {SetupFamily::Whispers,
     "lstWhisp",
     kPhraseHint,
     "edWhisp",
     {"edW1", "edW2", "edW3"},
     {{"btnWhispAdd", kPhraseButtons[0].caption, kPhraseButtons[0].hint},
      {"btnWhispDelete", kPhraseButtons[1].caption, kPhraseButtons[1].hint},
      {"btnWhispClear", kPhraseButtons[2].caption, kPhraseButtons[2].hint}}},
    {SetupFamily::JoinUsers,
     "lstUser",
     "List of users to respond to on join",
     "edUser",
     {"edUr1", "edUr2", "edUr3"},
     {{"btnUserAdd", "&Add", "Add a new user to the list"},
      {"btnUserDelete", "&Delete", "Delete this user from the list"},
      {"btnUserClear", "&Clear", "Clear the list"}}},
    {SetupFamily::NoBan,
     "lstBan",
     "List of users NOT banned automatically",
     "edBan",
     {nullptr, nullptr, nullptr},
     {{"btnBanAdd", "A&dd", "Click to add a new user"},
      {"btnBanDelete", "D&elete", "Click to delete this user"},
      {"btnBanClear", "C&lear", "Click to clear the list of users"}}},
};

QString L(const char *text) {
    return QString::fromLatin1(text);
}

void Hint(QWidget *w, const char *hint) {
    if (hint)
        w->setToolTip(L(hint));
}

QLineEdit *Edit(const char *name, QWidget *parent, int maxLength = 0, const char *hint = nullptr) {
    auto *e = new QLineEdit(parent);
    e->setObjectName(L(name));
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    Hint(e, hint);
    return e;
}

QPushButton *Button(const char *name, const char *caption, const char *hint, QWidget *parent) {
    auto *b = new QPushButton(L(caption), parent);
    b->setObjectName(L(name));
    b->setAutoDefault(false);
    Hint(b, hint);
    return b;
}

QListWidget *List(const char *name, const char *hint, QWidget *parent) {
    auto *l = new QListWidget(parent);
    l->setObjectName(L(name));
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    Hint(l, hint);
    return l;
}

// A bold heading over a lowered panel; returns the panel's layout holder.
QFrame *Titled(const char *title, const char *panelName, QWidget *page, QBoxLayout *into,
               int stretch = 1) {
    auto *column = new QVBoxLayout;
    column->addWidget(StaticLabel(L(title), page, true));
    QFrame *panel = LoweredPanel(panelName, page);
    column->addWidget(panel, 1);
    into->addLayout(column, stretch);
    return panel;
}

QHBoxLayout *ButtonRow(const std::array<QPushButton *, 3> &buttons) {
    auto *row = new QHBoxLayout;
    for (QPushButton *b : buttons)
        row->addWidget(b);
    row->addStretch(1);
    return row;
}

} // namespace

TfrmSetup::TfrmSetup(SetupModel &model, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      model_(model) {
    setObjectName(QStringLiteral("frmSetup"));
    setWindowTitle(QStringLiteral("Chat Setup"));
    setModal(true);

    for (const OptionSpec &o : kOptions) {
        auto *c = new QCheckBox(L(o.caption), this);
        c->setObjectName(L(o.name));
        Hint(c, o.hint);
        options[size_t(o.option)] = c;
        connect(c, &QCheckBox::clicked, this,
                [this, o](bool on) { model_.SetOption(o.option, on); });
    }
    for (const FamilySpec &f : kFamilies) {
        FamilyControls &fc = families[size_t(f.family)];
        fc.list = List(f.list, f.listHint, this);
        const bool owners = f.family == SetupFamily::Owners;
        fc.key = Edit(f.key, this, owners ? 0 : SetupModel::kFieldMaxLength);
        for (size_t n = 0; n < 3; ++n)
            if (f.responses[n])
                fc.responses[n] = Edit(f.responses[n], this, SetupModel::kFieldMaxLength);
        fc.add = Button(f.buttons[0].name, f.buttons[0].caption, f.buttons[0].hint, this);
        fc.del = Button(f.buttons[1].name, f.buttons[1].caption, f.buttons[1].hint, this);
        fc.clear = Button(f.buttons[2].name, f.buttons[2].caption, f.buttons[2].hint, this);
        BindFamily(f.family);
    }

    pcSetup = new QTabWidget(this);
    pcSetup->setObjectName(QStringLiteral("pcSetup"));
    pcSetup->addTab(ConnectionPage(), QStringLiteral("&Connection"));
    pcSetup->addTab(OptionsPage(), QStringLiteral("&General Options"));
    pcSetup->addTab(ResponsesPage(), QStringLiteral("&Responses"));
    pcSetup->addTab(SpecialPage(), QStringLiteral("&User Join/Special"));
    pcSetup->addTab(ChannelOpPage(), QStringLiteral("C&hannel Op"));
    pcSetup->addTab(TimerPage(), QStringLiteral("&Timers"));
    connect(pcSetup, &QTabWidget::currentChanged, this,
            [this](int page) { model_.ShowPage(SetupPage(page)); });

    auto *pnlButtons = new QWidget(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    btnHelp = Button("btnHelp", "&Help", nullptr, pnlButtons);
    btnCancel = Button("btnCancel", "&Cancel", nullptr, pnlButtons);
    btnClose = Button("btnClose", "&Ok", nullptr, pnlButtons);
    btnClose->setDefault(true); // Enter in a one-line field presses it
    auto *buttons = new QHBoxLayout(pnlButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    buttons->addWidget(btnHelp);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnClose);
    connect(btnClose, &QPushButton::clicked, this, [this] {
        model_.Ok();
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { Help(); });
    FormKey(this, QKeySequence(Qt::Key_F1), [this] { Help(); });
    SetHelp(nullptr);

    auto *outer = new QVBoxLayout(this);
    outer->addWidget(pcSetup, 1);
    outer->addWidget(pnlButtons);

    SetTabOrder();
    Fill();
    setFixedSize(sizeHint().expandedTo(QSize(632, 453)));
}

void TfrmSetup::SetHelp(std::function<void(int topic)> openHelp) {
    openHelp_ = std::move(openHelp);
    btnHelp->setEnabled(bool(openHelp_));
}

void TfrmSetup::Help() {
    if (!openHelp_ || !btnHelp->isEnabled())
        return;
    openHelp_(model_.HelpTopic()); // the topic of the page on show, 2 .. 7
}

// --- pages ------------------------------------------------------------------------------

QWidget *TfrmSetup::ConnectionPage() {
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tabConnection"));
    auto *row = new QHBoxLayout(page);

    QFrame *logon = Titled("Connection", "pnlConnection", page, row, 3);
    edName = Edit("edName", logon);
    edPassword = Edit("edPassword", logon); // shown as typed
    cbServer = new QComboBox(logon);
    cbServer->setObjectName(QStringLiteral("cbServer"));
    cbServer->setEditable(true);
    cbServer->setInsertPolicy(QComboBox::NoInsert);
    for (const char *server : SetupModel::kServers)
        cbServer->addItem(L(server));
    edChannel = Edit("edChannel", logon);
    auto *grid = new QGridLayout(logon);
    grid->addWidget(StaticLabel(QStringLiteral("Name:"), logon, false, false, edName), 0, 0);
    grid->addWidget(edName, 0, 1);
    grid->addWidget(StaticLabel(QStringLiteral("Password:"), logon, false, false, edPassword), 1,
                    0);
    grid->addWidget(edPassword, 1, 1);
    grid->addWidget(StaticLabel(QStringLiteral("Server:"), logon, false, false, cbServer), 2, 0);
    grid->addWidget(cbServer, 2, 1);
    QLabel *home = StaticLabel(QStringLiteral("Home Channel:"), logon, false, false, edChannel);
    home->setObjectName(QStringLiteral("lblChannel"));
    grid->addWidget(home, 3, 0);
    grid->addWidget(edChannel, 3, 1);
    home->setVisible(false);
    edChannel->setVisible(false);
    QLabel *note = StaticLabel(
        QStringLiteral("Your name and password must be those of an account you have already set "
                       "up with one of Battle.net's games, or those of its public visitor "
                       "account."),
        logon, false, true);
    note->setObjectName(QStringLiteral("lblNote"));
    note->setWordWrap(true);
    grid->addWidget(note, 4, 0, 1, 2);
    grid->setRowStretch(5, 1);
    grid->setColumnStretch(1, 1);
    connect(edName, &QLineEdit::textEdited, this,
            [this](const QString &t) { model_.SetName(Typed(t)); });
    connect(edPassword, &QLineEdit::textEdited, this,
            [this](const QString &t) { model_.SetPassword(Typed(t)); });
    connect(edChannel, &QLineEdit::textEdited, this,
            [this](const QString &t) { model_.SetHomeChannel(Typed(t)); });
    connect(cbServer->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString &t) { model_.SetServer(Typed(t)); });
    connect(cbServer, &QComboBox::activated, this,
            [this] { model_.SetServer(Typed(cbServer->currentText())); });

    const FamilyControls &o = families[size_t(SetupFamily::Owners)];
    QFrame *owners = Titled("Owners", "pnlOwners", page, row, 2);
    auto *column = new QVBoxLayout(owners);
    column->addWidget(o.list, 1);
    column->addWidget(o.key);
    column->addLayout(ButtonRow({o.add, o.del, o.clear}));
    return page;
}

QWidget *TfrmSetup::OptionsPage() {
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tabOptions"));
    auto *column = new QVBoxLayout(page);
    auto *strip = LoweredPanel("pnlDoResponse", page);
    auto *stripRow = new QHBoxLayout(strip);
    QCheckBox *doResponse = options[size_t(SetupOption::DoResponse)];
    stripRow->addWidget(doResponse);
    column->addWidget(strip);

    auto *row = new QHBoxLayout;
    auto *checks = new QVBoxLayout;
    for (SetupOption o :
         {SetupOption::WhoisOnJoin, SetupOption::ChatIcons, SetupOption::AutoRejoin,
          SetupOption::Notify, SetupOption::LogAccounts, SetupOption::DisplayAccounts,
          SetupOption::ShowHints, SetupOption::AcceptUrls}) {
        checks->addWidget(options[size_t(o)]);
    }
    checks->addStretch(1);
    row->addLayout(checks, 1);

    cmDouble = new QComboBox(page);
    cmDouble->setObjectName(QStringLiteral("cmDouble"));
    cmDouble->setToolTip(QStringLiteral("Action to perform when user is double-clicked"));
    for (const char *item : SetupModel::kDoubleClickActions)
        cmDouble->addItem(L(item));
    connect(cmDouble, &QComboBox::activated, this,
            [this](int i) { model_.SetDoubleClickAction(i); });
    seDelay = new QSpinBox(page);
    seDelay->setObjectName(QStringLiteral("seDelay"));
    seDelay->setRange(SetupModel::kDelayMin, SetupModel::kDelayMax);
    connect(seDelay, &QSpinBox::valueChanged, this, [this](int v) { model_.SetTextFileDelay(v); });
    auto *right = new QVBoxLayout;
    right->addWidget(StaticLabel(QStringLiteral("Double-Clicking a User Should:"), page, false,
                                 false, cmDouble));
    right->addWidget(cmDouble);
    right->addSpacing(16);
    right->addWidget(StaticLabel(QStringLiteral("Text File Delay:"), page, false, false, seDelay));
    auto *delay = new QHBoxLayout;
    delay->addWidget(seDelay);
    delay->addWidget(StaticLabel(QStringLiteral("seconds"), page));
    delay->addStretch(1);
    right->addLayout(delay);
    right->addStretch(1);
    row->addLayout(right, 1);
    column->addLayout(row, 1);
    return page;
}

QWidget *TfrmSetup::ResponsesPage() {
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tabResponses"));
    auto *column = new QVBoxLayout(page);
    auto *row = new QHBoxLayout;
    const auto panel = [&](const char *title, const char *panelName, SetupOption check,
                           SetupFamily family) {
        QFrame *p = Titled(title, panelName, page, row);
        const FamilyControls &f = families[size_t(family)];
        QCheckBox *c = options[size_t(check)];
        auto *grid = new QGridLayout(p);
        grid->addWidget(c, 0, 0, 1, 2);
        grid->addWidget(f.list, 1, 0, 1, 2);
        grid->addLayout(ButtonRow({f.add, f.del, f.clear}), 2, 0, 1, 2);
        const char *labels[4] = {"Phrase:", "Response 1:", "Response 2:", "Response 3:"};
        QLineEdit *fields[4] = {f.key, f.responses[0], f.responses[1], f.responses[2]};
        for (int i = 0; i < 4; ++i) {
            grid->addWidget(StaticLabel(L(labels[i]), p, false, false, fields[i]), 3 + i, 0);
            grid->addWidget(fields[i], 3 + i, 1);
        }
        grid->setRowStretch(1, 1);
        grid->setColumnStretch(1, 1);
    };
    panel("Response to phrases", "pnlPhrases", SetupOption::RespondToPhrases, SetupFamily::Phrases);
    panel("Response to whispers", "pnlWhispers", SetupOption::RespondToWhispers,
          SetupFamily::Whispers);
    column->addLayout(row, 1);
    for (const char *text :
         {"To insert the name of the user who triggered the response, include the code <user> "
          "anywhere you want that person's name to appear in the response.  To pick a random "
          "person in the channel, include the code <random>.",
          "To whisper a response to the person, include /msg <user> at the beginning of the "
          "response."}) {
        QLabel *note = StaticLabel(L(text), page, true, true);
        note->setWordWrap(true);
        column->addWidget(note);
    }
    return page;
}

QWidget *TfrmSetup::SpecialPage() {
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabSpecial"));
    auto *row = new QHBoxLayout(page);

    QFrame *join = Titled("Response to User Join:", "pnlJoin", page, row);
    const FamilyControls &f = families[size_t(SetupFamily::JoinUsers)];
    QCheckBox *cbUsers = options[size_t(SetupOption::RespondToJoin)];
    auto *grid = new QGridLayout(join);
    grid->addWidget(StaticLabel(QStringLiteral("User List:"), join, false, false, f.list), 0, 0, 1,
                    2);
    grid->addWidget(f.list, 1, 0, 1, 2);
    grid->addWidget(cbUsers, 2, 0, 1, 2);
    grid->addLayout(ButtonRow({f.add, f.del, f.clear}), 3, 0, 1, 2);
    const char *labels[4] = {"User:", "Response 1:", "Response 2:", "Response 3:"};
    QLineEdit *fields[4] = {f.key, f.responses[0], f.responses[1], f.responses[2]};
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(StaticLabel(L(labels[i]), join, false, false, fields[i]), 4 + i, 0);
        grid->addWidget(fields[i], 4 + i, 1);
    }
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(1, 1);

    QFrame *special = Titled("Special Responses:", "pnlSpecial", page, row);
    cmSpecial = new QComboBox(special);
    cmSpecial->setObjectName(QStringLiteral("cmSpecial"));
    cmSpecial->setToolTip(QStringLiteral("Special events that VelmoChat can respond to"));
    for (const char *item : SetupModel::kSpecialEvents)
        cmSpecial->addItem(L(item));
    cbRespond = new QCheckBox(QStringLiteral("Respond to this event"), special);
    cbRespond->setObjectName(QStringLiteral("cbRespond"));
    auto *sgrid = new QGridLayout(special);
    sgrid->addWidget(StaticLabel(QStringLiteral("Case:"), special, false, false, cmSpecial), 0, 0);
    sgrid->addWidget(cmSpecial, 0, 1);
    sgrid->addWidget(cbRespond, 1, 0, 1, 2);
    for (int n = 0; n < 3; ++n) {
        const std::string name = "edsr" + std::to_string(n + 1);
        edsr[size_t(n)] = Edit(name.c_str(), special, SetupModel::kFieldMaxLength);
        sgrid->addWidget(StaticLabel(QStringLiteral("Response %1:").arg(n + 1), special, false,
                                     false, edsr[size_t(n)]),
                         2 + n, 0);
        sgrid->addWidget(edsr[size_t(n)], 2 + n, 1);
        connect(edsr[size_t(n)], &QLineEdit::textEdited, this,
                [this, n](const QString &t) { model_.EditSpecialResponse(n, Typed(t)); });
    }
    sgrid->setRowStretch(5, 1);
    sgrid->setColumnStretch(1, 1);
    connect(cmSpecial, &QComboBox::activated, this, [this](int i) {
        model_.ChooseSpecial(i);
        RefreshSpecial();
    });
    connect(cbRespond, &QCheckBox::clicked, this, [this](bool on) { model_.SetSpecialSwitch(on); });
    return page;
}

QWidget *TfrmSetup::ChannelOpPage() {
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tabChannelOp"));
    auto *row = new QHBoxLayout(page);
    QFrame *ban = Titled("Auto-Ban Settings:", "pnlBan", page, row);
    row->addStretch(1);
    const FamilyControls &f = families[size_t(SetupFamily::NoBan)];
    QCheckBox *cbBan = options[size_t(SetupOption::AutoBan)];
    auto *column = new QVBoxLayout(ban);
    column->addWidget(cbBan);
    column->addWidget(StaticLabel(QStringLiteral("Do Not Ban:"), ban, false, false, f.list));
    column->addWidget(f.list, 1);
    column->addWidget(f.key);
    column->addLayout(ButtonRow({f.add, f.del, f.clear}));
    return page;
}

QWidget *TfrmSetup::TimerPage() {
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tabTimer"));
    auto *row = new QHBoxLayout(page);
    QFrame *timers = Titled("Timer Events:", "pnlTimer", page, row);
    QCheckBox *cbDoTimer = options[size_t(SetupOption::DoTimer)];
    lstTimePhrase = List("lstTimePhrase", "List of timer phrases", timers);
    lstInterval = List("lstInterval", "How often to say this phrase", timers);
    lstInterval->setFocusPolicy(Qt::NoFocus); // not a tab stop
    edTime = Edit("edTime", timers, SetupModel::kFieldMaxLength, "Phrase to say");
    seTimer = new QSpinBox(timers);
    seTimer->setObjectName(QStringLiteral("seTimer"));
    seTimer->setRange(SetupModel::kTimerMin, SetupModel::kTimerMax);
    seTimer->setValue(10);
    seTimer->setToolTip(QStringLiteral("Timer interval in seconds"));
    btnTimeAdd = Button("btnTimeAdd", "&Add", "Click to add a new phrase", timers);
    btnTimeDelete = Button("btnTimeDelete", "&Delete", "Click to delete this phrase", timers);
    btnTimeClear = Button("btnTimeClear", "&Clear", "Click to clear all phrases", timers);
    auto *grid = new QGridLayout(timers);
    grid->addWidget(cbDoTimer, 0, 0, 1, 2);
    grid->addWidget(StaticLabel(QStringLiteral("Phrase:"), timers, false, false, lstTimePhrase), 1,
                    0);
    grid->addWidget(StaticLabel(QStringLiteral("Interval:\n(Seconds)"), timers), 1, 1,
                    Qt::AlignBottom);
    grid->addWidget(lstTimePhrase, 2, 0);
    grid->addWidget(lstInterval, 2, 1);
    grid->addWidget(edTime, 3, 0);
    grid->addWidget(seTimer, 3, 1);
    grid->addLayout(ButtonRow({btnTimeAdd, btnTimeDelete, btnTimeClear}), 4, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(2, 1);
    const int narrow = seTimer->sizeHint().width() + 8;
    lstInterval->setFixedWidth(narrow);

    const auto select = [this](int r) {
        model_.SelectTimer(r);
        RefreshTimers();
    };
    connect(lstTimePhrase, &QListWidget::currentRowChanged, this, select);
    connect(lstInterval, &QListWidget::currentRowChanged, this, select);
    connect(btnTimeAdd, &QPushButton::clicked, this, [this] {
        model_.AddTimer();
        RefreshTimers();
        edTime->setFocus(Qt::OtherFocusReason);
    });
    connect(btnTimeDelete, &QPushButton::clicked, this, [this] {
        model_.DeleteTimer();
        RefreshTimers();
    });
    connect(btnTimeClear, &QPushButton::clicked, this, [this] {
        model_.ClearTimers();
        RefreshTimers();
    });
    connect(edTime, &QLineEdit::textEdited, this, [this](const QString &t) {
        model_.EditTimerPhrase(Typed(t));
        RefreshTimers();
    });
    connect(seTimer, &QSpinBox::valueChanged, this, [this](int v) {
        model_.SetTimerInterval(v);
        RefreshTimers();
    });
    return page;
}

void TfrmSetup::SetTabOrder() {
    // Page by page in reading order, then the bottom buttons; the controls of
    // the pages not on show are skipped.
    const auto opt = [this](SetupOption o) -> QWidget * { return options[size_t(o)]; };
    const auto fam = [this](SetupFamily f, bool listFirst) {
        const FamilyControls &c = families[size_t(f)];
        std::vector<QWidget *> w;
        if (listFirst)
            w = {c.list, c.add, c.del, c.clear, c.key};
        else
            w = {c.list, c.key, c.add, c.del, c.clear};
        for (QLineEdit *r : c.responses)
            if (r)
                w.push_back(r);
        return w;
    };
    std::vector<QWidget *> chain{pcSetup, edName, edPassword, cbServer};
    const auto append = [&chain](const std::vector<QWidget *> &w) {
        chain.insert(chain.end(), w.begin(), w.end());
    };
    append(fam(SetupFamily::Owners, false));
    append({opt(SetupOption::DoResponse), opt(SetupOption::WhoisOnJoin),
            opt(SetupOption::ChatIcons), opt(SetupOption::AutoRejoin), opt(SetupOption::Notify),
            opt(SetupOption::LogAccounts), opt(SetupOption::DisplayAccounts),
            opt(SetupOption::ShowHints), opt(SetupOption::AcceptUrls), cmDouble, seDelay});
    append({opt(SetupOption::RespondToPhrases)});
    append(fam(SetupFamily::Phrases, true));
    append({opt(SetupOption::RespondToWhispers)});
    append(fam(SetupFamily::Whispers, true));
    std::vector<QWidget *> join = fam(SetupFamily::JoinUsers, true);
    join.insert(join.begin() + 1, opt(SetupOption::RespondToJoin));
    append(join);
    append({cmSpecial, cbRespond, edsr[0], edsr[1], edsr[2]});
    append({opt(SetupOption::AutoBan)});
    append(fam(SetupFamily::NoBan, false));
    append({opt(SetupOption::DoTimer), lstTimePhrase, edTime, seTimer, btnTimeAdd, btnTimeDelete,
            btnTimeClear, btnHelp, btnCancel, btnClose});
    for (size_t i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

// --- binding ------------------------------------------------------------------------------

void TfrmSetup::BindFamily(SetupFamily family) {
    FamilyControls &f = families[size_t(family)];
    connect(f.list, &QListWidget::currentRowChanged, this, [this, family](int row) {
        model_.Select(family, row);
        RefreshFamily(family);
    });
    connect(f.add, &QPushButton::clicked, this, [this, family] {
        model_.Add(family);
        RefreshFamily(family);
        families[size_t(family)].key->setFocus(Qt::OtherFocusReason);
    });
    connect(f.del, &QPushButton::clicked, this, [this, family] {
        model_.Delete(family);
        RefreshFamily(family);
    });
    connect(f.clear, &QPushButton::clicked, this, [this, family] {
        model_.Clear(family);
        RefreshFamily(family);
    });
    connect(f.key, &QLineEdit::textEdited, this, [this, family](const QString &t) {
        model_.EditKey(family, Typed(t));
        RefreshFamily(family);
    });
    for (int n = 0; n < 3; ++n)
        if (QLineEdit *r = f.responses[size_t(n)])
            connect(r, &QLineEdit::textEdited, this, [this, family, n](const QString &t) {
                model_.EditResponse(family, n, Typed(t));
            });
}

void TfrmSetup::Fill() {
    model_.SetLoading(true);
    pcSetup->setCurrentIndex(int(model_.Page()));
    edName->setText(Shown(model_.Name()));
    edPassword->setText(Shown(model_.Password()));
    edChannel->setText(Shown(model_.HomeChannel()));
    cbServer->setEditText(Shown(model_.Server()));
    for (int i = 0; i < kSetupOptionCount; ++i)
        options[size_t(i)]->setChecked(model_.Option(SetupOption(i)));
    {
        const QSignalBlocker block(seDelay);
        seDelay->setValue(model_.TextFileDelay());
    }
    cmDouble->setCurrentIndex(model_.DoubleClickAction());
    cmSpecial->setCurrentIndex(model_.SpecialEvent());
    RefreshSpecial();
    for (const FamilySpec &f : kFamilies)
        RefreshFamily(f.family);
    RefreshTimers();
    model_.SetLoading(false);
}

void TfrmSetup::RefreshFamily(SetupFamily family) {
    FamilyControls &f = families[size_t(family)];
    FillList(f.list, model_.Items(family), model_.Selected(family));
    const auto show = [](QLineEdit *e, const std::string &text) {
        const QString t = Shown(text);
        if (e && e->text() != t)
            e->setText(t);
    };
    show(f.key, model_.KeyField(family));
    for (int n = 0; n < 3; ++n)
        show(f.responses[size_t(n)], model_.ResponseField(family, n));
}

void TfrmSetup::RefreshSpecial() {
    cmSpecial->setCurrentIndex(model_.SpecialEvent());
    cbRespond->setChecked(model_.SpecialSwitch());
    for (int n = 0; n < 3; ++n)
        edsr[size_t(n)]->setText(Shown(model_.SpecialResponse(n)));
}

void TfrmSetup::RefreshTimers() {
    FillList(lstTimePhrase, model_.TimerPhrases(), model_.TimerSelected());
    FillList(lstInterval, model_.TimerIntervals(), model_.TimerSelected());
    const QString field = Shown(model_.TimerField());
    if (edTime->text() != field)
        edTime->setText(field);
    if (const std::optional<int> spin = model_.TimerSpin()) {
        const QSignalBlocker block(seTimer);
        seTimer->setValue(*spin);
    }
}

// --- closing ------------------------------------------------------------------------------

void TfrmSetup::reject() {
    if (!model_.Closed())
        model_.Cancel();
    QDialog::reject();
}

void TfrmSetup::closeEvent(QCloseEvent *event) {
    // The close box commits like Ok.
    if (!model_.Closed())
        model_.CloseBox();
    QDialog::closeEvent(event);
}

void TfrmSetup::showEvent(QShowEvent *event) {
    CentreOnScreen(this);
    QDialog::showEvent(event);
}

} // namespace velmo
