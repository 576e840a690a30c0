// The setup dialog "Chat Setup" without a toolkit: the working copies it
// edits, the data it edits in place, and what Ok, Cancel, Esc and the close
// box keep. The Qt dialog TfrmSetup lays out the controls, fills them from
// this model and hands every user action to it.
//
// Three kinds of data:
// - working copies, copied in when the dialog opens and back when it closes
//   (unless cancelled): the owner, Do-Not-Ban and timer lists, the log-on
//   fields and every option;
// - the three key lists of the response families (phrases, whispers, join
//   users): working copies too, but copied back at every close, Cancel
//   included, because their responses are edited in place;
// - edited in place at once, never undone: the nine response lists, the
//   special-event responses and their three switches.
//
// Window thread only.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

class ConfigHost;
struct TBotData;

// The pages, in tab order; HelpTopic of a page is 2 + its index.
enum class SetupPage { Connection, Options, Responses, UserJoinSpecial, ChannelOp, Timers };

// The list families edited alike (list box, key field, buttons).
enum class SetupFamily { Owners, Phrases, Whispers, JoinUsers, NoBan };

// The switches and options of the first pages and the list pages.
enum class SetupOption {
    DoResponse, // cbDoResponse: its change alone marks nothing as changed
    WhoisOnJoin,
    ChatIcons,
    AutoRejoin,
    Notify,
    LogAccounts,
    DisplayAccounts,
    ShowHints,
    AcceptUrls,
    RespondToPhrases,
    RespondToWhispers,
    RespondToJoin,
    AutoBan,
    DoTimer,
};
inline constexpr int kSetupOptionCount = int(SetupOption::DoTimer) + 1;

class SetupModel {
  public:
    // Stored strings of the record hold at most this many bytes.
    static constexpr size_t kStoredMax = 255;
    // The list and response fields take at most this many characters.
    static constexpr int kFieldMaxLength = 254;
    static constexpr int kDelayMin = 1, kDelayMax = 30;
    static constexpr int kTimerMin = 1, kTimerMax = 9999;
    static constexpr const char *kAnyUser = "ANY USER";
    // cmDouble's items, by DoubleClickAction.
    static const std::array<const char *, 6> kDoubleClickActions;
    // cmSpecial's items, in this order.
    static const std::array<const char *, 3> kSpecialEvents;
    // cbServer's entries: the default server host, a second host of the
    // service, the local chat server, public servers of the same protocol.
    static const std::array<const char *, 14> kServers;

    // Opens the dialog: copies everything in and makes sure the join users
    // hold "ANY USER" (that edits the join responses in place).
    explicit SetupModel(ConfigHost &host);

    // Set while the dialog fills its controls: edits then mark nothing as changed.
    bool Loading() const { return loading_; }
    void SetLoading(bool loading) { loading_ = loading; }
    bool Cancelled() const { return cancelled_; }
    bool Closed() const { return closed_; }

    SetupPage Page() const { return page_; }
    void ShowPage(SetupPage page) { page_ = page; }
    // The help topic of the page on show (2 .. 7).
    int HelpTopic() const { return 2 + int(page_); }

    // --- "&Connection": log-on fields (cut when stored) -------------------------------
    const std::string &Name() const { return name_; }
    const std::string &Password() const { return password_; }
    const std::string &HomeChannel() const { return homeChannel_; }
    const std::string &Server() const { return server_; }
    void SetName(const std::string &text);
    void SetPassword(const std::string &text);
    void SetHomeChannel(const std::string &text);
    void SetServer(const std::string &text);

    // --- options -------------------------------------------------------------------------
    bool Option(SetupOption option) const { return options_[size_t(option)]; }
    void SetOption(SetupOption option, bool on);
    // cmDouble: 0 .. 5.
    int DoubleClickAction() const { return doubleClick_; }
    void SetDoubleClickAction(int index);
    // seDelay: 1 .. 30 seconds (a value outside is taken as the nearest bound).
    int TextFileDelay() const { return delay_; }
    void SetTextFileDelay(int seconds);

    // --- the list families -----------------------------------------------------------------
    const std::vector<std::string> &Items(SetupFamily family) const;
    int Selected(SetupFamily family) const;
    const std::string &KeyField(SetupFamily family) const;
    // Response field n (0..2) of a family with responses.
    const std::string &ResponseField(SetupFamily family, int n) const;
    static bool HasResponses(SetupFamily family);
    static const char *ClearQuestion(SetupFamily family);
    static const char *NewEntry(SetupFamily family);

    // A click in the list box (-1: nothing selected).
    void Select(SetupFamily family, int index);
    void Add(SetupFamily family);
    void Delete(SetupFamily family);
    void Clear(SetupFamily family);
    // Typing in the key field / a response field: changes the selected entry.
    void EditKey(SetupFamily family, const std::string &text);
    void EditResponse(SetupFamily family, int n, const std::string &text);

    // --- special events (in place) --------------------------------------------------------
    int SpecialEvent() const { return special_; }
    void ChooseSpecial(int index);
    // The response group of the record that cmSpecial's item index uses.
    static int SpecialGroup(int index);
    bool SpecialSwitch() const;
    void SetSpecialSwitch(bool on);
    std::string SpecialResponse(int n) const;
    void EditSpecialResponse(int n, const std::string &text);

    // --- timers -----------------------------------------------------------------------------
    const std::vector<std::string> &TimerPhrases() const { return timerPhrases_; }
    const std::vector<std::string> &TimerIntervals() const { return timerIntervals_; }
    int TimerSelected() const { return timerSelected_; }
    const std::string &TimerField() const { return timerField_; }
    // What seTimer shows: the selected interval as a number in 1 .. 9999, or
    // nothing when it is not a whole number (seTimer then keeps its value).
    std::optional<int> TimerSpin() const { return timerSpin_; }
    void SelectTimer(int index);
    void AddTimer();
    void DeleteTimer();
    void ClearTimers();
    void EditTimerPhrase(const std::string &text);
    void SetTimerInterval(int seconds);

    // --- closing ------------------------------------------------------------------------------
    void Ok();       // also Enter
    void Cancel();   // also Esc
    void CloseBox(); // commits like Ok

  private:
    struct Family {
        std::vector<std::string> items;
        int selected = -1;
        std::string key;
        std::array<std::string, 3> responses;
    };
    Family &F(SetupFamily family) { return families_[size_t(family)]; }
    const Family &F(SetupFamily family) const { return families_[size_t(family)]; }
    // The family's in-place response lists, or null.
    std::array<std::vector<std::string>, 3> *Responses(SetupFamily family);
    void Show(SetupFamily family);
    void EmptyFields(SetupFamily family);
    void Changed();
    void EnsureAnyUser();
    void Close();

    ConfigHost &host_;
    TBotData &data_;
    bool loading_ = false;
    bool cancelled_ = false;
    bool closed_ = false;
    SetupPage page_ = SetupPage::Connection;
    std::string name_, password_, homeChannel_, server_;
    std::array<bool, kSetupOptionCount> options_{};
    int doubleClick_ = 0;
    int delay_ = 4;
    std::array<Family, 5> families_;
    int special_ = 0;
    std::vector<std::string> timerPhrases_, timerIntervals_;
    int timerSelected_ = -1;
    std::string timerField_;
    std::optional<int> timerSpin_;
};

} // namespace velmo
