#include "client/SetupModel.h"

#include "bot/ChatDefs.h"
#include "client/ConfigHost.h"
#include "client/DialogText.h"
#include "platform/AsciiText.h"

#include <algorithm>
#include <charconv>

namespace velmo {

const std::array<const char *, 6> SetupModel::kDoubleClickActions = {
    "Squelch user", "Copy name to entry", "Whois user",
    "Kick user",    "Ban user",           "Open whisper window"};

const std::array<const char *, 3> SetupModel::kSpecialEvents = {
    "Excessive @ characters", "Excessive Caps", "Repeated Message"};

const std::array<const char *, 14> SetupModel::kServers = {
    kDefaultServerHost,     "uswest.battle.net",     "127.0.0.1",    "europe.battle.net",
    "asia.battle.net",      "server.eurobattle.net", "rubattle.net", "pvpgn.pro",
    "play.battle.lt",       "bnet.theabyss.ru",      "warforge.ru",  "bnet.iccup.com",
    "classic.pvpgn.online", "netbattle.eu"};

namespace {

constexpr const char *kNewResponses[3] = {"New Response 1", "New Response 2", "New Response 3"};

// A whole decimal number, nothing else.
std::optional<int> WholeNumber(const std::string &text) {
    long long value = 0;
    const char *first = text.data();
    const char *last = first + text.size();
    const auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || ptr != last || first == last)
        return std::nullopt;
    return int(std::clamp<long long>(value, SetupModel::kTimerMin, SetupModel::kTimerMax));
}

// The record's field of each option.
bool Get(const TChatSettings &s, SetupOption o) {
    switch (o) {
    case SetupOption::DoResponse:
        return s.DoResponse();
    case SetupOption::WhoisOnJoin:
        return s.WhoisOnJoin();
    case SetupOption::ChatIcons:
        return s.ChatIcons();
    case SetupOption::AutoRejoin:
        return s.AutoRejoin();
    case SetupOption::Notify:
        return s.Notify();
    case SetupOption::LogAccounts:
        return s.LogAccounts();
    case SetupOption::DisplayAccounts:
        return s.DisplayAccounts();
    case SetupOption::ShowHints:
        return s.ShowHints();
    case SetupOption::AcceptUrls:
        return s.AcceptUrls();
    case SetupOption::RespondToPhrases:
        return s.RespondToPhrases();
    case SetupOption::RespondToWhispers:
        return s.RespondToWhispers();
    case SetupOption::RespondToJoin:
        return s.RespondToJoin();
    case SetupOption::AutoBan:
        return s.AutoBan();
    case SetupOption::DoTimer:
        return s.DoTimer();
    }
    return false;
}

void Put(TChatSettings &s, SetupOption o, bool v) {
    switch (o) {
    case SetupOption::DoResponse:
        return s.SetDoResponse(v);
    case SetupOption::WhoisOnJoin:
        return s.SetWhoisOnJoin(v);
    case SetupOption::ChatIcons:
        return s.SetChatIcons(v);
    case SetupOption::AutoRejoin:
        return s.SetAutoRejoin(v);
    case SetupOption::Notify:
        return s.SetNotify(v);
    case SetupOption::LogAccounts:
        return s.SetLogAccounts(v);
    case SetupOption::DisplayAccounts:
        return s.SetDisplayAccounts(v);
    case SetupOption::ShowHints:
        return s.SetShowHints(v);
    case SetupOption::AcceptUrls:
        return s.SetAcceptUrls(v);
    case SetupOption::RespondToPhrases:
        return s.SetRespondToPhrases(v);
    case SetupOption::RespondToWhispers:
        return s.SetRespondToWhispers(v);
    case SetupOption::RespondToJoin:
        return s.SetRespondToJoin(v);
    case SetupOption::AutoBan:
        return s.SetAutoBan(v);
    case SetupOption::DoTimer:
        return s.SetDoTimer(v);
    }
}

} // namespace

SetupModel::SetupModel(ConfigHost &host) : host_(host), data_(host.BotData()) {
    // Filling the fields is no edit: Changed() stays quiet until the end.
    loading_ = true;
    cancelled_ = false;
    page_ = SetupPage::Connection;
    const TChatSettings &s = data_.ChatSettings;
    // Owners, with an empty field.
    F(SetupFamily::Owners).items = data_.OwnerList;
    // Log-on fields.
    name_ = s.UserName();
    password_ = s.Password();
    homeChannel_ = s.HomeChannel();
    server_ = s.Server();
    // Options; a delay or an action outside the controls' range shows as the nearest.
    for (int i = 0; i < kSetupOptionCount; ++i)
        options_[size_t(i)] = Get(s, SetupOption(i));
    delay_ = std::clamp<int32_t>(s.TextFileDelay(), kDelayMin, kDelayMax);
    doubleClick_ = std::min<int>(s.DoubleClickAction(), int(kDoubleClickActions.size()) - 1);
    // The first special event.
    special_ = 0;
    // The lists, as working copies.
    F(SetupFamily::Phrases).items = data_.PhraseList;
    F(SetupFamily::JoinUsers).items = data_.JoinUserList;
    F(SetupFamily::NoBan).items = data_.NoBanList;
    F(SetupFamily::Whispers).items = data_.WhisperPhraseList;
    timerPhrases_ = data_.TimerPhraseList;
    timerIntervals_ = data_.TimerIntervalList;
    // The join list always offers "ANY USER".
    EnsureAnyUser();
    // From here on every edit marks the settings changed.
    loading_ = false;
}

void SetupModel::EnsureAnyUser() {
    std::vector<std::string> &users = F(SetupFamily::JoinUsers).items;
    auto &r = data_.JoinResponses;
    if (users.empty()) {
        // Its responses go where its own entry is (first), also when damaged
        // files left the response lists longer than the user list.
        users.push_back(kAnyUser);
        InsertInStep({&r[0], &r[1], &r[2]}, 0, {});
    }
    if (ascii::IndexOfText(users, kAnyUser) < 0) {
        users.insert(users.begin(), kAnyUser);
        InsertInStep({&r[0], &r[1], &r[2]}, 0, {});
    }
}

void SetupModel::Changed() {
    if (!loading_)
        host_.SetSettingsChanged();
}

// --- log-on fields ---------------------------------------------------------------------

void SetupModel::SetName(const std::string &text) {
    name_ = FlattenLine(text);
    Changed();
}

void SetupModel::SetPassword(const std::string &text) {
    password_ = FlattenLine(text);
    Changed();
}

void SetupModel::SetHomeChannel(const std::string &text) {
    homeChannel_ = FlattenLine(text);
    Changed();
}

void SetupModel::SetServer(const std::string &text) {
    server_ = FlattenLine(text);
    Changed();
}

// --- options ------------------------------------------------------------------------------

void SetupModel::SetOption(SetupOption option, bool on) {
    options_[size_t(option)] = on;
    // cbDoResponse has no change action of its own.
    if (option != SetupOption::DoResponse)
        Changed();
}

void SetupModel::SetDoubleClickAction(int index) {
    doubleClick_ = std::clamp(index, 0, int(kDoubleClickActions.size()) - 1);
    Changed();
}

void SetupModel::SetTextFileDelay(int seconds) {
    delay_ = std::clamp(seconds, kDelayMin, kDelayMax);
    Changed();
}

// --- list families --------------------------------------------------------------------------

bool SetupModel::HasResponses(SetupFamily family) {
    return family == SetupFamily::Phrases || family == SetupFamily::Whispers ||
           family == SetupFamily::JoinUsers;
}

const char *SetupModel::ClearQuestion(SetupFamily family) {
    switch (family) {
    case SetupFamily::Owners:
        return "Clear the owner list?";
    case SetupFamily::Phrases:
        return "Clear all phrases?";
    case SetupFamily::Whispers:
        return "Clear all whispers?";
    case SetupFamily::JoinUsers:
        return "Clear all users?";
    case SetupFamily::NoBan:
        return "Clear all users from ban exception list?";
    }
    return "";
}

const char *SetupModel::NewEntry(SetupFamily family) {
    switch (family) {
    case SetupFamily::Owners:
        return "New Owner";
    case SetupFamily::Phrases:
    case SetupFamily::Whispers:
        return "New Phrase";
    case SetupFamily::JoinUsers:
    case SetupFamily::NoBan:
        return "New User";
    }
    return "";
}

std::array<std::vector<std::string>, 3> *SetupModel::Responses(SetupFamily family) {
    switch (family) {
    case SetupFamily::Phrases:
        return &data_.PhraseResponses;
    case SetupFamily::Whispers:
        return &data_.WhisperResponses;
    case SetupFamily::JoinUsers:
        return &data_.JoinResponses;
    default:
        return nullptr;
    }
}

const std::vector<std::string> &SetupModel::Items(SetupFamily family) const {
    return F(family).items;
}

int SetupModel::Selected(SetupFamily family) const {
    return F(family).selected;
}

const std::string &SetupModel::KeyField(SetupFamily family) const {
    return F(family).key;
}

const std::string &SetupModel::ResponseField(SetupFamily family, int n) const {
    static const std::string empty;
    if (n < 0 || n > 2)
        return empty;
    return F(family).responses[size_t(n)];
}

void SetupModel::Show(SetupFamily family) {
    Family &f = F(family);
    if (f.selected < 0 || size_t(f.selected) >= f.items.size())
        return;
    f.key = f.items[size_t(f.selected)];
    if (auto *r = Responses(family))
        for (size_t n = 0; n < 3; ++n)
            f.responses[n] = TBotData::At((*r)[n], size_t(f.selected));
}

void SetupModel::EmptyFields(SetupFamily family) {
    Family &f = F(family);
    f.key.clear();
    for (std::string &r : f.responses)
        r.clear();
}

void SetupModel::Select(SetupFamily family, int index) {
    Family &f = F(family);
    f.selected = (index >= 0 && size_t(index) < f.items.size()) ? index : -1;
    Show(family);
}

void SetupModel::Add(SetupFamily family) {
    Family &f = F(family);
    const size_t at = f.items.size();
    if (auto *r = Responses(family)) {
        // Response lists shorter than the list (damaged files) are padded, so
        // the new responses line up with the new entry.
        InsertInStep({&f.items, &(*r)[0], &(*r)[1], &(*r)[2]}, at,
                     {NewEntry(family), kNewResponses[0], kNewResponses[1], kNewResponses[2]});
    } else {
        f.items.push_back(NewEntry(family));
    }
    f.selected = int(at);
    Show(family);
    Changed();
}

void SetupModel::Delete(SetupFamily family) {
    Family &f = F(family);
    if (f.selected < 0 || size_t(f.selected) >= f.items.size())
        return;
    const size_t i = size_t(f.selected);
    f.items.erase(f.items.begin() + std::ptrdiff_t(i));
    if (auto *r = Responses(family))
        DeleteInStep({&(*r)[0], &(*r)[1], &(*r)[2]}, i);
    f.selected = -1;
    EmptyFields(family);
    Changed();
}

void SetupModel::Clear(SetupFamily family) {
    if (!host_.AskYesNo(ClearQuestion(family)))
        return;
    Family &f = F(family);
    f.items.clear();
    if (auto *r = Responses(family))
        for (auto &list : *r)
            list.clear();
    f.selected = -1;
    EmptyFields(family);
    Changed();
}

void SetupModel::EditKey(SetupFamily family, const std::string &text) {
    Family &f = F(family);
    f.key = FlattenLine(text);
    if (f.selected < 0 || size_t(f.selected) >= f.items.size())
        return;
    f.items[size_t(f.selected)] = f.key;
    Changed();
}

void SetupModel::EditResponse(SetupFamily family, int n, const std::string &text) {
    Family &f = F(family);
    auto *r = Responses(family);
    if (!r || n < 0 || n > 2)
        return;
    f.responses[size_t(n)] = FlattenLine(text);
    if (f.selected < 0 || size_t(f.selected) >= f.items.size())
        return;
    std::vector<std::string> &list = (*r)[size_t(n)];
    if (list.size() <= size_t(f.selected))
        list.resize(size_t(f.selected) + 1);
    list[size_t(f.selected)] = f.responses[size_t(n)];
    Changed();
}

// --- special events ----------------------------------------------------------------------------

int SetupModel::SpecialGroup(int index) {
    switch (index) {
    case 1:
        return TChatSettings::kCapsGroup;
    case 2:
        return TChatSettings::kRepeatGroup;
    default:
        return TChatSettings::kAtSignsGroup;
    }
}

void SetupModel::ChooseSpecial(int index) {
    special_ = std::clamp(index, 0, int(kSpecialEvents.size()) - 1);
}

bool SetupModel::SpecialSwitch() const {
    const TChatSettings &s = data_.ChatSettings;
    switch (special_) {
    case 1:
        return s.RespondToCaps();
    case 2:
        return s.RespondToRepeats();
    default:
        return s.RespondToAtSigns();
    }
}

void SetupModel::SetSpecialSwitch(bool on) {
    TChatSettings &s = data_.ChatSettings;
    switch (special_) {
    case 1:
        s.SetRespondToCaps(on);
        break;
    case 2:
        s.SetRespondToRepeats(on);
        break;
    default:
        s.SetRespondToAtSigns(on);
        break;
    }
    Changed();
}

std::string SetupModel::SpecialResponse(int n) const {
    return data_.ChatSettings.SpecialResponse(SpecialGroup(special_), n);
}

void SetupModel::EditSpecialResponse(int n, const std::string &text) {
    if (n < 0 || n > 2)
        return;
    data_.ChatSettings.SetSpecialResponse(SpecialGroup(special_), n, FieldText(text, kStoredMax));
    Changed();
}

// --- timers
// ---------------------------------------------------------------------------------------

void SetupModel::SelectTimer(int index) {
    if (index < 0 || size_t(index) >= timerPhrases_.size()) {
        timerSelected_ = -1;
        return;
    }
    timerSelected_ = index;
    timerField_ = timerPhrases_[size_t(index)];
    // An interval that is not a whole number leaves seTimer as it was.
    timerSpin_ = WholeNumber(TBotData::At(timerIntervals_, size_t(index)));
}

void SetupModel::AddTimer() {
    const size_t at = timerPhrases_.size();
    InsertInStep({&timerPhrases_, &timerIntervals_}, at, {"New Phrase", "10"});
    timerSelected_ = int(at);
    timerField_ = "New Phrase";
    timerSpin_ = 10;
    Changed();
}

void SetupModel::DeleteTimer() {
    if (timerSelected_ < 0 || size_t(timerSelected_) >= timerPhrases_.size())
        return;
    DeleteInStep({&timerPhrases_, &timerIntervals_}, size_t(timerSelected_));
    timerSelected_ = -1;
    timerField_.clear();
    Changed();
}

void SetupModel::ClearTimers() {
    if (!host_.AskYesNo("Clear all phrases?"))
        return;
    timerPhrases_.clear();
    timerIntervals_.clear();
    timerSelected_ = -1;
    timerField_.clear();
    Changed();
}

void SetupModel::EditTimerPhrase(const std::string &text) {
    timerField_ = FlattenLine(text);
    if (timerSelected_ < 0 || size_t(timerSelected_) >= timerPhrases_.size())
        return;
    timerPhrases_[size_t(timerSelected_)] = timerField_;
    Changed();
}

void SetupModel::SetTimerInterval(int seconds) {
    const int value = std::clamp(seconds, kTimerMin, kTimerMax);
    timerSpin_ = value;
    if (timerSelected_ < 0 || size_t(timerSelected_) >= timerPhrases_.size())
        return;
    if (timerIntervals_.size() <= size_t(timerSelected_))
        timerIntervals_.resize(size_t(timerSelected_) + 1);
    timerIntervals_[size_t(timerSelected_)] = std::to_string(value);
    Changed();
}

// --- closing ------------------------------------------------------------------------------------

void SetupModel::Ok() {
    Close();
}

void SetupModel::Cancel() {
    cancelled_ = true;
    Close();
}

void SetupModel::CloseBox() {
    Close();
}

void SetupModel::Close() {
    if (closed_)
        return;
    closed_ = true;
    // The key lists of the in-place responses are kept whatever closed the
    // dialog: their responses were edited in place and must stay in step.
    data_.PhraseList = F(SetupFamily::Phrases).items;
    data_.WhisperPhraseList = F(SetupFamily::Whispers).items;
    data_.JoinUserList = F(SetupFamily::JoinUsers).items;
    // Cancel keeps nothing else.
    if (cancelled_)
        return;
    // The lists edited as working copies.
    data_.OwnerList = F(SetupFamily::Owners).items;
    data_.NoBanList = F(SetupFamily::NoBan).items;
    data_.TimerPhraseList = timerPhrases_;
    data_.TimerIntervalList = timerIntervals_;
    // Log-on data, cut to the record's strings without splitting a character.
    TChatSettings &s = data_.ChatSettings;
    s.SetUserName(CutText(name_, kStoredMax));
    s.SetPassword(CutText(password_, kStoredMax));
    s.SetHomeChannel(CutText(homeChannel_, kStoredMax));
    s.SetServer(CutText(server_, kStoredMax));
    host_.SetLogonData(s.UserName(), s.Password(), s.Server());
    // Options.
    for (int i = 0; i < kSetupOptionCount; ++i)
        Put(s, SetupOption(i), options_[size_t(i)]);
    s.SetTextFileDelay(delay_);
    s.SetDoubleClickAction(uint8_t(doubleClick_));
    // The window's hints follow the option at once.
    host_.SetShowHints(s.ShowHints());
}

} // namespace velmo
